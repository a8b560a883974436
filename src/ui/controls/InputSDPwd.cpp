/*
 * Builds the card password window and leaves every decision to the request's callbacks: onOpen may
 * replace the path, and onSave judges the password, its repeat and the path together. The window
 * closes with 1 only when onSave returns true. Cancel rejects, and a refused save leaves the
 * window open with the focus back on the password.
 */
#include "ui/controls/InputSDPwd.h"

#include "settings/TextTable.h"
#include "ui/controls/DialogStyle.h"
#include "ui/controls/PasswordDialog.h"
#include "ui/controls/PlainLabel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

CInputSDPwd::CInputSDPwd(SdPasswordRequest request, QWidget* parent)
    : QDialog(parent), request_(std::move(request)) {
  setStyleSheet(DialogStyleSheet());
  setWindowTitle(GetText(kTextSdPassword, 0));
  setModal(true);

  auto makeField = [this](const char* name) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    return field;
  };
  path_ = makeField("path");
  path_->setText(request_.path);
  path_->setMinimumWidth(240);
  password_ = makeField("password");
  confirm_ = makeField("confirm");
  // Only the two password fields are masked and capped at kPasswordMaxLength; the path field stays
  // visible and has no length limit.
  for (QLineEdit* field : {password_, confirm_}) {
    field->setMaxLength(kPasswordMaxLength);
    field->setEchoMode(QLineEdit::Password);
  }

  // Auto-default is off on every button, so Return presses Save, the one marked default, whichever
  // button has the focus.
  auto makeButton = [this](int text, const char* name) {
    auto* b = new QPushButton(GetText(kTextButtons, text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* open = makeButton(2, "open");
  QPushButton* save = makeButton(3, "save");
  QPushButton* cancel = makeButton(1, "cancel");
  save->setDefault(true);
  connect(open, &QPushButton::clicked, this, &CInputSDPwd::OnOpen);
  connect(save, &QPushButton::clicked, this, &CInputSDPwd::OnSave);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(PlainLabel(GetText(kTextSdPassword, 1), this));
  pathRow->addWidget(path_, 1);
  pathRow->addWidget(open);

  auto* group = new QGroupBox(GetText(kTextSdPassword, 2), this);
  auto* form = new QFormLayout(group);
  form->addRow(GetText(kTextSdPassword, 3), password_);
  form->addRow(GetText(kTextSdPassword, 4), confirm_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  layout->addLayout(pathRow);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // SetFixedSize holds the window at the layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  password_->setFocus(Qt::OtherFocusReason);
}

void CInputSDPwd::OnOpen() {
  // A missing onOpen or an empty result keeps the path the field already holds.
  const QString chosen = request_.onOpen ? request_.onOpen() : QString();
  if (!chosen.isEmpty()) path_->setText(chosen);
}

void CInputSDPwd::OnSave() {
  // A missing onSave counts as a refusal, so such a window can only end with Cancel.
  if (request_.onSave && request_.onSave(password_->text(), confirm_->text(), path_->text())) {
    done(1);
    return;
  }
  // The caller has said what was wrong; the user corrects the password from its field.
  password_->setFocus(Qt::OtherFocusReason);
}

}  // namespace kv
