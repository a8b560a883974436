/*
 * A non-modal window that builds an ExportRequest from its controls and hands it to a
 * ClipExporter. SetSource fills the range label and the default file name. StartExport checks the
 * file, asks before replacing one and starts the exporter. The exporter's Progress and Finished
 * signals drive the bar and the status text. ShowRunning locks the controls while an export runs,
 * and the Cancel button, like closing the window, calls CancelExport.
 */
#include "ui/export/ExportDlg.h"

#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "platform/SafeFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

QString Clock(double seconds) {
  // Negative times count as zero. The value is rounded to tenths, so 125.34 s becomes 1253 tenths
  // and reads 02:05.3. Minutes do not wrap at the hour: 3725 s reads 62:05.0.
  const int tenths = static_cast<int>(std::lround(std::max(0.0, seconds) * 10));
  return QStringLiteral("%1:%2.%3")
      .arg(tenths / 600, 2, 10, QChar(u'0'))
      .arg(tenths / 10 % 60, 2, 10, QChar(u'0'))
      .arg(tenths % 10);
}

}  // namespace

QString DefaultExportFolder() {
  return DataPath(QStringLiteral("EXPORT"));
}

void EnsureExportFolder() {
  const QString folder = DefaultExportFolder();
  // Anything already at that path, folder or not, stops the creation.
  if (QFileInfo::exists(folder)) return;
  MakeFolders(folder, 0700);
}

CExportDlg::CExportDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Export clip"));
  setModal(false);
  layout_ = new QComboBox(this);
  // Each entry carries its ExportLayout as an int, which Request casts back.
  layout_->addItem(QStringLiteral("Front and rear side by side"), static_cast<int>(ExportLayout::SideBySide));
  layout_->addItem(QStringLiteral("Front with the rear inset"), static_cast<int>(ExportLayout::Inset));
  layout_->addItem(QStringLiteral("Front only"), static_cast<int>(ExportLayout::FrontOnly));
  layout_->addItem(QStringLiteral("Rear only"), static_cast<int>(ExportLayout::RearOnly));
  overlay_ = new QCheckBox(QStringLiteral("Date, time, speed, G and position on the picture"), this);
  overlay_->setChecked(true);
  size_ = new QComboBox(this);
  // An empty QSize is the data for keeping the front camera's own size.
  size_->addItem(QStringLiteral("The front camera's own"), QSize());
  size_->addItem(QStringLiteral("1080p (1920 x 1080)"), QSize(1920, 1080));
  size_->addItem(QStringLiteral("720p (1280 x 720)"), QSize(1280, 720));
  file_ = new QLineEdit(this);
  file_->setMinimumWidth(360);
  browse_ = new QPushButton(QStringLiteral("Browse..."), this);
  range_ = new QLabel(this);
  range_->setTextFormat(Qt::PlainText);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);  // messages name files from the card
  status_->setWordWrap(true);
  export_ = new QPushButton(QStringLiteral("Export"), this);
  export_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Range:"), range_);
  form->addRow(QStringLiteral("Layout:"), layout_);
  form->addRow(QString(), overlay_);
  form->addRow(QStringLiteral("Size of each camera:"), size_);
  form->addRow(QStringLiteral("File:"), fileRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(export_);
  buttons->addWidget(cancel_);
  buttons->addWidget(close);
  auto* box = new QVBoxLayout(this);
  box->addLayout(form);
  box->addWidget(progress_);
  box->addWidget(status_);
  box->addLayout(buttons);

  connect(browse_, &QPushButton::clicked, this, &CExportDlg::Browse);
  connect(export_, &QPushButton::clicked, this, &CExportDlg::StartExport);
  connect(cancel_, &QPushButton::clicked, this, &CExportDlg::CancelExport);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(&exporter_, &ClipExporter::Progress, this, &CExportDlg::OnProgress);
  connect(&exporter_, &ClipExporter::Finished, this, &CExportDlg::OnFinished);
  // Sets the initial enabled states: Export stays disabled until a source with a front file
  // arrives.
  ShowRunning(false);
}

CExportDlg::~CExportDlg() = default;

void CExportDlg::SetSource(const ExportSource& source) {
  // A running export keeps its source and file name untouched.
  if (Running()) return;
  source_ = source;
  // A range with no end and a start at or before 0 reads as the whole recording. A start of 10 s
  // with no end reads "00:10.0 to the end".
  range_->setText(source.toSeconds < 0.0 && source.fromSeconds <= 0.0
                      ? QStringLiteral("The whole recording")
                      : QStringLiteral("%1 to %2")
                            .arg(Clock(source.fromSeconds), source.toSeconds < 0.0
                                                                ? QStringLiteral("the end")
                                                                : Clock(source.toSeconds)));
  // Any file name the user typed is replaced by the default for the new source.
  file_->setText(QDir(DefaultExportFolder())
                     .filePath(DefaultExportName(source.front, source.fromSeconds, source.toSeconds)));
  progress_->setValue(0);
  status_->clear();
  export_->setEnabled(!source.front.isEmpty());
}

ExportRequest CExportDlg::Request() const {
  ExportRequest r;
  r.front = source_.front;
  // Surrounding spaces are dropped, so a name of blanks alone counts as empty in StartExport.
  r.output = file_->text().trimmed();
  r.fromSeconds = source_.fromSeconds;
  r.toSeconds = source_.toSeconds;
  r.layout = static_cast<ExportLayout>(layout_->currentData().toInt());
  r.overlay = overlay_->isChecked();
  r.size = size_->currentData().toSize();
  r.password = source_.password;
  r.speedKmh = source_.speedKmh;
  return r;
}

bool CExportDlg::Running() const {
  return exporter_.Running();
}

void CExportDlg::Browse() {
  FileDialogRequest request;
  request.title = QStringLiteral("Export clip");
  // The current file path is the dialog's starting point.
  request.initialFolder = file_->text();
  request.filter = QStringLiteral("MP4 video (*.mp4)");
  QString chosen = CurrentPrompts().SaveFile(request);
  if (chosen.isEmpty()) return;
  // A chosen name with no suffix gets ".mp4", so "clip" becomes "clip.mp4".
  if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".mp4");
  file_->setText(chosen);
}

void CExportDlg::StartExport() {
  if (Running()) return;
  const ExportRequest request = Request();
  if (request.output.isEmpty()) {
    status_->setText(QStringLiteral("Choose a file to export to."));
    return;
  }
  // The default folder is made on the first export, private as every folder of the data root.
  if (QFileInfo(request.output).absolutePath() == QFileInfo(DefaultExportFolder()).absoluteFilePath())
    EnsureExportFolder();
  // Replacing an existing file needs a yes (1) from the confirm box; any other answer leaves the
  // dialog as it was.
  if (QFileInfo::exists(request.output)) {
    MessageRequest ask;
    ask.text = QStringLiteral("%1 exists already. Replace it?").arg(request.output);
    ask.confirm = true;
    if (CurrentPrompts().Message(ask) != 1) return;
  }
  QString error;
  progress_->setValue(0);
  // On failure the exporter's error text is shown, and the controls stay unlocked because
  // ShowRunning is not called.
  if (!exporter_.Start(request, &error)) {
    status_->setText(error);
    return;
  }
  status_->setText(QStringLiteral("Exporting..."));
  ShowRunning(true);
}

void CExportDlg::CancelExport() {
  if (!Running()) return;
  exporter_.Cancel();
  // The status stays on this text until Finished arrives from the exporter.
  status_->setText(QStringLiteral("Cancelling..."));
}

void CExportDlg::OnProgress(int done, int total, double secondsLeft) {
  // Integer percent capped at 100: 450 of 1200 frames gives 37. A total of 0 leaves the bar as it
  // is.
  if (total > 0) progress_->setValue(std::min(100, done * 100 / total));
  // A negative secondsLeft stands for no estimate, so the text then omits the time left.
  status_->setText(secondsLeft < 0.0 ? QStringLiteral("Exporting: %1 of %2 frames").arg(done).arg(total)
                                     : QStringLiteral("Exporting: %1 of %2 frames, about %3 s left")
                                           .arg(done)
                                           .arg(total)
                                           .arg(qRound(secondsLeft)));
}

void CExportDlg::OnFinished(int status, const QString& message, const QString& output) {
  ShowRunning(false);
  switch (static_cast<ExportStatus>(status)) {
    case ExportStatus::Done:
      progress_->setValue(100);
      status_->setText(message.isEmpty() ? QStringLiteral("Exported to %1").arg(output)
                                         : QStringLiteral("Exported to %1\n%2").arg(output, message));
      break;
    case ExportStatus::Cancelled:
      progress_->setValue(0);
      status_->setText(QStringLiteral("Cancelled: no file was written."));
      break;
    case ExportStatus::Failed:
      // A failure keeps the bar where the last progress left it.
      status_->setText(message);
      break;
  }
  // Listeners receive the same text the status label shows.
  Q_EMIT ExportEnded(status, status_->text(), output);
}

void CExportDlg::ShowRunning(bool running) {
  // Export stays disabled after a run when the source has no front file.
  export_->setEnabled(!running && !source_.front.isEmpty());
  cancel_->setEnabled(running);
  for (QWidget* w :
       {static_cast<QWidget*>(layout_), static_cast<QWidget*>(overlay_), static_cast<QWidget*>(size_),
        static_cast<QWidget*>(file_), static_cast<QWidget*>(browse_)})
    w->setEnabled(!running);
}

// Closing the window ends a running export: nothing is left half-written.
void CExportDlg::closeEvent(QCloseEvent* event) {
  // A no-op unless an export runs; the close itself always goes ahead.
  CancelExport();
  QDialog::closeEvent(event);
}

}  // namespace kv
