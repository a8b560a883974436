#include "common/Folders.h"

#include "common/FileNames.h"
#include "platform/DriveTable.h"
#include "platform/Prompts.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace kv {
namespace {

// The root of a drive that is not a card: only its own files are searched.
bool IsFixedDriveRoot(const QString& folder) {
  const DriveTable drives = DriveTable::Current();
  const char letter = drives.LetterOfRoot(folder);
  return letter != 0 && drives.TypeOf(letter) != DriveType::Removable;
}

}  // namespace

// Whether a file can be written at `path`. A file of that name that was there before is opened
// without truncation and left alone: a card's own file must never be lost to a test. Anything
// else with that name (a link, a FIFO that would block the open, a device, a folder) is never
// opened and fails the probe, as creating a file there would.
bool ProbeWrite(const QString& path) {
  QFile probe;
  if (CreateNewFile(probe, path, 0644)) {
    probe.close();
    QFile::remove(path);
    return true;
  }
  if (errno != EEXIST) return false;
  return OpenRegularFile(probe, path, QIODevice::WriteOnly | QIODevice::Append);
}

void FindFrontRecordings(const QString& folder, QStringList& list) {
  if (folder.isEmpty()) return;
  const QDirIterator::IteratorFlags flags =
      IsFixedDriveRoot(folder) ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories;
  // Hidden files count, as every file on the card does; only plain files, never a link, FIFO or
  // device node (opening one would follow it out of the card or block the window).
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, flags);
  while (it.hasNext()) {
    it.next();
    // The name itself must be the recording name; a key that spans a folder separator is not one.
    if (IsFrontRecordingName(RecordingKey(it.fileName()))) list.append(it.filePath());
  }
}

char FindWritableSdDrive(int* anyRemovable) {
  const DriveTable drives = DriveTable::Current();
  bool seen = false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (drives.TypeOf(letter) != DriveType::Removable) continue;
    const QString setup = drives.Root(letter) + QStringLiteral("/Setup");
    QDir().mkdir(setup);  // may exist already, or the card may be write-protected
    // A "Setup" that is a link leads off the card: such a card is not written to.
    if (IsPlainFolder(setup) && ProbeWrite(setup + QStringLiteral("/test.bin"))) return letter;
    // A card that cannot be written: the flag is left alone by a later success.
    if (anyRemovable) *anyRemovable = 1;
    seen = true;
  }
  if (anyRemovable) *anyRemovable = seen ? 1 : 0;
  return 0;
}

int IsFolderWritable(const QString& folder) {
  if (folder.isEmpty()) return 0;  // would probe the root of the file system
  return ProbeWrite(folder + QStringLiteral("/driveTest.bin")) ? 1 : 0;
}

QString BrowseForFolder(const QString& title) {
  FolderDialogRequest request;
  request.title = title;
  return CurrentPrompts().ChooseFolder(request);
}

QString BrowseForFolderFrom(const QString& initialPath, const QString& title) {
  FolderDialogRequest request;
  request.title = title;
  request.initialPath = initialPath;
  // A cancel stays empty, so the caller can tell it from choosing the starting folder again.
  return CurrentPrompts().ChooseFolder(request);
}

}  // namespace kv
