#pragma once
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace kv {

// The detail search window: the front recordings of a folder tree whose time lies in a range
// go into the play list, and playing starts.
class CDetailSearch final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CDetailSearch)
 public:
  struct Hooks {
    // Empties the play list.
    std::function<void()> clearPlayList = [] {};
    // Adds the found recordings in order, stops what plays and starts the first.
    std::function<void(const QStringList&)> play = [](const QStringList&) {};
  };
  CDetailSearch(char sdDrive, Hooks hooks, QWidget* parent = nullptr);

  // "Open": picks the search folder.
  void ChooseFolder();
  // "Ok": searches; closes when something was found.
  void Search();
  QString Folder() const;

 private:
  Hooks hooks_;
  QLineEdit* folder_;
  QCheckBox* useStart_;
  QCheckBox* useEnd_;
  QDateEdit* startDate_;
  QTimeEdit* startTime_;
  QDateEdit* endDate_;
  QTimeEdit* endTime_;
};

}  // namespace kv
