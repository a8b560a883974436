#pragma once
#include "playback/PlayQueue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeView>

class QEvent;
class QItemSelectionModel;
class QStandardItemModel;

namespace kv {

// The play list of the main window: one row per recording (NO., DATE, TIME, TYPE, FILE NAME).
// The FILE NAME column is the only store of a row's path. The rows live in a model of their own,
// so everything here works with or without a view attached.
class PlayList : public QObject, public PlayQueue {
  Q_OBJECT
 public:
  enum Column { kColNumber = 0, kColDate, kColTime, kColType, kColFileName, kColumnCount };

  explicit PlayList(QObject* parent = nullptr);

  QStandardItemModel* Model();
  // Gives `view` the list's look and behaviour; the list does not own it.
  void AttachView(QTreeView* view);

  // Appends a row for `path` and selects row 0.
  void AddPlayItem(const QString& path);
  // What ClearPlayList clears: the rows, the SD window's folder table (FolderTableCleared), or both.
  enum class Clear { Rows, FolderTable, RowsAndFolderTable };
  void ClearPlayList(Clear what);
  int GetSelectedItem() const override;  // -1 when none
  int SelectNextItem() override;         // 0 when there is no next row, else 1
  // Selects `row` (and makes it current); a row out of range clears the selection.
  void Select(int row);
  void RenumberItems();
  // Headers and TYPE words in the current language; rows are kept.
  void Retranslate();
  int RowCount() const;
  QString PathAt(int row) const override;  // empty for a row out of range

  // Removes the rows of recordings below the folder `root` (a card that went away).
  void RemoveRowsUnder(const QString& root);
  void DeleteItem();
  void DeleteAll();
  // The OPEN button: file dialog, OPEN_PATH, then LoadChosenFiles. Ignored while `busy`.
  void Open(bool busy);
  void LoadChosenFiles(const QStringList& paths);

  // The category of a recording path: 0 Driving, 1 Event, 2 Parking, 3 Parking Event (the
  // entries of the list-header text group).
  static int CategoryOfPath(const QString& path);

 Q_SIGNALS:
  void PlayRequested();      // a double-click on a selected row
  void AutoplayRequested();  // the window starts TIMER_AUTOPLAY
  void LoadingStarted();
  void FolderTableCleared();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FocusView();
  void OnDoubleClicked();

  QStandardItemModel* model_;
  QItemSelectionModel* selection_;
  QPointer<QTreeView> view_;
  bool dialogOpen_ = false;
};

}  // namespace kv
