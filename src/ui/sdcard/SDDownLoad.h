#pragma once
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace kv {

class DiskTools;
class SdDiscovery;

// The SD window: the card's recordings by category into the play list, and the pages that
// format and check the card. The main window keeps one and opens it again and again; its drive
// letter survives between openings.
class CSDDownLoad : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    // Whether a recording has been opened for playing in this run (no format then).
    std::function<bool()> recordingOpened = [] { return false; };
    // Replaces the play list by these recordings and starts playing them.
    std::function<void(const QStringList&)> fillPlayList = [](const QStringList&) {};
  };

  CSDDownLoad(SdDiscovery& sd, Hooks hooks, QWidget* parent = nullptr);
  ~CSDDownLoad() override;

  // The opening steps, then the window runs modally; the result is QDialog's.
  int Open();
  // Sets up the window as Open does, without running it (tests and Open).
  void Prepare();
  // Lists the drives again on all three pages (a volume came or went).
  void RefreshDriveLists();
  // Rebuilds the SD list for a category of the card in use.
  void EnumerateSdRecordings(int category);

  char DriveLetter() const { return drive_; }
  QString RootText() const { return root_; }
  // Last progress of a running check; above 0 while one runs.
  int CheckPercent() const { return checkPercent_; }
  bool CheckStarted() const { return checkStarted_; }

  void SelectAll();
  void DeselectAll();
  void Reverse();
  void StartFormat();
  void StartCheck();

  // OK and Cancel; both refuse while a check runs.
  void accept() override;
  void reject() override;

 protected:
  void timerEvent(QTimerEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildPlayListPage();
  QWidget* BuildFormatPage();
  QWidget* BuildCheckPage();
  void OnDriveChanged(int index);
  void OnCheckLine(const QString& line);
  void OnCheckDone(bool success);
  void EndCheck();
  // Fills the three drive lists; the window's drive follows the play-list page's entry. True
  // when that changed the drive or its root.
  bool FillDriveLists();
  // Space on the list: the selected rows' check boxes follow the current row's, turned over.
  void ToggleSelectedChecks();

  SdDiscovery& sd_;
  Hooks hooks_;
  char drive_ = 0;
  QString root_;
  int drivesFound_ = 0;
  int checkPercent_ = 0;
  bool checkStarted_ = false;
  QString checkFileSystem_;
  bool checkRepairs_ = false;
  bool filling_ = false;
  int redrawTimer_ = 0;
  DiskTools* checker_;

  QTabWidget* tabs_;
  QComboBox* playDrives_;
  QComboBox* formatDrives_;
  QComboBox* checkDrives_;
  QComboBox* categories_;
  QTreeWidget* list_;
  QCheckBox* correctErrors_;
  QCheckBox* scanDrive_;
  QProgressBar* checkProgress_;
  QListWidget* checkOutput_;
};

}  // namespace kv
