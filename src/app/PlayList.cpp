/*
 * Keeps the play list's rows in a model of its own, with a separate selection model, so selecting
 * and reading paths work before any view is attached. AttachView lends a tree view the list's
 * look, swallows Enter and turns double-clicks into PlayRequested. Open runs the file dialog,
 * saves the open path and hands the chosen files to LoadChosenFiles. That function clears the
 * rows, keeps up to kFileNameTableSize recordings, sorts them, and adds a row for each. Each row's
 * path is stored only in its FILE NAME cell. NO. cells are rewritten by RenumberItems after
 * removals.
 */
#include "app/PlayList.h"

#include "common/FileNameTable.h"
#include "common/FileNames.h"
#include "common/Messages.h"
#include "platform/Prompts.h"
#include "sdcard/SdRecordings.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTreeView>

#include <array>

namespace kv {
namespace {

// Entry of the list-header text group where the column headers start (after the four TYPE words).
constexpr int kFirstHeaderText = 4;
// Starting widths in pixels, in column order NO., DATE, TIME, TYPE, FILE NAME.
constexpr std::array<int, PlayList::kColumnCount> kColumnWidths = {70, 75, 60, 90, 500};

Qt::Alignment AlignmentOf(int column) {
  return column == PlayList::kColFileName ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                          : Qt::Alignment(Qt::AlignCenter);
}

// Three spaces, then the number zero-padded to three digits: 7 gives "   007". A number of 1000 or
// more simply grows to "   1000".
QString NumberText(int number) {
  return QString::asprintf("   %03d", number);
}

// Only paths containing either substring get DATE, TIME and TYPE. Other rows keep those cells
// empty.
bool IsChannelPath(const QString& path) {
  return path.contains(QStringLiteral("drf0")) || path.contains(QStringLiteral("drf1"));
}

QStandardItem* Cell(const QString& text, int column) {
  auto* item = new QStandardItem(text);
  item->setTextAlignment(AlignmentOf(column));
  // No ItemIsEditable flag, so no cell can be edited even if a view's edit triggers change.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

PlayList::PlayList(QObject* parent)
    : QObject(parent),
      model_(new QStandardItemModel(0, kColumnCount, this)),
      selection_(new QItemSelectionModel(model_, this)) {
  // Header alignment matches the cells: FILE NAME left and vertically centred, every other column
  // centred.
  for (int c = 0; c < kColumnCount; ++c)
    model_->setHeaderData(c, Qt::Horizontal, QVariant::fromValue(AlignmentOf(c)), Qt::TextAlignmentRole);
  // Fills in the header texts, since the model starts with none.
  Retranslate();
}

QStandardItemModel* PlayList::Model() {
  return model_;
}

void PlayList::AttachView(QTreeView* view) {
  if (!view) return;
  // Only one view is watched at a time; the filter is taken off a previously attached view.
  if (view_ && view_ != view) view_->removeEventFilter(this);
  view_ = view;
  view->setModel(model_);
  QItemSelectionModel* own = view->selectionModel();
  if (own != selection_) {
    // The list keeps its own selection, so selecting works the same with or without a view.
    view->setSelectionModel(selection_);
    // Deletes the view's own default selection model only when the view parents it. deleteLater
    // defers the deletion to the event loop.
    if (own && own->parent() == view) own->deleteLater();
  }

  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setSortingEnabled(false);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAllColumnsShowFocus(true);
  view->header()->setStretchLastSection(false);
  view->header()->setSortIndicatorShown(false);
  view->header()->setSectionsClickable(false);
  for (int c = 0; c < kColumnCount; ++c) view->setColumnWidth(c, kColumnWidths[static_cast<size_t>(c)]);

  QPalette palette = view->palette();
  const QColor grey(172, 173, 175);
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
    palette.setColor(role, grey);
  for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
    palette.setColor(role, Qt::black);
  view->setPalette(palette);
  view->setAutoFillBackground(true);

  // UniqueConnection stops reattaching the same view from connecting twice, which would emit
  // PlayRequested twice per double-click.
  connect(view, &QAbstractItemView::doubleClicked, this, &PlayList::OnDoubleClicked, Qt::UniqueConnection);
  // Enter in the list must do nothing; unhandled, it would reach the window's default button.
  view->installEventFilter(this);
}

bool PlayList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Both press and release of Return and Enter are consumed. Every other key and event passes
    // on.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QObject::eventFilter(watched, event);
}

void PlayList::OnDoubleClicked() {
  // A double-click with no selected row does nothing.
  if (GetSelectedItem() >= 0) Q_EMIT PlayRequested();
}

void PlayList::FocusView() {
  if (view_) view_->setFocus();
}

int PlayList::CategoryOfPath(const QString& path) {
  // The SD list's rule: only the part below the card's root counts.
  return RecordingType(path);
}

void PlayList::AddPlayItem(const QString& path) {
  const int n = model_->rowCount();
  QString date, time, type;
  if (IsChannelPath(path)) {
    // Fixed positions in the recording name drf0_YYYYMMDD_HHMMSS.mp4.
    const QString name = RecordingKey(path).toString();
    // Characters 5–8, 9–10 and 11–12 give "YYYY-MM-DD", and characters 14–19 give "HH:MM:SS". A
    // name shorter than this leaves parts of the text empty.
    date = QStringLiteral("%1-%2-%3").arg(name.mid(5, 4), name.mid(9, 2), name.mid(11, 2));
    time = QStringLiteral("%1:%2:%3").arg(name.mid(14, 2), name.mid(16, 2), name.mid(18, 2));
    type = GetText(kTextListHeaders, CategoryOfPath(path));
  }
  // The new row's number is the old row count plus one, so the first row is "   001".
  model_->appendRow({Cell(NumberText(n + 1), kColNumber), Cell(date, kColDate), Cell(time, kColTime),
                     Cell(type, kColType), Cell(path, kColFileName)});
  // Row 0 is selected after every append, not the new row.
  Select(0);
  FocusView();
}

void PlayList::ClearPlayList(Clear what) {
  // Rows and RowsAndFolderTable remove the rows. FolderTable and RowsAndFolderTable emit
  // FolderTableCleared.
  if (what != Clear::FolderTable) model_->removeRows(0, model_->rowCount());
  if (what != Clear::Rows) Q_EMIT FolderTableCleared();
}

int PlayList::GetSelectedItem() const {
  const QModelIndexList selected = selection_->selectedIndexes();
  // Selection is single and by row, so the first selected index's row is the selected row.
  return selected.isEmpty() ? -1 : selected.first().row();
}

int PlayList::SelectNextItem() {
  // With 3 rows and row 2 selected, next is 3, which is not below 3. The call returns 0 and keeps
  // the selection. An empty list also returns 0.
  const int next = GetSelectedItem() + 1;  // row 0 when none is selected
  if (next >= model_->rowCount()) return 0;
  Select(next);
  FocusView();
  return 1;
}

void PlayList::Select(int row) {
  if (row < 0 || row >= model_->rowCount()) {
    selection_->clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row, kColNumber);
  // Makes the row current and selects the whole row, replacing any earlier selection.
  selection_->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (view_) view_->scrollTo(index);
}

void PlayList::RenumberItems() {
  // Every row was appended with all five cells, so item(r, kColNumber) exists for each r.
  for (int r = 0; r < model_->rowCount(); ++r) model_->item(r, kColNumber)->setText(NumberText(r + 1));
}

void PlayList::Retranslate() {
  // Header texts start at entry kFirstHeaderText, so columns 0–4 use entries 4–8.
  for (int c = 0; c < kColumnCount; ++c)
    model_->setHeaderData(c, Qt::Horizontal, GetText(kTextListHeaders, kFirstHeaderText + c));
  for (int r = 0; r < model_->rowCount(); ++r) {
    const QString path = PathAt(r);
    // TYPE words are rewritten only on rows that have them.
    if (IsChannelPath(path))
      model_->item(r, kColType)->setText(GetText(kTextListHeaders, CategoryOfPath(path)));
  }
}

int PlayList::RowCount() const {
  return model_->rowCount();
}

QString PlayList::PathAt(int row) const {
  const QStandardItem* item = model_->item(row, kColFileName);
  return item ? item->text() : QString();
}

void PlayList::RemoveRowsUnder(const QString& root) {
  // Adding the slash stops root "A" from matching a path under "AB/".
  const QString prefix = root.endsWith(u'/') ? root : root + u'/';
  bool removed = false;
  // Walking from the last row down means a removal never shifts a row not yet checked.
  for (int row = model_->rowCount() - 1; row >= 0; --row) {
    if (PathAt(row).startsWith(prefix)) {
      model_->removeRow(row);
      removed = true;
    }
  }
  // Numbers are rewritten only when something was removed.
  if (removed) RenumberItems();
}

void PlayList::DeleteItem() {
  const int row = GetSelectedItem();
  if (row < 0) return;
  model_->removeRow(row);
  RenumberItems();
}

void PlayList::DeleteAll() {
  if (model_->rowCount() == 0) return;
  // The rows are removed only when the prompt returns 1. The list is then empty, so no renumbering
  // is needed.
  if (ShowMessage(kMsgRemoveAll, QString(), true) == 1) model_->removeRows(0, model_->rowCount());
}

void PlayList::Open(bool busy) {
  // dialogOpen_ refuses a second Open while the dialog is still running.
  if (busy || dialogOpen_) return;
  FileDialogRequest request;
  request.title =
      GetLanguage() == kKorean ? QStringLiteral("mp4 파일 열기") : QStringLiteral("open mp4 file");
  request.initialFolder = ReadViewerSetting(setting::kOpenPath);
  request.filter = QStringLiteral("drf0*.mp4");
  request.multiple = true;
  dialogOpen_ = true;
  const QStringList chosen = CurrentPrompts().OpenFiles(request);
  dialogOpen_ = false;
  if (chosen.isEmpty()) return;
  // As the dialog has always reported it: the folder when several files were chosen, else the file.
  WriteViewerSetting(setting::kOpenPath,
                     chosen.size() > 1 ? QFileInfo(chosen.first()).path() : chosen.first());
  LoadChosenFiles(chosen);
}

void PlayList::LoadChosenFiles(const QStringList& paths) {
  Q_EMIT LoadingStarted();
  // The old rows go before anything is checked, so a choice with no recordings leaves the list
  // empty.
  model_->removeRows(0, model_->rowCount());
  QStringList kept;
  for (const QString& path : paths) {
    // At most kFileNameTableSize paths are kept. The rest of the choice is dropped, in the order
    // given.
    if (kept.size() >= kFileNameTableSize) break;
    // Only paths whose name has a non-zero channel are kept.
    if (ChannelOfName(RecordingKey(path)) != 0) kept << path;
  }
  // Sorting before the rows are added makes NO. follow the sorted order.
  SortStringArray(kept);
  for (const QString& path : kept) AddPlayItem(path);
  // Selects row 0 again, or clears the selection when nothing was added.
  Select(0);
  // Nothing to play when no chosen file was a recording: no autoplay, no message.
  if (model_->rowCount() > 0) Q_EMIT AutoplayRequested();
}

}  // namespace kv
