#pragma once
#include "recording/EventFiles.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kv {

// The folder the event window starts with: EVENT_PATH, or "<card root>/Event" while that key was
// never stored (empty when there is no card).
QString StartEventFolder(char sdDrive);

// The event report window: every event of every event file in a folder, the count of events per
// dominant axis, and the report saved as a text file. The files are read on a worker thread and
// the rows listed a portion at a time, so a full card never stops the window; closing the window
// or choosing another folder ends the reading.
class CEventDlg final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CEventDlg)

 public:
  // `onFirstFile` runs when a folder turns out to hold an event file (the main window lets go of
  // the card's folder table then, since the file-name table is reused for the listing).
  explicit CEventDlg(char sdDrive, QWidget* parent = nullptr, std::function<void()> onFirstFile = {});

  // The search button: another folder, chosen in the folder dialog.
  void OnSearchFolder();
  // The save button: the report into the data root's EVENT folder; the path, or empty when
  // nothing was saved.
  QString OnSave();

  void done(int result) override;

  // While the files of the folder are still being read or listed.
  bool IsLoading() const { return loader_ != nullptr; }
  QString Folder() const { return folder_; }
  const EventReport& Report() const { return report_; }

 private:
  void LoadFolder();
  void StopLoading();
  // One timer tick while loading: the next portion of rows into the list.
  void ShowNextRows();
  void ShowCounters();

  std::function<void()> onFirstFile_;
  QString folder_;
  EventReport report_;
  std::unique_ptr<EventFileLoader> loader_;
  QTimer* fill_ = nullptr;
  QLabel* progress_ = nullptr;
  QPushButton* save_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* countX_ = nullptr;
  QLabel* countY_ = nullptr;
  QLabel* countZ_ = nullptr;
};

}  // namespace kv
