#pragma once
#include "common/TextTable.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLineEdit;

namespace kv {

// What the two file-password windows share: a text, one password field of at most six
// characters, OK (and Cancel), and the focus put into the field half a second after opening.
class PasswordDialog : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PasswordDialog)

 public:
  using Check = std::function<bool(const QString&)>;

 protected:
  // `texts`: caption, text and field label, in that order.
  PasswordDialog(Check check, const TextTable& texts, bool withCancel, QWidget* parent);
  // The typed text passes the check.
  bool Matches() const;
  virtual void OnOk() = 0;
  void showEvent(QShowEvent* event) override;

  QLineEdit* field_;

 private:
  Check check_;
  QTimer focusTimer_;
};

inline constexpr int kPasswordMaxLength = 6;
inline constexpr int kPasswordFocusDelayMs = 500;

}  // namespace kv
