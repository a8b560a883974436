/*
 * Uses the plain password texts without Cancel, so OK ends the window with the check's result.
 */
#include "ui/controls/InputPwd.h"

namespace kv {

CInputPwd::CInputPwd(Check check, QWidget* parent)
    : PasswordDialog(std::move(check), kTextFilePassword, false, parent) {}

void CInputPwd::OnOk() {
  done(Matches() ? 1 : 0);
}

}  // namespace kv
