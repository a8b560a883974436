#pragma once
#include "platform/Prompts.h"

#include <QDialog>

class QLineEdit;

namespace kv {

// The card password window: the password twice (at most six characters each) and the path of
// the password file. Open lets the caller choose another card; Save hands the three texts to the
// caller, and the window closes with 1 only when the caller accepts them.
class CInputSDPwd final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CInputSDPwd)

 public:
  explicit CInputSDPwd(SdPasswordRequest request, QWidget* parent = nullptr);

 private:
  void OnOpen();
  void OnSave();

  SdPasswordRequest request_;
  QLineEdit* password_;
  QLineEdit* confirm_;
  QLineEdit* path_;
};

}  // namespace kv
