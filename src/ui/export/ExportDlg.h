#pragma once
#include "export/ClipExport.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kv {

// What the main window hands the export window: the open pair and the marked range.
struct ExportSource {
  QString front;             // the front recording as opened (its rear is found beside it)
  double fromSeconds = 0.0;  // the range; the whole recording without marks
  double toSeconds = -1.0;   // negative: to the end
  QByteArray password;       // the one the user gave for an encrypted pair
  bool speedKmh = true;
};

// The export window: layout, overlay, size and file, then a progress bar with the time left.
// The export runs on a worker; the window does not block the main window or playback, and
// Cancel (or closing the window) ends the export and leaves no file.
class CExportDlg final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CExportDlg)

 public:
  explicit CExportDlg(QWidget* parent = nullptr);
  ~CExportDlg() override;

  // A new source: the default file name (in the data root's EXPORT folder) follows it, unless an
  // export is running, which keeps its own.
  void SetSource(const ExportSource& source);
  // The request the controls make.
  ExportRequest Request() const;
  bool Running() const;

  // For tests and the keyboard: the controls.
  QComboBox* LayoutBox() const { return layout_; }
  QCheckBox* OverlayBox() const { return overlay_; }
  QComboBox* SizeBox() const { return size_; }
  QLineEdit* FileEdit() const { return file_; }
  QPushButton* ExportButton() const { return export_; }
  QPushButton* CancelButton() const { return cancel_; }
  QLabel* StatusLabel() const { return status_; }
  QProgressBar* ProgressBar() const { return progress_; }

  void StartExport();
  void CancelExport();

 Q_SIGNALS:
  // An export ended: its status (ExportStatus), the message shown and the file.
  void ExportEnded(int status, const QString& message, const QString& output);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Browse();
  void OnProgress(int done, int total, double secondsLeft);
  void OnFinished(int status, const QString& message, const QString& output);
  void ShowRunning(bool running);

  ExportSource source_;
  ClipExporter exporter_;
  QComboBox* layout_ = nullptr;
  QCheckBox* overlay_ = nullptr;
  QComboBox* size_ = nullptr;
  QLineEdit* file_ = nullptr;
  QPushButton* browse_ = nullptr;
  QLabel* range_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The data root's folder for exports, and the same made when missing (0700, as the data root's
// other folders).
QString DefaultExportFolder();
void EnsureExportFolder();

}  // namespace kv
