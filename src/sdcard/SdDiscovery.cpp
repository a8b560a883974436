#include "sdcard/SdDiscovery.h"

#include "common/Folders.h"
#include "platform/Prompts.h"

namespace kv {
namespace {

QString DriveName(char letter) {
  return QStringLiteral("%1:").arg(QChar::fromLatin1(letter));
}

}  // namespace

void SdDiscovery::SearchStep() {
  if (sdDrive == 0) {
    sdDrive = FindWritableSdDrive(&sdWriteProtected);
    return;
  }
  // A pulled card has no root any more; IsFolderWritable refuses an empty folder.
  if (!IsFolderWritable(DriveRoot(sdDrive))) sdDrive = FindWritableSdDrive(&sdWriteProtected);
}

void SdDiscovery::SearchWithWaitBox(int message, bool autoClose) {
  ShowMessage(message, QString(), false, false, autoClose, [this] { SearchStep(); });
}

bool SdDiscovery::RequireCard() {
  if (sdDrive != 0) return true;
  ShowMessage(sdWriteProtected == 1 ? kMsgNoSdOrWriteProtected : kMsgConnectSd);
  return false;
}

std::pair<QStringList, int> SdDiscovery::ListDrives(Preselect rule) {
  const DriveTable drives = DriveTable::Current();
  QStringList names;
  char first = 0;
  // Drive A is never offered: lists start at B.
  for (char letter = 'B'; letter <= 'Z'; ++letter) {
    if (drives.TypeOf(letter) != DriveType::Removable) continue;
    const QString root = drives.Root(letter);
    if (root.isEmpty() || !ProbeWrite(root + QStringLiteral("/test.bin"))) continue;
    if (first == 0) first = letter;
    names << DriveName(letter);
  }
  if (rule == Preselect::KeepCardInUse && sdDrive != 0) {
    const int index = static_cast<int>(names.indexOf(DriveName(sdDrive)));
    if (index >= 0) return {names, index};
  }
  // The first drive becomes the card in use; with none listed, no card is known.
  if (rule == Preselect::KeepCardInUse || first != 0) sdDrive = first;
  return {names, names.isEmpty() ? -1 : 0};
}

std::pair<QStringList, int> SdDiscovery::FillDriveList() {
  return ListDrives(Preselect::KeepCardInUse);
}

bool SdDiscovery::ChooseDrive() {
  DriveChoiceRequest request;
  // The chooser's own opening lists with its rule; refills while it is open keep the card in use.
  request.refill = [this, opened = false]() mutable {
    const Preselect rule = opened ? Preselect::KeepCardInUse : Preselect::FirstDrive;
    opened = true;
    return ListDrives(rule);
  };
  driveChooserOpen = true;
  const std::optional<QString> chosen = CurrentPrompts().ChooseDrive(request);
  driveChooserOpen = false;
  if (!chosen || chosen->isEmpty()) return false;
  const QChar c = chosen->at(0).toUpper();
  if (c < u'A' || c > u'Z') return false;  // not a drive entry: nothing chosen
  sdDrive = c.toLatin1();
  return true;
}

char SdDiscovery::OnVolumeChange(const std::function<void()>& refreshOpenWindow) {
  const char before = sdDrive;
  SearchWithWaitBox(kMsgSearchingSdMemory, true);
  sdDrive = FindWritableSdDrive(&sdWriteProtected);
  // Only one window can be open at a time; the caller refreshes it in its order of priority.
  if ((programInfoOpen || sdWindowOpen || driveChooserOpen) && refreshOpenWindow) refreshOpenWindow();
  return before;
}

bool SdDiscovery::PathIsOnDrive(const QString& path, char letter, const DriveTable& tableBefore) {
  if (path.isEmpty() || letter == 0) return false;
  const DriveEntry* drive = tableBefore.Find(letter);
  return drive != nullptr && tableBefore.LetterOfPath(path) == drive->letter;
}

}  // namespace kv
