#pragma once
#include "sdcard/DeviceSetup.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kv {

// The device settings window: the camera's setup.ini on the card, and its clock file.
class CUserSetup final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CUserSetup)
 public:
  // `chooseDrive` runs the drive chooser and gives the chosen drive letter, 0 when cancelled.
  CUserSetup(char sdDrive, std::function<char()> chooseDrive, QWidget* parent = nullptr);

  // Save: writes setup.ini and closes; stays open with a message when the card is missing.
  void Save();
  // Save Time: writes date.txt with the local time of the press; the window stays open.
  void SaveTime();
  // Open: another card through the drive chooser.
  void OpenDrive();

  QString SetupFolder() const { return folder_; }
  DeviceSettings Values() const;
  void ShowValues(const DeviceSettings& values);
  // The clock text for a local time.
  static QString ClockText(const QDateTime& local);
  // The local time Save Time writes; tests fix it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void SetDrive(char letter);
  bool CardReady();
  QButtonGroup* OnOff(const QString& name, int offText, int onText);

  QString root_, folder_;
  std::function<char()> chooseDrive_;
  int clockTimer_ = 0;
  QLineEdit* folderEdit_;
  QLineEdit* driver_;
  QLineEdit* carNo_;
  QButtonGroup* impactType_;
  QComboBox* sensitivity_;
  QComboBox* axes_[3];
  QComboBox* fps_;
  QComboBox* cutoff_;
  QButtonGroup* filePwd_;
  QButtonGroup* mute_;
  QButtonGroup* mirror_;
  QButtonGroup* parking_;
  QButtonGroup* buzzer_;
  QComboBox* timeZone_;
  QLabel* clock_;
};

}  // namespace kv
