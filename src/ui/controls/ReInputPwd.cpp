/*
 * Uses the wrong-password texts and adds Cancel; OnOk ends with 1 only after Matches passes.
 */
#include "ui/controls/ReInputPwd.h"

#include <QLineEdit>

namespace kv {

CReInputPwd::CReInputPwd(Check check, QWidget* parent)
    : PasswordDialog(std::move(check), kTextWrongPassword, true, parent) {}

void CReInputPwd::OnOk() {
  if (Matches()) {
    done(1);
    return;
  }
  field_->clear();
  field_->setFocus(Qt::OtherFocusReason);
}

}  // namespace kv
