#pragma once
#include <QString>
#include <QStringList>

namespace kv {

// The entries of one folder, without "." and "..", in the order the file system gives them.
// Only plain files and folders: symbolic links are not followed and not listed, nor are FIFOs,
// sockets or device nodes. A folder that cannot be read gives nothing.
struct FolderEntries {
  QStringList files;
  QStringList folders;
};
FolderEntries ListFolder(const QString& folder);

}  // namespace kv
