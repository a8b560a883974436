#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>

namespace kv {
namespace {

QByteArray Native(const QString& path) {
  return QFile::encodeName(path);
}

// The descriptor becomes a normal blocking one, as QFile expects.
void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

QIODevice::OpenMode AccessOf(QIODevice::OpenMode mode) {
  return mode & (QIODevice::ReadWrite | QIODevice::Append);
}

}  // namespace

int OpenRegularFd(const QString& path, int flags, Links links) {
  if (path.isEmpty()) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK: should the name have become a FIFO since, its open returns at once instead of
  // waiting for the other end.
  // Looked at before the open: opening some device nodes does something by itself.
  struct stat before {};
  const int seen = links == Links::Refuse ? ::lstat(Native(path).constData(), &before)
                                          : ::stat(Native(path).constData(), &before);
  if (seen != 0) return -1;
  if (!S_ISREG(before.st_mode)) {
    errno = S_ISLNK(before.st_mode) ? ELOOP : EINVAL;
    return -1;
  }
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(Native(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ClearNonBlocking(fd);
  return fd;
}

bool OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, Links links) {
  const QIODevice::OpenMode access = AccessOf(mode);
  int flags = O_RDONLY;
  if ((access & QIODevice::ReadWrite) == QIODevice::ReadWrite)
    flags = O_RDWR;
  else if (access & (QIODevice::WriteOnly | QIODevice::Append))
    flags = O_WRONLY;
  if (access & QIODevice::Append) flags |= O_APPEND;
  const int fd = OpenRegularFd(path, flags, links);
  if (fd < 0) return false;
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

bool CreateNewFile(QFile& file, const QString& path, mode_t permissions) {
  if (path.isEmpty()) return false;
  // O_EXCL with O_CREAT never follows a link, dangling or not.
  const int fd =
      ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
  if (fd < 0) return false;
  ::fchmod(fd, permissions);  // the umask may have taken bits the caller asked for; never adds
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

bool ReplaceFile(const QString& path, const QByteArray& bytes, mode_t permissions) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  const QByteArray name = Native(info.fileName());
  if (name.isEmpty() || name == "." || name == "..") return false;
  const int dir = ::open(Native(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  struct stat st {};
  if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      ::close(dir);
      return false;
    }
    permissions = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    ::close(dir);
    return false;
  }
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = "." + name + "." + QByteArray::number(::getpid()) + "." + QByteArray::number(attempt);
    fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    ::close(dir);
    return false;
  }
  bool ok = true;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  ok = ok && ::fchmod(fd, permissions) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // The name may have become a link or a folder since it was looked at; rename would replace a
  // link itself (never what it points to), but what was not a file stays as it is.
  if (ok && ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    ok = false;
  ok = ok && ::renameat(dir, temp.constData(), dir, name.constData()) == 0;
  if (!ok) ::unlinkat(dir, temp.constData(), 0);
  ::close(dir);
  return ok;
}

bool IsPlainFile(const QString& path) {
  struct stat st {};
  return !path.isEmpty() && ::lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsPlainFolder(const QString& path) {
  struct stat st {};
  return !path.isEmpty() && ::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymLink(const QString& path) {
  struct stat st {};
  return !path.isEmpty() && ::lstat(Native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool MakeFolders(const QString& path, mode_t permissions) {
  if (path.isEmpty()) return false;
  const QString clean = QDir::cleanPath(path);
  if (QFileInfo(clean).isDir()) return true;
  const QString parent = QFileInfo(clean).path();
  if (parent != clean && !MakeFolders(parent, permissions)) return false;
  if (::mkdir(Native(clean).constData(), permissions) == 0) {
    ::chmod(Native(clean).constData(), permissions);  // past the umask, as asked
    return true;
  }
  return errno == EEXIST && QFileInfo(clean).isDir();
}

std::optional<qint64> FreeSpace(const QString& folder) {
  // Tests stand in for a full disk with KESTRIVANE_FREE_BYTES.
  bool ok = false;
  const qint64 forced = qEnvironmentVariableIntValue("KESTRIVANE_FREE_BYTES", &ok);
  if (ok) return forced;
  struct statvfs fs {};
  if (folder.isEmpty() || ::statvfs(Native(folder).constData(), &fs) != 0) return std::nullopt;
  return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

}  // namespace kv
