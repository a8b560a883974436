#pragma once
#include "platform/DiskTools.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kv {

// The format window of one card: its capacity, file system and allocation unit, the unit it
// will get, its name, and Format. The format runs in a child process; the window stays
// responsive and shows what runs, but cannot be closed until the format has ended.
class CDiskFormat : public QDialog {
  Q_OBJECT
 public:
  CDiskFormat(char letter, QWidget* parent = nullptr);

  // Reads the card's facts and runs the window modally.
  int Open();
  // Reads the card's facts into the fields (opening, and after a format).
  void Refresh();
  // The Format button: warning, then the format.
  void Format();
  bool Formatting() const { return tools_->Running(); }
  double CapacityGbValue() const { return capacityGb_; }

  // Close; refused while the format runs.
  void reject() override;

 private:
  void OnDone(bool success);
  void SetBusy(bool busy);
  // The allocation unit the card gets: valid for its file system at its capacity.
  int ClusterSize() const;

  char letter_;
  double capacityGb_ = 0;
  VolumeFacts facts_;
  QString lastLine_;
  QString running_;
  DiskTools* tools_;
  QLineEdit* capacity_;
  QLineEdit* fileSystem_;
  QLineEdit* currentUnit_;
  QLineEdit* afterUnit_;
  QLineEdit* name_;
  QCheckBox* fast_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* format_;
  QPushButton* close_;
};

}  // namespace kv
