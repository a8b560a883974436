#pragma once
#include <QString>
#include <QStringList>

namespace kv {

// Appends the full path of every front recording below `folder`. A card or plain folder is
// searched through all its sub-folders; the root of a fixed drive ("/") only in its own files, so
// pointing the viewer at the system disk does not walk the whole machine. Symbolic links to
// folders are not followed, which keeps link loops from running forever.
void FindFrontRecordings(const QString& folder, QStringList& list);

// The letter of the first removable drive (A..Z) where a file can be written in its Setup folder
// (made if missing), or 0. `anyRemovable` (may be null) becomes 1 when a removable drive was
// passed over, so 0 with 1 means "write-protected card" and 0 with 0 "no card".
char FindWritableSdDrive(int* anyRemovable);

// Whether a file can be written at `path`. A file of that name that was there before is opened
// without truncation and left alone: a card's own file is never lost to a test.
bool ProbeWrite(const QString& path);

// 1 when a file can be created in `folder`.
int IsFolderWritable(const QString& folder);

// The folder dialog; empty when cancelled.
QString BrowseForFolder(const QString& title);
// The folder dialog opened at `initialPath`; empty when cancelled.
QString BrowseForFolderFrom(const QString& initialPath, const QString& title);

}  // namespace kv
