#pragma once
#include <QString>
#include <QStringList>

namespace kv {

// The entries of one folder, without "." and "..", in the order the file system gives them.
// Symbolic links count as what they point to; entries that are neither files nor folders are
// left out. A folder that cannot be read gives nothing.
struct FolderEntries {
  QStringList files;
  QStringList folders;
};
FolderEntries ListFolder(const QString& folder);

}  // namespace kv
