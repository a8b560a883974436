/*
 * Builds the layout shared by the two password windows from a three-entry text table, and leaves
 * the meaning of OK to the subclass's OnOk. Matches runs the caller's check on the field's text.
 * Each time the window is shown, a one-shot timer moves the focus into the field after
 * kPasswordFocusDelayMs.
 */
#include "ui/controls/PasswordDialog.h"

#include "ui/controls/DialogStyle.h"
#include "ui/controls/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

PasswordDialog::PasswordDialog(Check check, const TextTable& texts, bool withCancel, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
  setStyleSheet(DialogStyleSheet());
  setWindowTitle(GetText(texts, 0));
  setModal(true);

  // The table text is trimmed so that surrounding whitespace does not shift the centred text.
  auto* text = PlainLabel(GetText(texts, 1).trimmed(), this);
  text->setObjectName(QStringLiteral("text"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("password"));
  field_->setMaxLength(kPasswordMaxLength);
  field_->setEchoMode(QLineEdit::Password);
  auto* label = PlainLabel(GetText(texts, 2), this);
  // The buddy lets a mnemonic in the label, if there is one, move the focus into the field.
  label->setBuddy(field_);

  auto* ok = new QPushButton(GetText(kTextButtons, 0), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  // OnOk is pure virtual here; the click reaches the subclass's override, which decides whether
  // the window ends.
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });

  auto* fieldRow = new QHBoxLayout;
  fieldRow->addWidget(label);
  fieldRow->addWidget(field_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  if (withCancel) {
    auto* cancel = new QPushButton(GetText(kTextButtons, 1), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Cancel is not auto-default, so Return keeps pressing OK even while Cancel has the focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
  }
  // The stretches on both sides centre the buttons in their row.
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  layout->addWidget(text);
  layout->addLayout(fieldRow);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  text->setMinimumWidth(300);

  focusTimer_.setSingleShot(true);
  connect(&focusTimer_, &QTimer::timeout, this, [this] { field_->setFocus(Qt::OtherFocusReason); });
}

bool PasswordDialog::Matches() const {
  // A missing check never matches, so such a window cannot end with OK.
  return check_ && check_(field_->text());
}

void PasswordDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window manager may hand the focus around while the window appears; take it afterwards.
  focusTimer_.start(kPasswordFocusDelayMs);
}

}  // namespace kv
