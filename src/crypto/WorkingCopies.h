#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>

namespace kv {

struct RecordingInfo;

// The two files the players really open: a plain copy of each recording of the pair, deciphered
// when the camera stored it encrypted. Also the DECRYPTION command, which writes such plain copies
// into the decryption folder. Every window is reached through CurrentPrompts().
class WorkingCopies {
 public:
  // Progress of a long copy, on the calling (GUI) thread: bytes done and total.
  using Progress = std::function<void(qint64 done, qint64 total)>;

  WorkingCopies(QString frontWorkPath, QString rearWorkPath);

  const QString& FrontWorkPath() const { return frontWorkPath_; }
  const QString& RearWorkPath() const { return rearWorkPath_; }

  // Deletes both working copies (the rear 100 ms after the front) and creates each again empty,
  // mode 0600.
  void ResetFiles();
  void DeleteFiles();

  // Turns the pair into working copies, asking for the password of an encrypted recording, and
  // reads the drive data into `info` (the front copy first, the rear one only when the front
  // gave none). `frontPath` may be empty: a lone rear recording. True when at least one copy is
  // usable; on false `info` is left reset.
  bool PrepareWorkingCopies(const QString& frontPath, const QString& rearPath, RecordingInfo& info,
                            const Progress& progress = {});

  bool FrontPresent() const { return frontPresent_; }
  bool RearPresent() const { return rearPresent_; }
  bool HasMetadata() const { return hasMetadata_; }
  bool Busy() const { return busy_; }
  const QByteArray& AcceptedPassword() const { return acceptedPassword_; }

  // The DECRYPTION command after the window's own checks: `selectedPath` is the selected row's
  // FILE NAME. Writes the plain copy of it and of its rear recording into the decryption folder.
  void DecryptAndSave(const QString& selectedPath);

  // A pause after each copied block, so a test can stand in for a slow card reader. 0 normally.
  void SetCopyThrottle(int msPerBlock) { throttleMs_ = msPerBlock; }

 private:
  enum class CopyResult { Done, Failed };

  // The input window, then the re-input window, comparing with filePassword_[slot].
  bool AskPassword(int slot);
  // Every failed open ends here: nothing usable, `info` reset, not busy.
  bool Fail(RecordingInfo& info);
  CopyResult CopyInto(const QString& source, qint64 from, const QString& target,
                      const Progress& progress) const;
  // True when the rear copy is usable; `createFailed` when its working copy could not be made.
  bool PrepareRear(const QString& rearPath, const Progress& progress, bool& createFailed);
  // The plain copy of one encrypted recording with filePassword_[1]; a failure is shown.
  bool SavePlainCopy(const QString& source, const QString& target);

  QString frontWorkPath_;
  QString rearWorkPath_;
  std::array<QByteArray, 2> filePassword_;  // the slot `passwordChannel_` selects is the one asked for
  QByteArray acceptedPassword_;             // confirmed once, not asked again while it matches
  std::array<uint8_t, 128> plainHeader_{};
  int passwordChannel_ = 0;
  bool busy_ = false;
  bool frontPresent_ = false;
  bool rearPresent_ = false;
  bool hasMetadata_ = false;
  int throttleMs_ = 0;
};

// The DECRYPTION command's checks that need the window's state, in order; true when
// DecryptAndSave should run (otherwise the reason was shown, except while busy).
bool DecryptionAllowed(bool busy, bool playing, int rowCount, int selectedRow);

// The card password window. Its path field starts as "<root of sdDrive>/Setup/passwd.bin" (empty
// when sdDrive is 0 or has no root); Open runs `chooseDrive` (the drive chooser; the chosen
// letter or 0) and points the field at that card; Save runs SetSdPassword. 1 when the password
// was saved.
int RunSdPasswordWindow(char sdDrive, const std::function<char()>& chooseDrive);

// Checks the typed texts and writes the card's password file; true when the window may close
// (after the success message).
bool SetSdPassword(const QString& password, const QString& confirm, const QString& pathField);

}  // namespace kv
