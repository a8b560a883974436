#pragma once
#include "ui/controls/PasswordDialog.h"

namespace kv {

// Asks again after a wrong password: a wrong text empties the field and the window stays open
// until the check passes (1) or the user cancels (0).
class CReInputPwd final : public PasswordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CReInputPwd)

 public:
  explicit CReInputPwd(Check check, QWidget* parent = nullptr);

 protected:
  void OnOk() override;
};

}  // namespace kv
