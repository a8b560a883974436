#pragma once
#include "platform/Prompts.h"
#include "ui/controls/MsgBoxPlan.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QPushButton;

namespace kv {

// The program's message box: a 480 x 240 skinned window centred on the screen with a text and
// OK, OK and Cancel, or no button at all. Without buttons it is the wait box: it runs its work
// once, shortly after it opens, and closes with OK. It can also close itself with OK after two
// seconds. Escape counts as Cancel and does nothing when no Cancel is shown.
class CMsgBox final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMsgBox)

 public:
  explicit CMsgBox(QWidget* parent = nullptr);

  // Fills the box anew and runs it modally; 1 when it ended with OK, else 0.
  int Run(const MessageRequest& request);
  // True while Run is on the stack (a second message then needs a box of its own).
  bool Running() const { return running_; }
  QString Text() const { return text_; }

 public Q_SLOTS:
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Finish(int result);
  void OnSearchTimer();

  QString text_;
  MsgBoxPlan plan_;
  std::function<void()> work_;
  bool running_ = false;
  bool finished_ = false;
  QPushButton* ok_;
  QPushButton* cancel_;
  QTimer searchTimer_;
  QTimer closeTimer_;
};

}  // namespace kv
