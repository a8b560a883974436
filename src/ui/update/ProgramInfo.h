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
class CProgramInfo : public QDialog {
  Q_OBJECT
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
  // The worker's report of run `run`; its outcome is in outcome_ once the worker is joined.
  void Finished(int run);
  // Ends the download that ran: joins its worker and tells the user how it ended.
  void Conclude();
  // Whether an "Update" may start; says why not.
  bool MayStart();
  void JoinWorker();

  SdDiscovery& sd_;
  std::function<void(const QString&)> runNewViewer_;
  FtpServer server_;
  bool online_ = false;
  bool downloadBusy_ = false;
  bool firmwareRun_ = false;    // what the running (or last) download fetches
  bool askingToStop_ = false;   // the question on closing is open
  bool finishPending_ = false;  // the download ended while that question was open
  int run_ = 0;  // raised by each start and each conclusion: a late report of an older run is dropped
  std::atomic<bool> cancel_{false};
  std::thread worker_;
  UpdateOutcome outcome_;  // written by the worker, read after it was joined
  QString cardVersion_;

  QLabel* viewerVersion_ = nullptr;
  QLabel* firmwareVersion_ = nullptr;
  QComboBox* drives_ = nullptr;
  QProgressBar* viewerProgress_ = nullptr;
  QProgressBar* firmwareProgress_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* homepage_ = nullptr;
};

}  // namespace kv
