#pragma once
#include "recording/EventFiles.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace kv {

// The folder the event window starts with: EVENT_PATH, or "<card root>/Event" while that key was
// never stored (empty when there is no card).
QString StartEventFolder(char sdDrive);

// The event report window: every event of every event file in a folder, the count of events per
// dominant axis, and the report saved as a text file.
class CEventDlg : public QDialog {
  Q_OBJECT

 public:
  // `onFirstFile` runs when a folder turns out to hold an event file (the main window lets go of
  // the card's folder table then, since the file-name table is reused for the listing).
  explicit CEventDlg(char sdDrive, QWidget* parent = nullptr, std::function<void()> onFirstFile = {});

  // The search button: another folder, chosen in the folder dialog.
  void OnSearchFolder();
  // The save button: the report into the data root's EVENT folder; the path, or empty when
  // nothing was saved.
  QString OnSave();

  QString Folder() const { return folder_; }
  const EventReport& Report() const { return report_; }

 private:
  void LoadFolder();
  void ShowReport();

  std::function<void()> onFirstFile_;
  QString folder_;
  EventReport report_;
  QLineEdit* folderEdit_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* countX_ = nullptr;
  QLabel* countY_ = nullptr;
  QLabel* countZ_ = nullptr;
};

}  // namespace kv
