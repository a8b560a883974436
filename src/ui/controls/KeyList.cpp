/*
 * Fills a two-column, read-only table from the caller's pairs, one row per pair in the given
 * order, and closes with accept from its single button. List hands the caller the table itself
 * after construction.
 */
#include "ui/controls/KeyList.h"

#include "ui/controls/DialogStyle.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

CKeyList::CKeyList(const Texts& texts, const std::vector<std::pair<QString, QString>>& rows, QWidget* parent)
    : QDialog(parent) {
  // The dialog sheet has no rules for tree views, so rules for the table and its header are
  // appended here.
  setStyleSheet(
      DialogStyleSheet() +
      QStringLiteral("QTreeWidget { color: #e6e8eb; background-color: #15171a; border: 1px solid #3a3e45; }"
                     "QHeaderView::section { color: #e6e8eb; background-color: #3a3e45; border: none;"
                     "  padding: 3px 6px; }"));
  setWindowTitle(texts.title);
  setModal(true);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("keys"));
  list_->setColumnCount(2);
  list_->setHeaderLabels({texts.keyHeading, texts.actionHeading});
  list_->setRootIsDecorated(false);
  // The table takes neither selection nor focus; the focus stays on Close, so Return closes the
  // window.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  for (const auto& [keys, action] : rows)
    list_->addTopLevelItem(new QTreeWidgetItem(QStringList{keys, action}));
  list_->resizeColumnToContents(0);
  list_->header()->setStretchLastSection(true);
  // The minimum height grows with the rows: 28 pixels plus 18 per row, so 10 rows ask for 28 + 180
  // = 208 pixels.
  list_->setMinimumSize(460, 28 + 18 * static_cast<int>(rows.size()));

  auto* close = new QPushButton(texts.close, this);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(close, 0, Qt::AlignRight);
}

}  // namespace kv
