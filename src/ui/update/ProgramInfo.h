#pragma once
#include "update/FtpClient.h"
#include "update/UpdateJobs.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class SdDiscovery;

// The program information window: the viewer's and the card's firmware versions, and the two
// updates from the update server, each downloaded on a worker thread of its own, one at a time.
// The main window keeps one and opens it again and again.
class CProgramInfo final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CProgramInfo)
 public:
  // `runNewViewer` is called with the downloaded program after the user agreed to start it.
  CProgramInfo(SdDiscovery& sd, std::function<void(const QString& program)> runNewViewer,
               QWidget* parent = nullptr);
  ~CProgramInfo() override;

  // What an opening does: texts, hidden progress bars, the drive list and the card's version, and
  // whether the update server can be reached at all.
  void Prepare();
  // The two "Update" buttons, "Homepage", "Close" and the hidden "Search".
  void OnFirmwareUpdate();
  void OnViewerUpdate();
  void OnHomepage();
  void OnClose();
  void OnSearch();
  // The drive list again (a volume came or went while the window is open).
  void RefillDrives();

  bool DownloadBusy() const { return downloadBusy_; }
  QString CardVersionText() const;

  // Test seams: the server and how long a silent one is waited for.
  void SetServer(const FtpServer& server) { server_ = server; }

 Q_SIGNALS:
  // A download ended and its message (if any) was shown.
  void DownloadFinished();

 public:
  void reject() override;

 private:
  void Start(bool firmware);
  void Finished(int run, bool firmware, const UpdateOutcome& outcome);
  void JoinWorker();

  SdDiscovery& sd_;
  std::function<void(const QString&)> runNewViewer_;
  FtpServer server_;
  bool connected_ = false;
  bool downloadBusy_ = false;
  int run_ = 0;  // raised by each start and each cancel: a late report of an older run is dropped
  std::atomic<bool> cancel_{false};
  std::thread worker_;
  QString cardVersion_;

  QLabel* viewerVersion_ = nullptr;
  QLabel* firmwareVersion_ = nullptr;
  QComboBox* drives_ = nullptr;
  QProgressBar* viewerProgress_ = nullptr;
  QProgressBar* firmwareProgress_ = nullptr;
  QPushButton* search_ = nullptr;
};

}  // namespace kv
