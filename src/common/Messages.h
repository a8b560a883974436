#pragma once
#include <QString>

#include <functional>

namespace kv {

// Numbers of the user messages; message N is text 208 + N of the current language.
enum Message : int {
  kMsgNoPrinter = 0,
  kMsgCaptureSaved = 1,
  kMsgFailSetPassword = 2,
  kMsgPasswordsDiffer = 3,
  kMsgInputPassword = 4,
  kMsgInputFourToSix = 5,
  kMsgLettersDigitsOnly = 6,
  kMsgSelectFolder = 7,
  kMsgPasswordSavedOnSd = 8,
  kMsgDecrypted = 9,
  kMsgRemoveAll = 10,
  kMsgStopPlayingFirst = 11,
  kMsgSelectPlayListItem = 12,
  kMsgConnectSd = 13,
  kMsgNoSdOrWriteProtected = 14,
  kMsgUserInfoSaved = 15,
  kMsgSetupSaved = 16,
  kMsgMapCaptureSaved = 17,
  kMsgCantOpenFile = 18,
  kMsgNoFileForDecryption = 19,
  kMsgSelectSdFolder = 20,
  kMsgSelectCaptureFolder = 21,
  kMsgSelectDecryptionFolder = 22,
  kMsgNoInternet = 23,
  kMsgNoSearchedFile = 24,
  kMsgNoFileToDownload = 25,
  kMsgNotEncrypted = 26,
  kMsgLowDiskSpace = 27,
  kMsgDriveLogModeOnly = 28,
  kMsgSelectItem = 29,
  kMsgSearchingSdDevice = 30,
  kMsgFailFetchPage = 31,
  kMsgScriptError = 32,
  kMsgIllegalFile = 33,
  kMsgSelectEventFolder = 34,
  kMsgEventReportSaved = 35,
  kMsgSelectSdDrive = 36,
  kMsgNoObdInformation = 37,
  kMsgDrivingInfoSaved = 38,
  kMsgNotDrivingLog = 39,
  kMsgDrivingTimeShown = 40,
  kMsgDrivingTimeHidden = 41,
  kMsgMarkerShown = 42,
  kMsgMarkerHidden = 43,
  kMsgCantFormatWhilePlaying = 44,
  kMsgVersionIsNewest = 45,
  kMsgViewerDownloaded = 46,
  kMsgFirmwareDownloaded = 47,
  kMsgDownloading = 48,
  kMsgSearchingSdMemory = 49,
  kMsgFormatWarning = 50,
  kMsgFormatDone = 51,
  kMsgFormatFailed = 52,
  kMsgDownloadFailed = 53,
  kMsgCheckFailed = 54,
  kMsgCheckFailed2 = 55,
  kMsgFormatFailed2 = 56,
  kMsgCheckImpossible = 57,
  kMsgCheckRunning = 58,
};

// The text of message `index` in the current language, a blank line, and the detail.
QString MessageText(int index, const QString& detail);

// Shows a message through the installed prompts; 1 when the box ended with OK. `confirm` adds
// Cancel, `autoClose` closes the box after two seconds; a box with neither OK nor Cancel runs
// `work` (the card search) and then closes itself.
int ShowMessage(int index, const QString& detail = QString(), bool confirm = false, bool showOk = true,
                bool autoClose = false, std::function<void()> work = {});

// Shows a text that is not in the message tables, with an OK button; 1 when the box ended with OK.
int ShowPlainMessage(const QString& text);

}  // namespace kv
