/*
 * Runs the program information dialog, which shows the viewer version and the firmware version on
 * the card. From it the user can download a viewer or firmware update on a worker thread. Prepare
 * refreshes the shown state. The two update buttons pass the MayStart checks, then Start launches
 * a std::thread that runs the update with the cancel_ flag and a progress callback. Progress and
 * the outcome come back to the GUI thread through queued calls. Finished hands the outcome to
 * Conclude unless the user is being asked whether to stop. The run_ counter drops finishes that
 * belong to a run already concluded. Closing while busy asks first, and stopping sets cancel_ and
 * joins the worker.
 */
#include "ui/update/ProgramInfo.h"

#include "common/Internet.h"
#include "common/Messages.h"
#include "platform/DataRoot.h"
#include "platform/DriveTable.h"
#include "platform/Prompts.h"
#include "sdcard/SdDiscovery.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/DialogStyle.h"
#include "ui/controls/PlainLabel.h"
#include "update/UpdateRules.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {
namespace {

// Entries of the program-information texts.
constexpr int kCaption = 0, kViewerVersionLabel = 1, kFirmwareVersionLabel = 2, kLegal = 3, kUpdate = 4,
              kHomepage = 5, kViewerGroup = 6, kFirmwareGroup = 7, kDriveLabel = 8, kNoFirmwareVersion = 9,
              kDownloadedFirmware = 10, kDownloadedViewer = 11;
// Indices into the common button texts.
constexpr int kSearch = 4, kClose = 5;  // common buttons
// Entries of the update window's own texts.
constexpr int kNoUpdateServer = 0, kNoShopPage = 1, kStopDownload = 2, kUpdateRefused = 3, kRefusalNoKey = 4,
              kRefusalUnsigned = 5, kRefusalBadSignature = 6, kRefusalMismatch = 7, kRefusalTooLarge = 8;

// Maps each refusal to its text. Any value not listed, including a bad signature, gets the
// bad-signature text.
QString RefusalText(UpdateRefusal why) {
  switch (why) {
    case UpdateRefusal::NoKey:
      return GetText(kTextUpdate, kRefusalNoKey);
    case UpdateRefusal::Unsigned:
      return GetText(kTextUpdate, kRefusalUnsigned);
    case UpdateRefusal::Mismatch:
      return GetText(kTextUpdate, kRefusalMismatch);
    case UpdateRefusal::TooLarge:
      return GetText(kTextUpdate, kRefusalTooLarge);
    default:
      return GetText(kTextUpdate, kRefusalBadSignature);
  }
}

// The shop page when the setting holds a web address; only such an address is handed to the desktop.
QUrl ShopUrl() {
  // Only a valid http or https address is returned; anything else gives an empty QUrl. Prepare
  // uses that empty result to disable the homepage button, and OnHomepage then does nothing.
  const QUrl url(ReadService(QLatin1String(service::kShopUrl)).trimmed(), QUrl::StrictMode);
  if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
    return url;
  return {};
}

// Not auto-default, so only Close, which is set as default, answers Enter.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

// The bar counts percent from 0 to 100 and stays hidden until the first progress report shows it.
QProgressBar* Progress(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->hide();
  return bar;
}

}  // namespace

CProgramInfo::CProgramInfo(SdDiscovery& sd, std::function<void(const QString&)> runNewViewer, QWidget* parent)
    : QDialog(parent), sd_(sd), runNewViewer_(std::move(runNewViewer)), server_(UpdateServerFromSettings()) {
  setStyleSheet(DialogStyleSheet());
  setModal(true);
  setWindowTitle(GetText(kTextProgramInfo, kCaption));

  auto* viewer = new QGroupBox(GetText(kTextProgramInfo, kViewerGroup), this);
  viewerVersion_ = PlainLabel(viewer);
  viewerVersion_->setObjectName(QStringLiteral("viewerVersion"));
  viewerProgress_ = Progress("viewerProgress", viewer);
  auto* viewerUpdate = Button(GetText(kTextProgramInfo, kUpdate), "viewerUpdate", viewer);
  auto* viewerGrid = new QGridLayout(viewer);
  viewerGrid->addWidget(PlainLabel(GetText(kTextProgramInfo, kViewerVersionLabel), viewer), 0, 0);
  viewerGrid->addWidget(viewerVersion_, 0, 1);
  viewerGrid->addWidget(viewerUpdate, 0, 2);
  viewerGrid->addWidget(viewerProgress_, 1, 0, 1, 3);
  viewerGrid->setColumnStretch(1, 1);

  auto* firmware = new QGroupBox(GetText(kTextProgramInfo, kFirmwareGroup), this);
  firmwareVersion_ = PlainLabel(firmware);
  firmwareVersion_->setObjectName(QStringLiteral("firmwareVersion"));
  drives_ = new QComboBox(firmware);
  drives_->setObjectName(QStringLiteral("drives"));
  drives_->setMinimumWidth(120);
  firmwareProgress_ = Progress("firmwareProgress", firmware);
  auto* firmwareUpdate = Button(GetText(kTextProgramInfo, kUpdate), "firmwareUpdate", firmware);
  search_ = Button(GetText(kTextButtons, kSearch), "search", firmware);
  search_->hide();  // kept for the drive list's refill; the list follows the volumes by itself
  auto* firmwareGrid = new QGridLayout(firmware);
  firmwareGrid->addWidget(PlainLabel(GetText(kTextProgramInfo, kFirmwareVersionLabel), firmware), 0, 0);
  firmwareGrid->addWidget(firmwareVersion_, 0, 1);
  firmwareGrid->addWidget(firmwareUpdate, 0, 2);
  firmwareGrid->addWidget(PlainLabel(GetText(kTextProgramInfo, kDriveLabel), firmware), 1, 0);
  firmwareGrid->addWidget(drives_, 1, 1, Qt::AlignLeft);
  firmwareGrid->addWidget(search_, 1, 2);
  firmwareGrid->addWidget(firmwareProgress_, 2, 0, 1, 3);
  firmwareGrid->setColumnStretch(1, 1);

  auto* legal = PlainLabel(GetText(kTextProgramInfo, kLegal), this);
  legal->setWordWrap(true);
  // Kept as a member so Prepare can enable or disable it by the shop setting.
  auto* homepage = homepage_ = Button(GetText(kTextProgramInfo, kHomepage), "homepage", this);
  auto* close = Button(GetText(kTextButtons, kClose), "close", this);
  close->setDefault(true);

  connect(viewerUpdate, &QPushButton::clicked, this, &CProgramInfo::OnViewerUpdate);
  connect(firmwareUpdate, &QPushButton::clicked, this, &CProgramInfo::OnFirmwareUpdate);
  connect(search_, &QPushButton::clicked, this, &CProgramInfo::OnSearch);
  connect(homepage, &QPushButton::clicked, this, &CProgramInfo::OnHomepage);
  connect(close, &QPushButton::clicked, this, &CProgramInfo::OnClose);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(homepage);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(10);
  layout->addWidget(viewer);
  layout->addWidget(firmware);
  layout->addWidget(legal);
  layout->addLayout(buttons);
  setMinimumWidth(440);
}

CProgramInfo::~CProgramInfo() {
  // Program exit while a download runs: it is told to stop and ends within a moment.
  cancel_ = true;
  JoinWorker();
}

// Does nothing when no thread was started or it has already been joined. Otherwise it blocks until
// the worker returns.
void CProgramInfo::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

// Rereads everything that can change between showings. Connectivity is checked only here, so
// MayStart judges by the state at the last Prepare. Only a result of exactly 1 counts as online.
void CProgramInfo::Prepare() {
  viewerProgress_->hide();
  viewerProgress_->setValue(0);
  firmwareProgress_->hide();
  firmwareProgress_->setValue(0);
  viewerVersion_->setText(ViewerVersion());
  RefillDrives();
  cardVersion_ = ReadCardFirmwareVersion(sd_.sdDrive);
  firmwareVersion_->setText(CardVersionText());
  server_ = UpdateServerFromSettings();
  online_ = IsInternetConnected() == 1;
  const bool shop = !ShopUrl().isEmpty();
  homepage_->setEnabled(shop);
  homepage_->setToolTip(shop ? QString() : GetText(kTextUpdate, kNoShopPage));
}

// The checks run in a fixed order: no server configured, then offline, then a download already
// running. Each one shows its own message and stops at the first failure.
bool CProgramInfo::MayStart() {
  if (server_.host.isEmpty()) {
    // Not a network fault: there is no server to ask.
    ShowPlainMessage(GetText(kTextUpdate, kNoUpdateServer));
    return false;
  }
  if (!online_) {
    ShowMessage(kMsgNoInternet);
    return false;
  }
  if (downloadBusy_) {
    ShowMessage(kMsgDownloading);
    return false;
  }
  return true;
}

// A version that is empty or only whitespace shows the no-version text instead.
QString CProgramInfo::CardVersionText() const {
  const QString text = cardVersion_.trimmed();
  return text.isEmpty() ? GetText(kTextProgramInfo, kNoFirmwareVersion) : text;
}

// FillDriveList gives the names and the index to select. The list is cleared first so refills do
// not pile up entries.
void CProgramInfo::RefillDrives() {
  const auto [names, selected] = sd_.FillDriveList();
  drives_->clear();
  drives_->addItems(names);
  drives_->setCurrentIndex(selected);
}

void CProgramInfo::OnSearch() {
  if (downloadBusy_) {
    ShowMessage(kMsgDownloading);
    return;
  }
  RefillDrives();
}

void CProgramInfo::OnFirmwareUpdate() {
  if (!MayStart()) return;
  // sd_.sdDrive only has to be set. The card actually updated is the one currently chosen in the
  // list (see Start).
  if (sd_.sdDrive == 0 || drives_->currentIndex() < 0) {
    ShowMessage(kMsgConnectSd);
    return;
  }
  Start(true);
}

void CProgramInfo::OnViewerUpdate() {
  if (!MayStart()) return;
  Start(false);
}

// The previous worker is joined before worker_ is reassigned, because assigning to a joinable
// std::thread calls std::terminate.
void CProgramInfo::Start(bool firmware) {
  JoinWorker();
  downloadBusy_ = true;
  firmwareRun_ = firmware;
  finishPending_ = false;
  cancel_ = false;
  QProgressBar* bar = firmware ? firmwareProgress_ : viewerProgress_;
  const int language = GetLanguage();
  const FtpServer server = server_;
  const QString key = ReadService(QLatin1String(service::kUpdatePublicKey));
  // Called on the worker thread. It posts the bar update as a queued call so the widget is touched
  // only on the GUI thread.
  const auto progress = [this, bar](int percent) {
    QMetaObject::invokeMethod(
        this,
        [bar, percent] {
          bar->show();
          bar->setValue(percent);
        },
        Qt::QueuedConnection);
  };
  // Each run gets a new number. Finished ignores any call whose number no longer matches run_.
  const int run = ++run_;
  const auto finish = [this, run](UpdateOutcome outcome) {
    outcome_ = std::move(outcome);
    QMetaObject::invokeMethod(
        this, [this, run] { Finished(run); }, Qt::QueuedConnection);
  };
  if (firmware) {
    // The drive letter is the first character of the selected entry, or 0 when the list is empty.
    // For example, an entry starting with "E" gives 'E'.
    const char letter = drives_->currentText().isEmpty() ? 0 : drives_->currentText().at(0).toLatin1();
    const QString cardFolder = DriveRoot(letter);
    const QString cardVersion = ReadCardFirmwareVersion(letter);
    // The folder, version, key and server are read on the GUI thread before the thread starts, so
    // the worker never reads the widgets.
    worker_ = std::thread([=, this] {
      finish(RunFirmwareUpdate(server, language, cardFolder, cardVersion, key, cancel_, progress));
    });
  } else {
    const QString folder = UpdateFolder();
    worker_ = std::thread([=, this] {
      finish(RunViewerUpdate(server, language, folder, ViewerVersion(), key, cancel_, progress));
    });
  }
}

// For example, if run 3 posts its finish after Conclude has already raised run_ to 4, the call is
// dropped.
void CProgramInfo::Finished(int run) {
  if (run != run_) return;
  // The user is being asked whether to stop it: the answer comes first.
  if (askingToStop_) {
    finishPending_ = true;
    return;
  }
  Conclude();
}

// run_ is raised first so any queued Finished for this run is discarded. outcome_ is copied only
// after the join, once the worker has stopped writing it.
void CProgramInfo::Conclude() {
  ++run_;
  JoinWorker();
  downloadBusy_ = false;
  finishPending_ = false;
  const UpdateOutcome outcome = outcome_;
  QProgressBar* bar = firmwareRun_ ? firmwareProgress_ : viewerProgress_;
  const auto detail = [&](int label) {
    return QStringLiteral("★ %1 %2").arg(GetText(kTextProgramInfo, label), outcome.version);
  };
  switch (outcome.end) {
    case UpdateEnd::Cancelled:
      break;
    case UpdateEnd::CannotConnect:
      ShowMessage(kMsgNoInternet);
      break;
    case UpdateEnd::VersionIsCurrent:
      ShowMessage(kMsgVersionIsNewest);
      break;
    case UpdateEnd::Failed:
      ShowMessage(kMsgDownloadFailed);
      break;
    case UpdateEnd::Refused:
      ShowPlainMessage(GetText(kTextUpdate, kUpdateRefused) + QStringLiteral("\n\n") +
                       RefusalText(outcome.refusal));
      break;
    case UpdateEnd::Done:
      if (firmwareRun_) {
        ShowMessage(kMsgFirmwareDownloaded, detail(kDownloadedFirmware));
        break;
      }
      // The bar is filled before the question so it reads complete while the user decides.
      bar->setValue(100);
      if (ShowMessage(kMsgViewerDownloaded, detail(kDownloadedViewer), true) == 1) {
        // A moment later, so this window is gone before the main window closes.
        const QString program = outcome.programPath;
        QTimer::singleShot(300, this, [this, program] {
          done(QDialog::Accepted);
          if (runNewViewer_) runNewViewer_(program);
        });
      }
      break;
  }
  // Every outcome, including a cancel, ends with the bar reset and hidden and DownloadFinished
  // emitted.
  bar->setValue(0);
  bar->hide();
  Q_EMIT DownloadFinished();
}

void CProgramInfo::OnHomepage() {
  if (const QUrl url = ShopUrl(); !url.isEmpty()) QDesktopServices::openUrl(url);
}

void CProgramInfo::OnClose() {
  if (downloadBusy_) {
    // A download is never thrown away unasked: the user chooses to wait or to stop it.
    if (askingToStop_) return;
    askingToStop_ = true;
    const bool stop = ShowMessage(kMsgDownloading, GetText(kTextUpdate, kStopDownload), true) == 1;
    askingToStop_ = false;
    // The download is not cancelled if it already ended while the question was open
    // (finishPending_), or if it was concluded in the meantime (downloadBusy_ is false).
    if (stop && downloadBusy_ && !finishPending_) {
      // Cancelled rather than waited for; its temporary files go with it.
      cancel_ = true;
      // The wait cursor covers the blocking join until the worker notices cancel_ and returns.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      JoinWorker();
      QApplication::restoreOverrideCursor();
    }
    // A download that ended meanwhile (even one that was just told to stop) says how it ended.
    if (stop || finishPending_) Conclude();
    if (!stop) return;
    // Closed once the question's own events are done with.
    QTimer::singleShot(0, this, [this] { QDialog::reject(); });
    return;
  }
  QDialog::reject();
}

// Escape and the window's close button both arrive here, so they follow the same download rules as
// the Close button.
void CProgramInfo::reject() {
  OnClose();
}

}  // namespace kv
