#pragma once
#include <QFile>
#include <QString>

#include <sys/types.h>
#include <optional>

namespace kv {

// Files on a card or in a folder the user names are outside input: a symbolic link there may
// point anywhere on this computer, and a FIFO or device node blocks the thread that opens it.
// These open or create only plain files, never through a link in the last path component, and
// never block on the open itself.

// Links::Follow is for the viewer's own files, which a user may keep behind a link; reading
// through a link is harmless, blocking on what it points to is not.
enum class Links { Refuse, Follow };

// A regular file opened with `mode` (ReadOnly, WriteOnly, ReadWrite, optionally Append); false
// for a link, a FIFO, a device, a folder or a missing file. The file is in blocking mode after.
bool OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly,
                     Links links = Links::Refuse);

// The descriptor form: -1 (errno set; ELOOP for a link, EINVAL for a file that is not regular).
// `flags` are open(2) access flags; O_NONBLOCK and O_CLOEXEC are added, and O_NOFOLLOW unless
// links are followed.
int OpenRegularFd(const QString& path, int flags, Links links = Links::Refuse);

// A new file created with `permissions` (an existing name, even a dangling link, is refused)
// and opened for writing in `file`, which owns the descriptor.
bool CreateNewFile(QFile& file, const QString& path, mode_t permissions);

// Puts `bytes` in place of the file at `path` as one rename: written to a new file beside it,
// then renamed over it, both through the folder opened once (never through a link) so that the
// file and its folder are the ones checked at that moment. Refused when the name is a link or
// anything but a regular file, or when the folder holding it is a link. A new file gets
// `permissions`; an existing one keeps its own.
bool ReplaceFile(const QString& path, const QByteArray& bytes, mode_t permissions = 0644);

// lstat: what is at `path` itself, a link not followed.
bool IsPlainFile(const QString& path);
bool IsPlainFolder(const QString& path);
bool IsSymLink(const QString& path);

// Creates `path` and any missing parents with `permissions` (applied to every folder made
// here, never to one that was there). False when the path is not a folder afterwards.
bool MakeFolders(const QString& path, mode_t permissions);

// Free bytes for an unprivileged writer on the file system holding `folder`; nothing when that
// cannot be told. KESTRIVANE_FREE_BYTES, when set to a number, is taken instead (tests).
std::optional<qint64> FreeSpace(const QString& folder);

}  // namespace kv
