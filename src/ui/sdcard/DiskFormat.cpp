/*
 * Shows and formats one drive letter's volume. The constructor builds the fields, connects a
 * DiskTools instance's progress, busy, text-line and done signals to them, and ends with Refresh.
 * Refresh loads the volume facts into facts_ and capacityGb_. Format checks those facts, the
 * device and the label, asks for confirmation, and then hands a FormatRequest to DiskTools. While
 * the tool runs, SetBusy disables the controls and reject refuses to close. OnDone reports the
 * outcome, rereads the card after a success and enables the controls again.
 */
#include "ui/sdcard/DiskFormat.h"

#include "common/Messages.h"
#include "sdcard/FormatRules.h"
#include "settings/TextTable.h"
#include "ui/controls/PlainLabel.h"
#include "ui/sdcard/SdStyle.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

// Looks up a text-table entry in the language currently chosen.
QString Text(int entry) {
  return TextEntry(entry, GetLanguage());
}

// A read-only display field: the user sees these values but cannot change them, only the name
// field is editable.
QLineEdit* Field(const QString& name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setReadOnly(true);
  return field;
}

}  // namespace

CDiskFormat::CDiskFormat(char letter, QWidget* parent)
    : QDialog(parent), letter_(letter), tools_(new DiskTools(this)) {
  setStyleSheet(SdDialogStyleSheet());
  setModal(true);
  setObjectName(QStringLiteral("formatWindow"));
  // The title is text 102 followed by the drive, so letter 'E' gives "<text 102>(E:)".
  setWindowTitle(QStringLiteral("%1(%2:)").arg(Text(102)).arg(QLatin1Char(letter)));

  capacity_ = Field(QStringLiteral("capacity"), this);
  fileSystem_ = Field(QStringLiteral("fileSystem"), this);
  currentUnit_ = Field(QStringLiteral("currentUnit"), this);
  afterUnit_ = Field(QStringLiteral("afterUnit"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("sdName"));
  fast_ = new QCheckBox(Text(117), this);
  fast_->setObjectName(QStringLiteral("fastFormat"));
  // Quick format starts checked; its state becomes request.quick when Format builds the request.
  fast_->setChecked(true);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  // Percent range; while the tool runs, the ToolRunning handler switches it to 0..0, the busy
  // display, and back.
  progress_->setRange(0, 100);
  progress_->setValue(0);
  status_ = PlainLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);
  status_->setMinimumHeight(36);
  format_ = new QPushButton(Text(108), this);
  format_->setObjectName(QStringLiteral("format"));
  // Format is the default button, so Enter in the name field starts it; Close is kept from taking
  // that role.
  format_->setDefault(true);
  close_ = new QPushButton(Text(109), this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setAutoDefault(false);
  connect(format_, &QPushButton::clicked, this, &CDiskFormat::Format);
  connect(close_, &QPushButton::clicked, this, &CDiskFormat::reject);

  auto* form = new QFormLayout;
  form->addRow(Text(103), capacity_);
  form->addRow(Text(104), fileSystem_);
  form->addRow(Text(105), currentUnit_);
  form->addRow(Text(106), afterUnit_);
  form->addRow(Text(107), name_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fast_);
  buttons->addStretch(1);
  buttons->addWidget(format_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 14, 18, 14);
  layout->addLayout(form);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  setMinimumWidth(460);

  connect(tools_, &DiskTools::Progress, progress_, &QProgressBar::setValue);
  // mkfs says nothing of how far it is: the bar runs as busy while it works.
  connect(tools_, &DiskTools::ToolRunning, this,
          [this](bool running) { progress_->setRange(0, running ? 0 : 100); });
  // What runs stays in view; under it the tool's latest line.
  connect(tools_, &DiskTools::TextLine, this, [this](const QString& line) {
    // A "Running: " line is remembered and shown alone. Any other line is kept in lastLine_ for
    // the failure message and shown under the remembered command, e.g. "Running: X" then "ok"
    // shows both on two lines.
    if (line.startsWith(QLatin1String("Running: "))) {
      running_ = line;
      status_->setText(line);
      return;
    }
    lastLine_ = line;
    status_->setText(running_.isEmpty() ? line : running_ + u'\n' + line);
  });
  connect(tools_, &DiskTools::Done, this, &CDiskFormat::OnDone);
  // Called last, so every field it fills already exists.
  Refresh();
}

int CDiskFormat::Open() {
  return exec();
}

void CDiskFormat::Refresh() {
  facts_ = DiskTools::QueryVolume(letter_);
  // Stays 0.0 when the query failed; Format treats 0.0 as an unknown card and refuses after the
  // warning.
  capacityGb_ = facts_.ok ? CapacityGb(facts_.totalBytes) : 0.0;
  capacity_->setText(CapacityText(capacityGb_));
  fileSystem_->setText(facts_.fileSystem);
  currentUnit_->setText(AllocationUnitText(facts_.clusterBytes));
  // The unit after formatting is computed from the same facts that Format will send.
  afterUnit_->setText(AllocationUnitText(ClusterSize()));
  name_->setText(DefaultSdName(facts_.label));
  // The longest label each file system holds (a FAT label is 11 bytes: LabelError tells more).
  name_->setMaxLength(11);
  // An empty device means the letter is not a card device; Format refuses the same case with a
  // message.
  if (facts_.device.isEmpty()) status_->setText(NotACardDeviceText(letter_));
}

int CDiskFormat::ClusterSize() const {
  // Depends only on facts_, so it always reflects the last Refresh.
  return ClusterSizeForVolume(facts_.totalBytes, facts_.fileSystem, facts_.sectorBytes);
}

void CDiskFormat::Format() {
  // A second click while a format runs is ignored.
  if (tools_->Running()) return;
  // What cannot be done is said before the warning.
  if (facts_.device.isEmpty()) {
    ShowPlainMessage(NotACardDeviceText(letter_));
    return;
  }
  if (DiskTools::DeviceBusy(letter_)) {
    ShowMessage(kMsgCheckRunning);
    return;
  }
  // The name is trimmed before LabelError judges it for the current file system. A refused name is
  // selected in its field so it can be retyped.
  const QString label = name_->text().trimmed();
  const QString labelError = DiskTools::LabelError(facts_.fileSystem, label);
  if (!labelError.isEmpty()) {
    ShowPlainMessage(SdNameRefusedText(labelError));
    name_->setFocus();
    name_->selectAll();
    return;
  }
  const int answer = ShowMessage(kMsgFormatWarning, QString(), true);
  // 1 is the confirmation; any other answer closes the window without formatting.
  if (answer != 1) {
    reject();
    return;
  }
  if (capacityGb_ == 0.0) {
    // Nothing is known about the card: it is not touched, and the user hears why.
    ShowMessage(kMsgFormatFailed);
    return;
  }
  DiskTools::FormatRequest request;
  request.letter = letter_;
  request.fileSystem = facts_.fileSystem;
  request.label = label;
  request.clusterBytes = ClusterSize();
  request.quick = fast_->isChecked();
  // Shows exactly the unit being sent, in case it differs from what Refresh showed.
  afterUnit_->setText(AllocationUnitText(request.clusterBytes));
  // Cleared so status text and error lines from an earlier run cannot mix into this one.
  lastLine_.clear();
  running_.clear();
  SetBusy(true);
  progress_->setValue(0);
  // 0 means skipped and kDeviceBusy means busy; both re-enable the controls at once. Any other
  // result leaves them disabled until OnDone.
  const int started = tools_->Format(request);
  if (started == 0) {
    // Not a removable drive: formatting is skipped.
    SetBusy(false);
  } else if (started == DiskTools::kDeviceBusy) {
    SetBusy(false);
    ShowMessage(kMsgCheckRunning);
  }
}

void CDiskFormat::OnDone(bool success) {
  if (success) {
    // Full bar before the message. Refresh then rereads the card, so the fields show the new file
    // system and unit.
    progress_->setValue(100);
    ShowMessage(kMsgFormatDone);
    Refresh();
  } else {
    // The tool's last output line goes with the failure message as its detail.
    ShowMessage(kMsgFormatFailed, lastLine_);
  }
  // Restores the percent range in case the busy range was still set.
  progress_->setRange(0, 100);
  progress_->setValue(0);
  SetBusy(false);
}

void CDiskFormat::SetBusy(bool busy) {
  // The read-only fields are left alone; only the name, quick box and both buttons are toggled.
  for (QWidget* w : std::initializer_list<QWidget*>{name_, fast_, format_, close_}) w->setEnabled(!busy);
}

void CDiskFormat::reject() {
  // Closing while the card is being written would leave the user guessing what became of it.
  if (tools_->Running()) return;
  QDialog::reject();
}

}  // namespace kv
