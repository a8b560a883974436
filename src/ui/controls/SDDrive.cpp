/*
 * Builds the drive chooser and fills it from the caller's refill callback, once in the constructor
 * and again each time RefillList is called. OK copies the current entry's text into chosen_ before
 * closing with 1, so Chosen has a value only after that. Cancel rejects and leaves chosen_ empty.
 */
#include "ui/controls/SDDrive.h"

#include "common/Messages.h"
#include "settings/TextTable.h"
#include "ui/controls/DialogStyle.h"
#include "ui/controls/PlainLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

CSDDrive::CSDDrive(Refill refill, QWidget* parent) : QDialog(parent), refill_(std::move(refill)) {
  setStyleSheet(DialogStyleSheet());
  setWindowTitle(GetText(kTextProgramInfo, 0));  // the program's name
  setModal(true);

  auto* label = PlainLabel(GetText(kTextMessages, kMsgSelectSdDrive).trimmed(), this);
  label->setObjectName(QStringLiteral("text"));
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("drives"));
  list_->setMinimumWidth(200);
  label->setBuddy(list_);

  auto* ok = new QPushButton(GetText(kTextButtons, 0), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(GetText(kTextButtons, 1), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &CSDDrive::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  layout->addWidget(label);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  RefillList();
}

void CSDDrive::RefillList() {
  // A missing callback gives an empty list with a preselect index of 0.
  const auto [drives, selected] = refill_ ? refill_() : std::pair<QStringList, int>();
  list_->clear();
  list_->addItems(drives);
  // An index out of range falls back to the first entry, or to no entry when the list is empty.
  // For example, a preselect of 5 with three drives picks index 0, and any index with no drives
  // gives -1, which OnOk then refuses.
  list_->setCurrentIndex(selected >= 0 && selected < drives.size() ? selected : (drives.isEmpty() ? -1 : 0));
}

void CSDDrive::OnOk() {
  if (list_->currentIndex() < 0) return;  // nothing to choose: only Cancel ends the window
  chosen_ = list_->currentText();
  done(1);
}

}  // namespace kv
