#pragma once
#include <QDialog>
#include <QStringList>

#include <functional>
#include <utility>

class QComboBox;

namespace kv {

// The drive chooser: a drop-down of the writable card drives. OK with an entry chosen closes
// with that entry; OK with an empty list keeps the window open; Cancel closes with nothing.
class CSDDrive final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CSDDrive)

 public:
  // Lists the drives and gives the index to preselect.
  using Refill = std::function<std::pair<QStringList, int>()>;

  explicit CSDDrive(Refill refill, QWidget* parent = nullptr);

  // Lists the drives again, as after a volume came or went.
  void RefillList();
  // The chosen entry's text once the window ended with OK.
  QString Chosen() const { return chosen_; }

 private:
  void OnOk();

  Refill refill_;
  QComboBox* list_;
  QString chosen_;
};

}  // namespace kv
