/*
 * Edits the camera settings file setup.ini in the card's Setup folder. It covers driver, car
 * number, impact mode and thresholds, frame rate, cutoff voltage, five on/off choices and the time
 * zone, and it shows a running clock. SetDrive fixes the folder from the constructor's letter or
 * from chooseDrive_ through OpenDrive. Values and ShowValues convert between the widgets and a
 * DeviceSettings. Save checks the text fields and the card, then writes the file and closes;
 * SaveTime writes date.txt. A one-second timer updates the clock until Save stops it.
 */
#include "ui/sdcard/UserSetup.h"

#include "common/Folders.h"
#include "common/Messages.h"
#include "platform/DriveTable.h"
#include "settings/TextTable.h"
#include "ui/controls/PlainLabel.h"
#include "ui/sdcard/SdStyle.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace kv {
namespace {

QString Text(int entry) {
  return TextEntry(entry, GetLanguage());
}

// A named combo box filled with the given entries in order, so an entry's index is the stored
// value.
QComboBox* List(const QString& name, const QStringList& entries, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->addItems(entries);
  return list;
}

}  // namespace

CUserSetup::CUserSetup(char sdDrive, std::function<char()> chooseDrive, QWidget* parent)
    : QDialog(parent), chooseDrive_(std::move(chooseDrive)) {
  setStyleSheet(SdDialogStyleSheet());
  setModal(true);
  setObjectName(QStringLiteral("userSetup"));
  setWindowTitle(Text(45));

  folderEdit_ = new QLineEdit(this);
  folderEdit_->setObjectName(QStringLiteral("setupFolder"));
  folderEdit_->setReadOnly(true);
  folderEdit_->setMinimumWidth(260);
  auto* open = new QPushButton(GetText(kTextButtons, 2), this);
  open->setObjectName(QStringLiteral("open"));
  open->setAutoDefault(false);
  driver_ = new QLineEdit(this);
  driver_->setObjectName(QStringLiteral("driver"));
  carNo_ = new QLineEdit(this);
  carNo_->setObjectName(QStringLiteral("carNo"));

  auto* impact = new QGroupBox(Text(48), this);
  impactType_ = new QButtonGroup(this);
  auto* fastSetup = new QRadioButton(Text(49), impact);
  fastSetup->setObjectName(QStringLiteral("fastSetup"));
  auto* manualSetup = new QRadioButton(Text(50), impact);
  manualSetup->setObjectName(QStringLiteral("manualSetup"));
  // Ids 0 (fast) and 1 (manual) are the impactType values that Values and ShowValues use.
  impactType_->addButton(fastSetup, 0);
  impactType_->addButton(manualSetup, 1);
  sensitivity_ = List(QStringLiteral("sensitivity"), {Text(51), Text(52), Text(53)}, impact);
  const char* axisNames[3] = {"impactX", "impactY", "impactZ"};
  auto* impactGrid = new QGridLayout(impact);
  impactGrid->addWidget(fastSetup, 0, 0);
  impactGrid->addWidget(sensitivity_, 0, 1, 1, 5);
  impactGrid->addWidget(manualSetup, 1, 0);
  // Each axis puts its label in column 1+2a and its box in column 2+2a: X uses columns 1 and 2, Z
  // uses 5 and 6. The sensitivity box above spans columns 1 to 5.
  for (int a = 0; a < 3; ++a) {
    axes_[a] = List(QString::fromLatin1(axisNames[a]), ThresholdTexts(), impact);
    impactGrid->addWidget(PlainLabel(QStringLiteral("%1:").arg(QLatin1Char("XYZ"[a])), impact), 1, 1 + 2 * a);
    impactGrid->addWidget(axes_[a], 1, 2 + 2 * a);
  }

  fps_ = List(QStringLiteral("fps"), FrameRateTexts(), this);
  cutoff_ = List(QStringLiteral("cutoff"), CutoffVoltTexts(), this);
  // Texts 42 and 43 label off and on; parking uses 69 and 70 instead.
  filePwd_ = OnOff(QStringLiteral("filePwd"), 42, 43);
  mute_ = OnOff(QStringLiteral("mute"), 42, 43);
  mirror_ = OnOff(QStringLiteral("mirror"), 42, 43);
  parking_ = OnOff(QStringLiteral("parking"), 69, 70);
  buzzer_ = OnOff(QStringLiteral("buzzer"), 42, 43);

  auto* zoneBox = new QGroupBox(Text(56), this);
  timeZone_ = new QComboBox(zoneBox);
  timeZone_->setObjectName(QStringLiteral("timeZone"));
  // One entry per TimeZoneTable row, so the combo index is the table index stored in timeZone.
  for (const TimeZoneEntry& zone : TimeZoneTable) timeZone_->addItem(QString::fromUtf16(zone.display));
  clock_ = PlainLabel(zoneBox);
  clock_->setObjectName(QStringLiteral("clock"));
  auto* saveTime = new QPushButton(Text(58), zoneBox);
  saveTime->setObjectName(QStringLiteral("saveTime"));
  saveTime->setAutoDefault(false);
  auto* zoneLayout = new QGridLayout(zoneBox);
  zoneLayout->addWidget(timeZone_, 0, 0, 1, 3);
  zoneLayout->addWidget(PlainLabel(Text(57), zoneBox), 1, 0);
  zoneLayout->addWidget(clock_, 1, 1);
  zoneLayout->addWidget(saveTime, 1, 2);

  auto* save = new QPushButton(GetText(kTextButtons, 3), this);
  save->setObjectName(QStringLiteral("save"));
  save->setDefault(true);
  auto* cancel = new QPushButton(GetText(kTextButtons, 1), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(open, &QPushButton::clicked, this, &CUserSetup::OpenDrive);
  connect(saveTime, &QPushButton::clicked, this, &CUserSetup::SaveTime);
  connect(save, &QPushButton::clicked, this, &CUserSetup::Save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(PlainLabel(Text(44), this), row, 0);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folderEdit_, 1);
  folderRow->addWidget(open);
  grid->addLayout(folderRow, row++, 1);
  grid->addWidget(PlainLabel(Text(46), this), row, 0);
  grid->addWidget(driver_, row++, 1);
  grid->addWidget(PlainLabel(Text(47), this), row, 0);
  grid->addWidget(carNo_, row++, 1);
  grid->addWidget(impact, row++, 0, 1, 2);
  grid->addWidget(PlainLabel(Text(54), this), row, 0);
  grid->addWidget(fps_, row++, 1);
  grid->addWidget(PlainLabel(Text(71), this), row, 0);
  grid->addWidget(cutoff_, row++, 1);
  const std::pair<int, QButtonGroup*> radios[] = {
      {41, filePwd_}, {55, mute_}, {67, mirror_}, {68, parking_}, {66, buzzer_}};
  // Each label text is paired with its group; the group's radio buttons sit side by side in the
  // right-hand column.
  for (const auto& [text, group] : radios) {
    grid->addWidget(PlainLabel(Text(text), this), row, 0);
    auto* pair = new QHBoxLayout;
    for (QAbstractButton* b : group->buttons()) pair->addWidget(b);
    pair->addStretch(1);
    grid->addLayout(pair, row++, 1);
  }
  grid->addWidget(zoneBox, row++, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 14, 18, 14);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // SetDrive runs first so folder_ is known; without a card, the defaults are shown with the
  // computer's zone.
  SetDrive(sdDrive);
  if (folder_.isEmpty()) {
    // No card: the defaults, and the computer's own zone.
    DeviceSettings defaults;
    defaults.timeZone = TimeZoneIndexForSeconds(LocalZoneSeconds());
    ShowValues(defaults);
  } else {
    // The local zone offset is passed along with the file path to ReadDeviceSettings.
    ShowValues(ReadDeviceSettings(folder_ + QStringLiteral("/setup.ini"), LocalZoneSeconds()));
  }
  clock_->setText(ClockText(QDateTime::currentDateTime()));
  // The clock shows at once and then updates every 1000 ms.
  clockTimer_ = startTimer(1000);
}

QButtonGroup* CUserSetup::OnOff(const QString& name, int offText, int onText) {
  // Id 0 is off and 1 is on. The buttons are parented to the dialog and placed in the grid by the
  // constructor's radio loop.
  auto* group = new QButtonGroup(this);
  auto* off = new QRadioButton(Text(offText), this);
  off->setObjectName(name + QStringLiteral("Off"));
  auto* on = new QRadioButton(Text(onText), this);
  on->setObjectName(name + QStringLiteral("On"));
  group->addButton(off, 0);
  group->addButton(on, 1);
  return group;
}

void CUserSetup::SetDrive(char letter) {
  // Letter 0 or an unknown root leaves folder_ empty, which CardReady refuses.
  root_ = letter != 0 ? DriveRoot(letter) : QString();
  folder_ = root_.isEmpty() ? QString() : QDir(root_).filePath(QStringLiteral("Setup"));
  folderEdit_->setText(folder_);
}

DeviceSettings CUserSetup::Values() const {
  DeviceSettings s;
  s.driver = driver_->text();
  s.carNo = carNo_->text();
  // Only the manual radio gives 1; no checked radio (id -1) counts as fast.
  s.impactType = impactType_->checkedId() == 1 ? 1 : 0;
  s.impactValIndex = sensitivity_->currentIndex();
  s.impactX = axes_[0]->currentIndex();
  s.impactY = axes_[1]->currentIndex();
  s.impactZ = axes_[2]->currentIndex();
  s.cutoffVolt = cutoff_->currentIndex();
  s.fpsIndex = fps_->currentIndex();
  // Here id -1 counts as off, like id 0.
  s.filePwd = filePwd_->checkedId() == 1;
  s.mute = mute_->checkedId() == 1;
  s.mirror = mirror_->checkedId() == 1;
  // Only id 0 gives 0; id 1 and also -1 (no radio checked) give 1.
  s.parkingRatio = parking_->checkedId() == 0 ? 0 : 1;
  // The radio says whether the buzzer is on; the file says whether it is off.
  s.buzzerOff = buzzer_->checkedId() == 0;
  s.timeZone = timeZone_->currentIndex();
  return s;
}

void CUserSetup::ShowValues(const DeviceSettings& s) {
  driver_->setText(s.driver);
  carNo_->setText(s.carNo);
  // Any impactType other than 1 shows as fast, and any non-zero parkingRatio shows as on.
  impactType_->button(s.impactType == 1 ? 1 : 0)->setChecked(true);
  sensitivity_->setCurrentIndex(s.impactValIndex);
  axes_[0]->setCurrentIndex(s.impactX);
  axes_[1]->setCurrentIndex(s.impactY);
  axes_[2]->setCurrentIndex(s.impactZ);
  cutoff_->setCurrentIndex(s.cutoffVolt);
  fps_->setCurrentIndex(s.fpsIndex);
  filePwd_->button(s.filePwd ? 1 : 0)->setChecked(true);
  mute_->button(s.mute ? 1 : 0)->setChecked(true);
  mirror_->button(s.mirror ? 1 : 0)->setChecked(true);
  parking_->button(s.parkingRatio == 0 ? 0 : 1)->setChecked(true);
  buzzer_->button(s.buzzerOff ? 0 : 1)->setChecked(true);
  timeZone_->setCurrentIndex(s.timeZone);
}

QString CUserSetup::ClockText(const QDateTime& local) {
  const QDate d = local.date();
  const QTime t = local.time();
  // Fields are not zero-padded, so minute 5 shows as "5". dayOfWeek runs from 1 (Monday) to 7
  // (Sunday), and % 7 turns Sunday into 0: Sunday uses text 59, and Monday to Saturday use 60 to
  // 65.
  return QStringLiteral("%1-%2-%3, %4:%5:%6, %7")
      .arg(d.year())
      .arg(d.month())
      .arg(d.day())
      .arg(t.hour())
      .arg(t.minute())
      .arg(t.second())
      .arg(Text(59 + d.dayOfWeek() % 7));
}

void CUserSetup::timerEvent(QTimerEvent* event) {
  // Only the clock timer is handled here; other timers go to QDialog.
  if (event->timerId() != clockTimer_) return QDialog::timerEvent(event);
  clock_->setText(ClockText(QDateTime::currentDateTime()));
}

void CUserSetup::OpenDrive() {
  // The shown values are read before the drive changes and put back after, so choosing another
  // card keeps the edits instead of loading that card's file. No chooser, or a choice of 0,
  // changes nothing.
  const DeviceSettings values = Values();
  const char letter = chooseDrive_ ? chooseDrive_() : 0;
  if (letter == 0) return;
  SetDrive(letter);
  ShowValues(values);
}

bool CUserSetup::CardReady() {
  // No folder means no card; a root that cannot be written to is refused. Otherwise the Setup
  // folder is created if it is missing.
  if (folder_.isEmpty()) {
    ShowMessage(kMsgConnectSd);
    return false;
  }
  if (!IsFolderWritable(root_)) {
    ShowMessage(kMsgNoSdOrWriteProtected);
    return false;
  }
  QDir().mkpath(folder_);
  return true;
}

void CUserSetup::Save() {
  // The values are taken first and written as they stand if every check passes.
  const DeviceSettings values = Values();
  // Letters the camera's file cannot hold are refused in their field, before anything is written.
  for (QLineEdit* field : {driver_, carNo_}) {
    const QString letters = LettersAnsiCannotHold(field->text());
    if (letters.isEmpty()) continue;
    ShowPlainMessage(AnsiCannotHoldText(letters));
    field->setFocus();
    return;
  }
  if (!CardReady()) return;
  if (!WriteDeviceSettings(folder_ + QStringLiteral("/setup.ini"), values)) {
    // Not reported as saved when it was not: the card went or refused the file.
    ShowMessage(kMsgNoSdOrWriteProtected);
    return;
  }
  ShowMessage(kMsgUserInfoSaved);
  // The clock timer stops before the window closes.
  killTimer(clockTimer_);
  clockTimer_ = 0;
  accept();
}

void CUserSetup::SaveTime() {
  // The time is taken before the card checks, so it is the moment of the click.
  const QDateTime local = now();
  if (!CardReady()) return;
  if (!WriteDateFile(folder_ + QStringLiteral("/date.txt"), local)) return;
  ShowMessage(kMsgUserInfoSaved);
}

}  // namespace kv
