#pragma once
#include <QString>

class QIODevice;

namespace kv {

// 0 when the file is a plain MP4 (bytes 4..10 are "ftypmp4") or cannot be opened; 1 otherwise,
// which the caller takes for an encrypted recording. A file too short to hold those bytes is not
// a plain recording, so it counts as 1.
int IsEncryptedRecording(const QString& path);

// 1 when the open `file` starts with a non-zero box size and "ftypmp4", and the first "mdat" after
// offset 4 has a non-zero box size; 0 otherwise. Reads from the start of the file and puts the
// position back where it was.
int IsPlainRecording(QIODevice& file);

}  // namespace kv
