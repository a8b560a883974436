#pragma once
#include "common/Messages.h"
#include "platform/DriveTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace kv {

// Finds the camera's SD card and keeps the letter of the card in use. The main window owns one
// and asks it before every command that needs the card, and again when a volume comes or goes.
class SdDiscovery {
 public:
  char sdDrive = 0;          // the card in use, 0 when none
  int sdWriteProtected = 0;  // out-flag of the last FindWritableSdDrive
  bool programInfoOpen = false, sdWindowOpen = false, driveChooserOpen = false;

  // The search the wait box runs: looks for a card when none is known, and for another one when
  // the known card can no longer be written (pulled or locked).
  void SearchStep();
  // A wait box without buttons that runs SearchStep while it is up.
  void SearchWithWaitBox(int message = kMsgSearchingSdDevice, bool autoClose = false);
  // After a search: tells the user why there is no card (message 13 or 14) and returns false,
  // or returns true when a card is there.
  bool RequireCard();

  // The writable removable drives B..Z as "E:" entries and the entry to preselect (the card in
  // use; else entry 0, which then becomes the card in use; -1 for an empty list).
  std::pair<QStringList, int> FillDriveList();
  // The drive chooser. Its first listing makes the first writable drive the card in use; a later
  // refill (a volume came or went while it is open) keeps the card in use selected. On OK the
  // chosen drive becomes sdDrive and true is returned.
  bool ChooseDrive();

  // Device change (volume arrival or removal): shows message 49 as a wait box with autoClose,
  // then searches again and lets the open window refresh its drive lists. Returns the drive
  // letter known before, so the window can stop a recording that lay on a removed card.
  char OnVolumeChange(const std::function<void()>& refreshOpenWindow = {});

  // Whether `path` lies on the drive `letter` of `tableBefore` (the table from before the removal,
  // since a removed drive is no longer in the current one).
  static bool PathIsOnDrive(const QString& path, char letter, const DriveTable& tableBefore);

 private:
  enum class Preselect { KeepCardInUse, FirstDrive };
  std::pair<QStringList, int> ListDrives(Preselect rule);
};

}  // namespace kv
