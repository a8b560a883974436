#include "platform/FolderListing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kv {

FolderEntries ListFolder(const QString& folder) {
  FolderEntries entries;
  // One readdir pass, with the type the directory entry carries: listing a card's 7000
  // recordings must not cost a stat per file.
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return entries;
  while (const dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    unsigned char type = e->d_type;
    // A link on a card may point anywhere on this computer (or back up the card): it is not
    // followed, and neither it nor a FIFO or device node (which would block an open) is listed.
    if (type == DT_LNK) continue;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_REG)
      entries.files << QFile::decodeName(name);
    else if (type == DT_DIR)
      entries.folders << QFile::decodeName(name);
  }
  ::closedir(dir);
  return entries;
}

}  // namespace kv
