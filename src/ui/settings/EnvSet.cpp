/*
 * Builds a modal settings dialog that is filled from the stored viewer settings when it is
 * constructed, edited by the user, and read back through Values when Save is pressed. The
 * constructor lays out two read-only folder rows, a language list and a speed-unit radio pair,
 * plus a map group holding the marker radios and the interval list. It then loads the stored
 * values and shows them. Values starts from the copy kept at open, so any stored field without a
 * control passes through unchanged. OnSave writes everything back together with the volume level
 * given at construction, reports whether the language changed, and closes with accept.
 */
#include "ui/settings/EnvSet.h"

#include "common/Folders.h"
#include "common/Messages.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/DialogStyle.h"
#include "ui/controls/PlainLabel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {
namespace {

// Entries of the viewer-settings texts.
constexpr int kCaption = 0, kCaptureLabel = 2, kDecryptionLabel = 3, kLanguageLabel = 4, kMapGroup = 5,
              kMarkerLabel = 6, kMarkerIntervalLabel = 7, kOff = 8, kOn = 9, kFirstInterval = 10,
              kSpeedLabel = 17;
// The interval list has seven entries, taken from texts kFirstInterval to kFirstInterval + 6 (10
// to 16). This is why kSpeedLabel follows at 17.
constexpr int kIntervalCount = 7;
constexpr int kCancel = 1, kOpen = 2, kSave = 3;  // common buttons

// The id given here is what checkedId returns in Values and what button() looks up in Show. The
// ids 0 and 1 therefore line up with the stored 0/1 values.
QRadioButton* Radio(const QString& text, const char* name, QButtonGroup* group, int id, QWidget* parent) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(QString::fromLatin1(name));
  group->addButton(radio, id);
  return radio;
}

}  // namespace

CEnvSet::CEnvSet(int volumeLevel, std::function<void(bool)> applied, QWidget* parent)
    : QDialog(parent), volumeLevel_(volumeLevel), applied_(std::move(applied)) {
  setStyleSheet(DialogStyleSheet());
  setModal(true);
  setWindowTitle(GetText(kTextViewerSetup, kCaption));

  // The edit is created straight into the member passed by reference, so it reaches the grid
  // through that member. Only the label and the Open button are returned for placement. The button
  // is not auto-default, so Enter still goes to Save.
  const auto folderRow = [this](int label, const char* editName, const char* buttonName, QLineEdit*& edit,
                                void (CEnvSet::*onOpen)()) {
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setReadOnly(true);  // set through its "Open" button only
    edit->setMinimumWidth(300);
    auto* button = new QPushButton(GetText(kTextButtons, kOpen), this);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, onOpen);
    auto* text = PlainLabel(GetText(kTextViewerSetup, label), this);
    text->setBuddy(edit);
    return std::tuple{text, button};
  };
  auto [captureLabel, captureOpen] =
      folderRow(kCaptureLabel, "captureFolder", "captureOpen", captureEdit_, &CEnvSet::OnOpenCaptureFolder);
  auto [decryptionLabel, decryptionOpen] = folderRow(kDecryptionLabel, "decryptionFolder", "decryptionOpen",
                                                     decryptionEdit_, &CEnvSet::OnOpenDecryptionFolder);

  language_ = new QComboBox(this);
  language_->setObjectName(QStringLiteral("language"));
  // Index 0 and 1 are the two languages. Values stores any index other than 0 as 1.
  language_->addItems({GetText(kTextLanguages, 0), GetText(kTextLanguages, 1)});
  auto* languageLabel = PlainLabel(GetText(kTextViewerSetup, kLanguageLabel), this);
  languageLabel->setBuddy(language_);

  // The unit names are the same in every language.
  speed_ = new QButtonGroup(this);
  auto* speedRow = new QHBoxLayout;
  speedRow->addWidget(Radio(QStringLiteral("mile/hour"), "speedMile", speed_, 0, this));
  speedRow->addWidget(Radio(QStringLiteral("km/hour"), "speedKm", speed_, 1, this));
  speedRow->addStretch(1);

  auto* map = new QGroupBox(GetText(kTextViewerSetup, kMapGroup), this);
  marker_ = new QButtonGroup(this);
  auto* markerRow = new QHBoxLayout;
  markerRow->addWidget(Radio(GetText(kTextViewerSetup, kOff), "markerOff", marker_, 0, map));
  markerRow->addWidget(Radio(GetText(kTextViewerSetup, kOn), "markerOn", marker_, 1, map));
  markerRow->addStretch(1);
  interval_ = new QComboBox(map);
  interval_->setObjectName(QStringLiteral("interval"));
  // For i from 0 to 6, this adds text kFirstInterval + i, so list index i is the stored
  // routeInterval value.
  for (int i = 0; i < kIntervalCount; ++i) interval_->addItem(GetText(kTextViewerSetup, kFirstInterval + i));
  auto* mapGrid = new QGridLayout(map);
  mapGrid->addWidget(PlainLabel(GetText(kTextViewerSetup, kMarkerLabel), map), 0, 0);
  mapGrid->addLayout(markerRow, 0, 1);
  mapGrid->addWidget(PlainLabel(GetText(kTextViewerSetup, kMarkerIntervalLabel), map), 1, 0);
  mapGrid->addWidget(interval_, 1, 1);

  auto* save = new QPushButton(GetText(kTextButtons, kSave), this);
  save->setObjectName(QStringLiteral("save"));
  // Save is the default button, so Enter in any field saves.
  save->setDefault(true);
  auto* cancel = new QPushButton(GetText(kTextButtons, kCancel), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(save, &QPushButton::clicked, this, &CEnvSet::OnSave);
  // Cancel closes without writing anything and without calling the applied callback.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  grid->addWidget(captureLabel, 0, 0);
  grid->addWidget(captureEdit_, 0, 1);
  grid->addWidget(captureOpen, 0, 2);
  grid->addWidget(decryptionLabel, 1, 0);
  grid->addWidget(decryptionEdit_, 1, 1);
  grid->addWidget(decryptionOpen, 1, 2);
  grid->addWidget(languageLabel, 2, 0);
  grid->addWidget(language_, 2, 1, Qt::AlignLeft);
  grid->addWidget(PlainLabel(GetText(kTextViewerSetup, kSpeedLabel), this), 3, 0);
  grid->addLayout(speedRow, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(10);
  layout->addLayout(grid);
  layout->addWidget(map);
  layout->addLayout(buttons);

  // values_ is the base Values builds on. languageAtOpen_ is what OnSave compares against to tell
  // the callback whether the language changed.
  values_ = ReadEnvSetValues();
  languageAtOpen_ = values_.language;
  Show(values_);
}

void CEnvSet::Show(const EnvSetValues& v) {
  captureEdit_->setText(v.captureFolder);
  decryptionEdit_->setText(v.decryptionFolder);
  language_->setCurrentIndex(v.language);
  // A stored value outside the list selects nothing, and stays unless the user picks an entry.
  interval_->setCurrentIndex(v.routeInterval >= 0 && v.routeInterval < kIntervalCount ? v.routeInterval : -1);
  marker_->button(v.markRoute)->setChecked(true);
  speed_->button(v.speedUnit)->setChecked(true);
}

// Starts from values_ so the fields this dialog has no control for keep their stored values. For
// example, a stored routeInterval of 9 shows no selection, currentIndex stays -1, and 9 is written
// back unchanged.
EnvSetValues CEnvSet::Values() const {
  EnvSetValues v = values_;
  v.captureFolder = captureEdit_->text();
  v.decryptionFolder = decryptionEdit_->text();
  v.language = language_->currentIndex() == 0 ? 0 : 1;
  if (interval_->currentIndex() >= 0) v.routeInterval = interval_->currentIndex();
  // Any id other than 0 is stored as 1.
  v.markRoute = marker_->checkedId() == 0 ? 0 : 1;
  v.speedUnit = speed_->checkedId() == 0 ? 0 : 1;
  return v;
}

// Only an absolute folder is taken: a relative one would write wherever the viewer was started.
void CEnvSet::OnOpenCaptureFolder() {
  // The edit changes only when ViewerSettingAcceptable accepts the chosen path for this key.
  // Otherwise the previous text stays.
  const QString chosen = BrowseForFolder(GetText(kTextMessages, kMsgSelectCaptureFolder).trimmed());
  if (ViewerSettingAcceptable(QLatin1String(setting::kCaptureFolder), chosen)) captureEdit_->setText(chosen);
}

void CEnvSet::OnOpenDecryptionFolder() {
  const QString chosen = BrowseForFolder(GetText(kTextMessages, kMsgSelectDecryptionFolder).trimmed());
  if (ViewerSettingAcceptable(QLatin1String(setting::kDecryptionFolder), chosen))
    decryptionEdit_->setText(chosen);
}

// The settings are written before the callback runs, since the callback reloads from the stored
// settings. languageAtOpen_ is updated afterwards so a later save from the same dialog compares
// against what was just written.
void CEnvSet::OnSave() {
  const EnvSetValues v = Values();
  WriteEnvSetValues(v, volumeLevel_);
  const bool languageChanged = v.language != languageAtOpen_;
  if (applied_) applied_(languageChanged);
  languageAtOpen_ = v.language;
  ShowMessage(kMsgSetupSaved);
  accept();
}

}  // namespace kv
