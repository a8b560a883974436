#pragma once
#include "ui/controls/PasswordDialog.h"

namespace kv {

// Asks for the password of an encrypted recording. One OK press decides: the window ends with 1
// when the check passes and with 0 when it does not.
class CInputPwd final : public PasswordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CInputPwd)

 public:
  explicit CInputPwd(Check check, QWidget* parent = nullptr);

 protected:
  void OnOk() override;
};

}  // namespace kv
