#include "app/TarvikDlg.h"

#include "recording/DashboardGeometry.h"

#include "app/Capture.h"
#include "app/EventNavigator.h"
#include "app/ExportActions.h"
#include "app/KeyMap.h"
#include "app/TarvikApp.h"
#include "app/VideoArea.h"
#include "app/VideoLayout.h"
#include "common/FileNameTable.h"
#include "common/Folders.h"
#include "common/Messages.h"
#include "common/TextTable.h"
#include "crypto/Decryption.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "platform/VolumeWatcher.h"
#include "player/PlayerBase.h"
#include "sdcard/CardPassword.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/BitmapSlider.h"
#include "ui/controls/KeyList.h"
#include "ui/controls/PlainLabel.h"
#include "ui/controls/Skin.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinLayout.h"
#include "ui/instruments/CarInfo.h"
#include "ui/instruments/Dashboard.h"
#include "ui/instruments/EventDlg.h"
#include "ui/instruments/GraphDlg.h"
#include "ui/map/MapDlg.h"
#include "ui/map/Router.h"
#include "ui/sdcard/DetailSearch.h"
#include "ui/sdcard/SDDownLoad.h"
#include "ui/sdcard/UserSetup.h"
#include "ui/settings/EnvSet.h"
#include "ui/update/ProgramInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace kv {
namespace {

constexpr QSize kWindowSize(947, 750);
constexpr QRect kFrontArea = area::kFrontVideo;
constexpr QRect kRearArea = area::kRearVideo;
constexpr QRect kGraphPlot = area::kGraphPlot;  // x 73–398, y 525–620: clicks here seek
constexpr QRect kGraphArea = area::kGraphArea;  // x 35–410, y 520–628: a double-click opens the graph window

// Buttons with the entry of their tool tip in the tool-tip texts.
struct ButtonTip {
  int id;
  int tip;  // −1: no tool tip
};
constexpr ButtonTip kButtons[] = {
    {button::kStop, 0},        {button::kPlay, 1},      {button::kPause, 2},         {button::kClose, 3},
    {button::kOpen, 4},        {button::kPrint, 5},     {button::kInfo, 6},          {button::kSetup, 7},
    {button::kPassword, 8},    {button::kCapture, 9},   {button::kDecryption, 10},   {button::kDeleteAll, 11},
    {button::kDeleteItem, 12}, {button::kMinimize, 13}, {button::kSpeedUp, 14},      {button::kSpeedDown, 15},
    {button::kEnv, 16},        {button::kSdDown, 17},   {button::kDetailSearch, 18}, {button::kVolumeUp, 19},
    {button::kVolumeDown, 20}, {button::kGravity, 25},  {button::kSpeed, 24},        {button::kVideo, 26},
    {button::kDrive, 27},      {button::kMap, 29},      {button::kEventLog, 31},     {button::kCarInfo, -1},
};
constexpr int kTransportButtons[] = {button::kStop, button::kPlay, button::kPause};

}  // namespace

QPoint MainWindowPlacement(const QRect& screen) {
  if (screen.height() >= kWindowSize.height()) return screen.topLeft();
  return QPoint(screen.x() + (screen.width() - kWindowSize.width()) / 2,
                screen.y() + screen.height() - kWindowSize.height());
}

CTarvikDlg::CTarvikDlg(std::unique_ptr<PlayerBase> front, std::unique_ptr<PlayerBase> rear, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      front_(std::move(front)),
      rear_(std::move(rear)),
      copies_(FrontWorkCopyPath(), RearWorkCopyPath()) {
  // Caption text, no caption bar, the fixed size, the rounded shape and the placement rule.
  setWindowTitle(QStringLiteral("Kestrivane"));
  setFixedSize(kWindowSize);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(5, 5, 937, 740), 10, 10);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) move(MainWindowPlacement(screen->geometry()));

  // Stale decoded data of an earlier run is gone before anything opens.
  EnsureDataFolders();
  copies_.ResetFiles();

  control_ = std::make_unique<PlaybackControl>(
      PlaybackControl::Parts{*front_, *rear_, list_, copies_, *this, info_, events_}, this);
  mapFollower_ = std::make_unique<MapFollower>(*control_, info_, *this);
  // The car-information window's updates follow the pair: from its start to its stop.
  connect(control_.get(), &PlaybackControl::PhaseChanged, this, [this](PlaybackPhase from, PlaybackPhase to) {
    if (!control_->Busy()) copyProgress_->hide();
    if (!carInfo_) return;
    if (to == PlaybackPhase::Idle)
      carInfo_->StopUpdates();
    else if (IsStartPhase(from) && !IsStartPhase(to))
      carInfo_->StartUpdates();
  });
  dash_ = new CDashboard(info_, events_, this);
  connect(dash_, &CDashboard::Changed, this, &CTarvikDlg::CopyDashLabels);
  // The settings (and with them the language) come before the controls that show texts.
  LoadSettings();
  CreateControls();
  exports_ = new ExportActions(
      {*this, *slider_, *control_, copies_, info_, [this] { return dash_->speedUnitKmh; }}, this);
  list_.ClearPlayList(PlayList::Clear::RowsAndFolderTable);
  SetToolTips();

  volumes_ = new VolumeWatcher(this);
  connect(volumes_, &VolumeWatcher::VolumeArrived, this, &CTarvikDlg::OnVolumeArrived);
  connect(volumes_, &VolumeWatcher::VolumeRemoved, this, &CTarvikDlg::OnVolumeRemoved);
  connect(&list_, &PlayList::PlayRequested, control_.get(), &PlaybackControl::OnPlayRequested);
  connect(&list_, &PlayList::AutoplayRequested, control_.get(), &PlaybackControl::RequestAutoplay);
  connect(&list_, &PlayList::LoadingStarted, control_.get(), &PlaybackControl::EndPlayThrough);
  qApp->installEventFilter(this);
}

CTarvikDlg::~CTarvikDlg() {
  qApp->removeEventFilter(this);
  if (!closed_) Exit();
  delete carInfo_;
  // Before the drive data and card state they read go with this window.
  delete router_;
  delete mapDlg_;
  delete programInfo_;  // a download still running is cancelled and waited for here
}

QLabel* CTarvikDlg::DashLabel(int id) const {
  const auto it = dashLabels_.find(id);
  return it == dashLabels_.end() ? nullptr : it->second;
}

DashboardInputs CTarvikDlg::Inputs() const {
  const PlayerBase& lead = control_->Leading();
  DashboardInputs in;
  in.hasMedia = lead.IsPlayingOrPaused();
  in.lengthMs = lead.GetLength();
  in.timeMs = lead.GetTime();
  in.frontPresent = control_->FrontPresent();
  in.rearPresent = control_->RearPresent();
  in.language = GetLanguage();
  return in;
}

void CTarvikDlg::CopyDashLabels() {
  for (auto& [id, l] : dashLabels_) {
    l->setText(dash_->LabelText(id));
    if (id == 1188) l->setVisible(dash_->LabelVisible(id));
  }
  update();
}

void CTarvikDlg::CreateControls() {
  const Skin& skin = Skin::Current();
  frontArea_ = new VideoArea(skin.ChannelNotice(Skin::Channel::Front, GetLanguage()), this);
  rearArea_ = new VideoArea(skin.ChannelNotice(Skin::Channel::Rear, GetLanguage()), this);
  // The areas' places and sizes (and the players' frame sizes) follow the video mode.
  layout_ =
      new VideoLayout(*frontArea_, *rearArea_, *front_, *rear_, *this, kFrontArea.united(kRearArea), this);
  layout_->SetMode(VideoModeFromSetting(ReadViewerSettingInt(QLatin1String(setting::kVideoMode))));
  connect(front_.get(), &PlayerBase::FrameReady, frontArea_, &VideoArea::ShowFrame);
  connect(rear_.get(), &PlayerBase::FrameReady, rearArea_, &VideoArea::ShowFrame);

  listView_ = new QTreeView(this);
  listView_->setGeometry(area::kPlayList);
  // A smaller face, so a date fits its column.
  QFont listFont = listView_->font();
  listFont.setPointSizeF(listFont.pointSizeF() * 0.85);
  listView_->setFont(listFont);
  list_.AttachView(listView_);

  slider_ = new CBitmapSlider(1020, this);
  slider_->SetBitmapChannel(skin.SliderChannel(), skin.SliderActiveChannel(), false);
  slider_->SetBitmapThumb(skin.SliderThumb(), skin.SliderActiveThumb(), true, 0xFF000000, QPoint(0, 0));
  slider_->DrawFocusRect(false, false);
  slider_->SetRange(0, 10000, true);
  slider_->move(area::kSeekBar.topLeft());
  connect(slider_, &CBitmapSlider::SliderMoving, this,
          [this](int, int pos) { control_->OnSliderMoving(pos); });
  connect(slider_, &CBitmapSlider::SliderMoved, this, [this](int, int pos) { control_->OnSliderMoved(pos); });
  eventNav_ = new EventNavigator(*control_, list_, events_, *slider_, this);

  // Time texts (1186, 1187): white on light grey; the dashboard texts (1188–1194) on dark grey.
  const auto label = [this](const QRect& r, const QString& colour, const QString& background) {
    auto* l = PlainLabel(this);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(colour, background));
    return l;
  };
  elapsedLabel_ = label(Skin::LabelRect(1186), QStringLiteral("white"), QStringLiteral("rgb(180,180,180)"));
  totalLabel_ = label(Skin::LabelRect(1187), QStringLiteral("white"), QStringLiteral("rgb(180,180,180)"));
  for (int id = 1188; id <= 1194; ++id) {
    const DashLabelColours c = DashLabelColour(id);
    dashLabels_[id] = label(Skin::LabelRect(id), QColor(c.text).name(), QColor(c.background).name());
  }
  TimeTextsChanged();

  copyProgress_ = new QProgressBar(this);
  copyProgress_->setGeometry(kFrontArea.x() + 60, kFrontArea.bottom() - 40, kFrontArea.width() - 120, 18);
  copyProgress_->setRange(0, 1000);
  copyProgress_->hide();

  for (const ButtonTip& b : kButtons) {
    auto* button = new SkinButton(b.id, this);
    button->setGeometry(Skin::ButtonRect(b.id));
    connect(button, &QAbstractButton::clicked, this, [this, id = b.id] { Command(id); });
    buttons_[b.id] = button;
  }
  buttons_[button::kPause]->hide();  // PLAY and PAUSE share one place, and so do GRAVITY and SPEED
  buttons_[button::kGravity]->hide();
}

void CTarvikDlg::SetToolTips() {
  for (const ButtonTip& b : kButtons)
    if (b.tip >= 0) buttons_[b.id]->setToolTip(GetText(kTextTooltips, b.tip));
}

SkinButton* CTarvikDlg::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

void CTarvikDlg::LoadSettings() {
  const ViewerPreferences prefs = LoadViewerPreferences();
  SetLanguage(prefs.language);
  markRoute_ = prefs.markRoute;
  if (mapDlg_) mapDlg_->markRoute = markRoute_;
  if (const std::optional<int> interval = MapIntervalFor(prefs.routeInterval))
    mapFollower_->SetInterval(*interval);
  control_->SetVolumeLevel(prefs.volume);
  dash_->speedUnitKmh = prefs.speedUnit != 0;
  // Run again after the settings window saved: texts follow the language.
  list_.Retranslate();
  if (!buttons_.empty()) SetToolTips();
  update();
}

void CTarvikDlg::ApplySettings(bool languageChanged) {
  LoadSettings();
  if (languageChanged) {
    const Skin& skin = Skin::Current();
    frontArea_->SetAbsentNotice(skin.ChannelNotice(Skin::Channel::Front, GetLanguage()));
    rearArea_->SetAbsentNotice(skin.ChannelNotice(Skin::Channel::Rear, GetLanguage()));
    ReloadMapLanguage();
    Q_EMIT LanguageChanged();
  }
  update();
}

void CTarvikDlg::OpenSettings() {
  CEnvSet settings(
      control_->Volume(), [this](bool languageChanged) { ApplySettings(languageChanged); }, this);
  settings.exec();
}

void CTarvikDlg::OpenProgramInfo() {
  if (!programInfo_)
    programInfo_ = new CProgramInfo(
        sd_, [this](const QString& program) { RunNewViewer(program); }, this);
  programInfo_->Prepare();
  sd_.programInfoOpen = true;
  programInfo_->exec();
  sd_.programInfoOpen = false;
}

void CTarvikDlg::RunNewViewer(const QString& program) {
  if (closed_ || !Exit()) return;
  closed_ = true;
  CTarvikApp::StartAtExit(program);
  close();
}

void CTarvikDlg::OpenPaths(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths) {
    if (QFileInfo(path).isDir())
      FindFrontRecordings(QFileInfo(path).absoluteFilePath(), files);
    else
      files << QFileInfo(path).absoluteFilePath();
  }
  if (!files.isEmpty()) list_.LoadChosenFiles(files);
}

// ---- commands ----

void CTarvikDlg::Command(int id) {
  PlaybackControl& c = *control_;
  switch (id) {
    case button::kPlay:
      c.PlayCurrent();
      break;
    case button::kPause:
      c.Pause();
      break;
    case button::kStop:
      c.StopPlayback();
      break;
    case button::kSpeedUp:
      c.RateUp();
      break;
    case button::kSpeedDown:
      c.RateDown();
      break;
    case button::kVolumeUp:
      SetMuted(false);
      c.VolumeUp();
      break;
    case button::kVolumeDown:
      SetMuted(false);
      c.VolumeDown();
      break;
    case button::kVideo:
      layout_->NextMode();
      break;
    case button::kOpen:
      list_.Open(c.Busy());
      break;
    case button::kDeleteItem:
      list_.DeleteItem();
      break;
    case button::kDeleteAll:
      list_.DeleteAll();
      break;
    case button::kDecryption:
      Decryption();
      break;
    case button::kClose:
      Close();
      break;
    case button::kMinimize:
      showMinimized();
      break;
    case button::kCapture:
      Capture(c, *front_, *rear_).TakePictures();
      break;
    case button::kEnv:
      OpenSettings();
      break;
    case button::kPrint:
      Capture(c, *front_, *rear_).Print();
      break;
    case button::kGravity:
    case button::kSpeed:
      // One place for both: the pressed one hides and the other shows.
      id == button::kGravity ? dash_->OnGravityButton() : dash_->OnSpeedButton();
      buttons_[button::kGravity]->setVisible(dash_->graphMode == 0);
      buttons_[button::kSpeed]->setVisible(dash_->graphMode == 1);
      RefreshGraph();
      break;
    case button::kEventLog: {
      // The card search comes first, so a card inserted since start gives its event folder.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      sd_.SearchWithWaitBox();
      QApplication::restoreOverrideCursor();
      CEventDlg events(sd_.sdDrive, this, [this] { list_.ClearPlayList(PlayList::Clear::FolderTable); });
      events.exec();
      break;
    }
    case button::kMap:
      MapCommand();
      break;
    case button::kDrive:
      RouteCommand();
      break;
    case button::kCarInfo:
      // Each press makes a new window, with its own start check; the old one goes.
      if (carInfo_) {
        carInfo_->close();
        carInfo_->deleteLater();
      }
      carInfo_ = new CCarInfo(this);
      carInfo_->show();
      carInfo_->raise();
      break;
    case button::kPassword:
    case button::kSetup:
    case button::kSdDown:
    case button::kInfo:
    case button::kDetailSearch:
      SdCommand(id);
      break;
    default:
      break;  // VIDEO: no command here
  }
}

// The SD commands: search for the card, tell the user when there is none, then open the command's
// window.
void CTarvikDlg::SdCommand(int id) {
  // The program information window searches only while no card is known.
  if (id != button::kInfo || sd_.sdDrive == 0) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sd_.SearchWithWaitBox();
    QApplication::restoreOverrideCursor();
  }
  if (id == button::kInfo) {
    OpenProgramInfo();
    return;
  }
  // The detail search works with or without a card and says nothing about it.
  const bool card = id == button::kDetailSearch || sd_.RequireCard();
  switch (id) {
    case button::kSetup: {
      if (!card) return;
      sd_.driveChooserOpen = true;
      const bool chosen = sd_.ChooseDrive();
      sd_.driveChooserOpen = false;
      if (!chosen) return;
      CUserSetup setup(
          sd_.sdDrive, [this]() -> char { return sd_.ChooseDrive() ? sd_.sdDrive : 0; }, this);
      setup.exec();
      break;
    }
    case button::kSdDown: {
      if (!sdWindow_) {
        CSDDownLoad::Hooks hooks;
        hooks.recordingOpened = [this] { return control_->OpenedThisRun(); };
        hooks.fillPlayList = [this](const QStringList& paths) {
          list_.ClearPlayList(PlayList::Clear::Rows);
          for (const QString& path : paths) list_.AddPlayItem(path);
          if (list_.RowCount() > 0) control_->RequestAutoplay();
        };
        sdWindow_ = new CSDDownLoad(sd_, std::move(hooks), this);
      }
      sdWindow_->Open();
      break;
    }
    case button::kDetailSearch: {
      CDetailSearch::Hooks hooks;
      hooks.clearPlayList = [this] { list_.ClearPlayList(PlayList::Clear::Rows); };
      hooks.play = [this](const QStringList& paths) {
        for (const QString& path : paths) list_.AddPlayItem(path);
        control_->StopPlayback();
        control_->RequestAutoplay();
      };
      CDetailSearch search(sd_.sdDrive, std::move(hooks), this);
      search.exec();
      break;
    }
    case button::kPassword:
      RunSdPasswordWindow(sd_.sdDrive, [this]() -> char { return sd_.ChooseDrive() ? sd_.sdDrive : 0; });
      break;
    default:
      break;
  }
}

CMapDlg* CTarvikDlg::MapWindow() const {
  return mapDlg_;
}
CRouter* CTarvikDlg::RouteWindow() const {
  return router_;
}
bool CTarvikDlg::MapWindowOpen() const {
  return mapDlg_ && mapOpen_;
}

// MAP: the map window is made on first use (that starts the web engine) and shown again after.
void CTarvikDlg::MapCommand() {
  if (control_->Busy() || MapWindowOpen()) return;
  if (!mapDlg_) {
    mapDlg_ = new CMapDlg(info_, this);
    mapDlg_->markRoute = markRoute_;
    connect(mapDlg_, &CMapDlg::Closed, this, [this] {
      mapOpen_ = false;
      mapFollower_->MapClosed();
    });
    // Beside the main window where the screen has room, so its tool buttons stay in sight.
    if (const QScreen* where = screen())
      mapDlg_->move(
          MapWindowPlacement(frameGeometry(), mapDlg_->frameGeometry().size(), where->availableGeometry()));
  }
  mapOpen_ = true;
  mapDlg_->show();
  mapDlg_->raise();
}

// DRIVE: playback pauses while the route window is used; its CLOSE plays on.
void CTarvikDlg::RouteCommand() {
  if (control_->Playing()) control_->Pause();
  // As the other card commands: the search (which also notices a card pulled since), a word when
  // there is none, and the window opens in any case (a log can come from anywhere).
  QApplication::setOverrideCursor(Qt::WaitCursor);
  sd_.SearchWithWaitBox();
  QApplication::restoreOverrideCursor();
  sd_.RequireCard();
  routeOpen_ = true;
  if (!router_) {
    router_ = new CRouter(sd_, this);
    connect(router_, &CRouter::Closed, this, [this] {
      routeOpen_ = false;
      // PLAY with nothing loaded and no row chosen would only complain.
      if (control_->Loaded() || list_.GetSelectedItem() >= 0) control_->PlayCurrent();
    });
  }
  router_->show();
  router_->raise();
  router_->activateWindow();
}

void CTarvikDlg::ReloadMapLanguage() {
  if (MapWindowOpen()) {
    mapDlg_->ApplyLanguage();
    mapDlg_->LoadMapPage();
  }
  if (router_ && router_->isVisible()) {
    router_->ApplyLanguage();
    router_->LoadMapPage();
  }
}

bool CTarvikDlg::MapShown() const {
  return MapWindowOpen();
}
void CTarvikDlg::LoadMapPage() {
  if (MapWindowOpen()) mapDlg_->LoadMapPage();
}
void CTarvikDlg::ShowMapPosition() {
  if (MapWindowOpen()) mapDlg_->ShowCurrentPosition();
}
void CTarvikDlg::ShowMapOnline(bool online) {
  if (!MapWindowOpen()) return;
  mapDlg_->ShowBrowser(!online);
  if (!online) mapDlg_->DrawOfflinePicture();
}

void CTarvikDlg::SetMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  front_->SetMute(muted);
  update();  // the volume indicator shows 0 while the sound is off
}

void CTarvikDlg::ShowKeyList() {
  const int language = GetLanguage();
  std::vector<std::pair<QString, QString>> rows;
  for (const KeyListRow& row : KeyListRows(language)) rows.emplace_back(row.keys, row.action);
  CKeyList keys({GetKeyText(kKeyListTitle, language), GetKeyText(kKeyListKeyHeading, language),
                 GetKeyText(kKeyListActionHeading, language), GetKeyText(kKeyListClose, language)},
                rows, layout_->FullScreen() ? layout_->FullScreenWindow() : this);
  keys.exec();
}

void CTarvikDlg::RunKey(KeyAction action) {
  switch (action) {
    case KeyAction::PlayPause:
      Command(control_->Loaded() && control_->Playing() ? button::kPause : button::kPlay);
      break;
    case KeyAction::RateUp:
      Command(button::kSpeedUp);
      break;
    case KeyAction::RateDown:
      Command(button::kSpeedDown);
      break;
    case KeyAction::Mute:
      SetMuted(!muted_);
      break;
    case KeyAction::VolumeUp:
      Command(button::kVolumeUp);
      break;
    case KeyAction::VolumeDown:
      Command(button::kVolumeDown);
      break;
    case KeyAction::Open:
      Command(button::kOpen);
      break;
    case KeyAction::Help:
      ShowKeyList();
      break;
    case KeyAction::NextVideoMode:
      Command(button::kVideo);
      break;
    case KeyAction::FullScreen:
      layout_->ToggleFullScreen();
      break;
    case KeyAction::LeaveFullScreen:
      layout_->LeaveFullScreen();
      break;
    case KeyAction::NextEvent:
      eventNav_->Next();
      break;
    case KeyAction::PreviousEvent:
      eventNav_->Previous();
      break;
    case KeyAction::None:
      break;
  }
}

void CTarvikDlg::Decryption() {
  const bool playing = control_->Leading().GetState() == PlayerState::Playing;
  if (!DecryptionAllowed(control_->Busy(), playing, list_.RowCount(), list_.GetSelectedItem())) return;
  DecryptAndSave(list_.PathAt(list_.GetSelectedItem()));
}

bool CTarvikDlg::Exit() {
  mapFollower_->Stop();
  return control_->ExitSequence();
}

void CTarvikDlg::Close() {
  if (closed_ || !Exit()) return;
  closed_ = true;
  close();
}

void CTarvikDlg::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    if (!Exit()) {
      event->ignore();
      return;
    }
    closed_ = true;
  }
  event->accept();
}

// ---- volumes ----

void CTarvikDlg::OnVolumeArrived(char, const QString&) {
  VolumeChange(QString());
}

void CTarvikDlg::OnVolumeRemoved(char, const QString& root) {
  VolumeChange(root);
}

void CTarvikDlg::VolumeChange(const QString& removedRoot) {
  // The open SD window, program information window or drive chooser lists the drives again.
  sd_.OnVolumeChange([this] {
    if (sd_.sdWindowOpen && sdWindow_) sdWindow_->RefreshDriveLists();
    if (sd_.programInfoOpen && programInfo_)
      programInfo_->RefillDrives();
    else if (sd_.driveChooserOpen)
      CurrentPrompts().RefreshDriveChooser();
  });
  // A recording that lay on the removed card stops (or its open is cancelled), and the rows of
  // that card go, whatever was playing.
  if (removedRoot.isEmpty()) return;
  control_->CardRemoved(removedRoot);
  list_.RemoveRowsUnder(removedRoot);
}

// ---- the view ----

void CTarvikDlg::ShowPlayButton(bool play) {
  buttons_[button::kPlay]->setVisible(play);
  buttons_[button::kPause]->setVisible(!play);
}

void CTarvikDlg::SetTransportPlaying(bool playing) {
  for (const int id : kTransportButtons) buttons_[id]->SetPlaying(playing);
}

void CTarvikDlg::ShowVideoAreas(bool front, bool rear) {
  frontArea_->Clear();
  rearArea_->Clear();
  // A channel the recording lacks says so in its place.
  frontArea_->SetAbsent(!front);
  rearArea_->SetAbsent(!rear);
}

// While the user holds the thumb, the time display does not move it: the release seeks to where
// the user put it.
void CTarvikDlg::SetSliderPos(int pos) {
  if (!slider_->IsDragging()) slider_->SetPos(pos);
}

void CTarvikDlg::TimeTextsChanged() {
  dash_->UpdateTimeLabels(control_->ElapsedText(), control_->TotalText());
  elapsedLabel_->setText(dash_->LabelText(1186));
  totalLabel_->setText(dash_->LabelText(1187));
  if (eventNav_) eventNav_->Refresh();
}

void CTarvikDlg::ResetDashboard() {
  dash_->ClearDashboard();
  dash_->ClearTimeBar();
  CopyDashLabels();
  frontArea_->Clear();
  rearArea_->Clear();
  frontArea_->SetAbsent(false);
  rearArea_->SetAbsent(false);
  frontArea_->show();
  rearArea_->show();
  eventNav_->Refresh();
  update();
}

void CTarvikDlg::DrawDashboard() {
  // The first recording of the run starts on a clean map.
  if (!overlayCleared_ && control_->OpenedThisRun()) {
    overlayCleared_ = true;
    if (mapDlg_) mapDlg_->ClearOverlay();
  }
  copyProgress_->hide();
  dash_->ClearTimeBar();
  update();
}

void CTarvikDlg::UpdateInstruments(double seconds) {
  dash_->UpdateInstruments(seconds);
}

void CTarvikDlg::RefreshGraph() {
  dash_->RefreshGraph(Inputs());
}

void CTarvikDlg::ShowGraphColumnValues(int column) {
  dash_->ShowGraphColumnValues(column);
}
void CTarvikDlg::RateChanged(float) {
  update();
}
void CTarvikDlg::VolumeChanged(int) {
  update();
}

void CTarvikDlg::CopyProgress(qint64 done, qint64 total) {
  if (total <= 0 || done >= total) {
    copyProgress_->hide();
    return;
  }
  copyProgress_->setValue(static_cast<int>(done * 1000 / total));
  copyProgress_->show();
  copyProgress_->raise();
}

void CTarvikDlg::FocusPlayList() {
  listView_->setFocus();
}
void CTarvikDlg::Repaint() {
  update();
}

void CTarvikDlg::paintEvent(QPaintEvent*) {
  const Skin& skin = Skin::Current();
  QPainter painter(this);
  painter.drawPixmap(0, 0, skin.Background());
  dash_->DrawRateIndicator(painter, control_->Rate());
  dash_->DrawVolumeIndicator(painter, muted_ ? 0 : control_->Volume());
  dash_->Paint(painter, Inputs());
}

// ---- mouse and keys ----

void CTarvikDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  if (kGraphPlot.contains(pos)) {
    control_->GraphClickSeek(pos.x());
    return;
  }
  // Everywhere else the caption-less window is dragged.
  if (QWindow* w = windowHandle()) w->startSystemMove();
}

void CTarvikDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !kGraphArea.contains(event->position().toPoint())) return;
  CGraphDlg graph(info_, control_->Leading().GetLength(), dash_->graphMode, dash_->speedUnitKmh, this);
  graph.exec();
}

bool CTarvikDlg::eventFilter(QObject* watched, QEvent* event) {
  // Back to the main window: the open map and route windows come back with it.
  if (watched == this && event->type() == QEvent::WindowActivate) {
    const auto bringBack = [](QWidget* w) {
      if (w->isVisible() && !w->isMinimized()) return;
      w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
      w->show();
    };
    if (MapWindowOpen()) bringBack(mapDlg_);
    if (router_ && routeOpen_) bringBack(router_);
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys of this window and of the pictures while they fill the screen; other windows keep theirs.
  if (!widget || (widget->window() != this && widget->window() != layout_->FullScreenWindow()))
    return QWidget::eventFilter(watched, event);
  const auto& keyEvent = *static_cast<QKeyEvent*>(event);
  const int key = keyEvent.key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;  // never presses a button
  if (exports_->HandleKey(*static_cast<QKeyEvent*>(event))) return true;
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    control_->ArrowKey(key == Qt::Key_Left);
    return true;
  }
  const KeyAction action = ActionForKey(keyEvent);
  if (action == KeyAction::None || TakesText(widget)) return QWidget::eventFilter(watched, event);
  RunKey(action);
  return true;
}

}  // namespace kv
