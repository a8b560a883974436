/*
 * Reads a driving log on a worker thread, lists its trips and replays the chosen trip on a map
 * page. A marker steps along the recorded positions while the trip's figures and the traced
 * point's date, time, coordinates and looked-up address show beside the map. Controls are kept in
 * maps keyed by numeric id or text entry, and the language and layout code look them up there
 * again. Three timers drive the flow: a delayed first page load, a short delay before a chosen
 * trip's ends and line are drawn, and the trace tick. A read generation counter drops results of
 * reads that were stopped or replaced, and closing resets all state and only hides the window.
 */
#include "ui/map/Router.h"

#include "platform/DataRoot.h"
#include "ui/export/TrackExport.h"

#include "common/Messages.h"
#include "common/TextTable.h"
#include "map/MapPages.h"
#include "platform/DriveTable.h"
#include "platform/Prompts.h"
#include "sdcard/SdDiscovery.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/DialogStyle.h"
#include "ui/controls/PlainLabel.h"
#include "ui/map/MapPicture.h"
#include "ui/map/WebBrowser20.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimerEvent>
#include <QTreeWidget>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kv {
namespace {

// The side panel starts at 612, right of the browser area's edge at 12 + 588 = 600, and is 323 px
// wide.
constexpr QSize kWindowSize(947, 730);
constexpr QRect kBrowserArea(12, 44, 588, 642);
constexpr int kPanelX = 612;
constexpr int kPanelWidth = 323;

QString Entry(int n) {
  return TextEntry(n, GetLanguage());
}

// Result rows: caption entry, value control, unit control (0: none).
struct ResultRow {
  int caption;
  int value;
  int unit;
};
// The value and unit numbers are control ids: they become object names and keys of texts_.
constexpr ResultRow kTripRows[] = {
    {155, 1169, 1170}, {156, 1189, 0}, {157, 1190, 0}, {158, 1191, 1175}, {159, 1192, 1176},
};
constexpr ResultRow kPointRows[] = {
    {162, 1193, 0}, {163, 1194, 0}, {164, 1195, 0}, {165, 1196, 0}, {166, 1197, 0}, {0, 1198, 0},
};

}  // namespace

// The controls must exist before ResetState, which shows and hides the toggle buttons and sets the
// speed box, and before ApplyLanguage, which writes their texts. The map page is not loaded here
// but 1500 ms later by TIMER_LOAD_PAGE.
CRouter::CRouter(SdDiscovery& sd, QWidget* parent) : QWidget(parent, Qt::Window), sd_(sd) {
  setFixedSize(kWindowSize);
  setStyleSheet(DialogStyleSheet());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWindowSize.width() / 2, kWindowSize.height() / 2));

  browser_ = new CWebBrowser20(this);
  browser_->setGeometry(kBrowserArea);
  browser_->SetPageConfigScript(MapPageConfigScript(ReadService(QLatin1String(service::kTileUrl))));
  connect(browser_, &CWebBrowser20::DocumentComplete, this, &CRouter::OnDocumentComplete);

  geocoder_ = new ReverseGeocoder(this);
  // Each answer replaces both address lines and shows them at once. ResetTrace cancels requests
  // still pending.
  connect(geocoder_, &ReverseGeocoder::AddressFound, this, [this](double, double, const AddressLines& a) {
    address1_ = a.line1;
    address2_ = a.line2;
    ShowTraceTexts();
  });
  connect(geocoder_, &ReverseGeocoder::FirstLookUp, this, &CRouter::ShowLookUpNotice);

  CreateControls();
  ResetState();
  ApplyLanguage();
  timers_.Start(TIMER_LOAD_PAGE, 1500);
}

CRouter::~CRouter() {
  // The worker posts to this window, so it ends before the window does.
  StopReading();
}

void CRouter::CreateControls() {
  // Each button is registered in buttons_ under its id. With Qt::TabFocus a click does not take
  // keyboard focus, so it stays on the trip list.
  const auto button = [this](int id, const QRect& r, auto&& handler) {
    auto* b = new QPushButton(this);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::TabFocus);
    b->setObjectName(QString::number(id));
    connect(b, &QPushButton::clicked, this, handler);
    buttons_[id] = b;
    return b;
  };
  // A caption entry other than 0 lets ApplyLanguage find the label again and set its text in the
  // current language.
  const auto label = [this](const QRect& r, int captionEntry = 0) {
    auto* l = PlainLabel(this);
    l->setGeometry(r);
    if (captionEntry) captions_[captionEntry] = l;
    return l;
  };
  // Value labels can be selected with the mouse so their text can be copied. operator[] in the
  // other methods relies on every id used there being registered here.
  const auto value = [this](int id, const QRect& r) {
    auto* l = PlainLabel(this);
    l->setGeometry(r);
    l->setObjectName(QString::number(id));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts_[id] = l;
    return l;
  };

  caption_ = PlainLabel(this);
  caption_->setObjectName(QStringLiteral("caption"));
  caption_->setGeometry(12, 8, 588, 30);
  caption_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  QFont captionFont = caption_->font();
  captionFont.setBold(true);
  captionFont.setPointSizeF(captionFont.pointSizeF() * 1.2);
  caption_->setFont(captionFont);
  caption_->setStyleSheet(QStringLiteral("color: rgb(230, 230, 230);"));

  button(1009, QRect(kPanelX, 44, 100, 28), [this] { OpenDrivingLog(); });
  label(QRect(kPanelX, 80, 110, 22), 167);
  value(1044, QRect(kPanelX + 112, 80, kPanelWidth - 112, 22));
  label(QRect(kPanelX, 102, 110, 22), 168);
  value(1187, QRect(kPanelX + 112, 102, kPanelWidth - 112, 22));

  trips_ = new QTreeWidget(this);
  trips_->setGeometry(kPanelX, 130, kPanelWidth, 150);
  trips_->setColumnCount(3);
  trips_->setRootIsDecorated(false);
  trips_->setUniformRowHeights(true);
  trips_->header()->setStretchLastSection(true);
  trips_->setColumnWidth(0, 60);
  trips_->setColumnWidth(1, 100);
  // A trip's track as a file for map programs.
  trips_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(trips_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Clicking below the last row gives no item, hence row -1, and no menu opens.
    const int row = trips_->indexOfTopLevelItem(trips_->itemAt(at));
    if (row < 0) return;
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Export track (GPX, KML, CSV)..."));
    // exec returns null when the menu is dismissed, so nothing is exported.
    if (menu.exec(trips_->viewport()->mapToGlobal(at)) == save) ExportTripTrack(row);
  });
  // The current row is the trip, however it became current (a click, the arrows, Home, End).
  connect(trips_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    const int row = trips_->indexOfTopLevelItem(item);
    // A row equal to the trip already chosen is ignored here. Clicking that row is handled by
    // itemClicked, which starts the trip over.
    if (row < 0 || row == selectedTrip_) return;
    // The release of this press reports a click on the row just chosen: not a second choice.
    rowChosenByPress_ = QGuiApplication::mouseButtons() != Qt::NoButton;
    SelectTrip(row);
  });
  // A click on the trip already chosen, or Enter, starts it over.
  connect(trips_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // std::exchange reads and clears the flag in one step, so only the one click that followed the
    // press is swallowed.
    if (std::exchange(rowChosenByPress_, false)) return;
    SelectTrip(trips_->indexOfTopLevelItem(item));
  });
  // Activation, by Enter for example, restarts the chosen trip like a second click.
  connect(trips_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { SelectTrip(trips_->indexOfTopLevelItem(item)); });

  // Rows are 22 px high at a 23 px pitch. Traced from y = 288: the trip header is at 288, trip
  // rows run from 312 to 404, the point header is at 435, and the six point rows end at 597, above
  // the play row at 620.
  int y = 288;
  label(QRect(kPanelX, y, kPanelWidth, 22), 160)->setStyleSheet(QStringLiteral("font-weight: bold;"));
  y += 24;
  for (const ResultRow& r : kTripRows) {
    label(QRect(kPanelX, y, 130, 22), r.caption);
    value(r.value, QRect(kPanelX + 132, y, 110, 22))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (r.unit) value(r.unit, QRect(kPanelX + 250, y, 70, 22));
    y += 23;
  }
  y += 8;
  label(QRect(kPanelX, y, kPanelWidth, 22), 161)->setStyleSheet(QStringLiteral("font-weight: bold;"));
  y += 24;
  for (const ResultRow& r : kPointRows) {
    if (r.caption) label(QRect(kPanelX, y, 90, 22), r.caption);
    value(r.value, QRect(kPanelX + 92, y, kPanelWidth - 92, 22));
    y += 23;
  }

  // Play and Pause share one place and only one of them shows at a time. The marker pair (1006 and
  // 1007) and the time pair (1172 and 1177) work the same way.
  button(1004, QRect(kPanelX, 620, 100, 28), [this] { Play(); });
  button(1005, QRect(kPanelX, 620, 100, 28), [this] { Pause(); })->hide();
  speed_ = new QComboBox(this);
  speed_->setGeometry(kPanelX + 106, 620, 80, 28);
  // Index 1 matches what ResetState selects again on close.
  for (const TraceSpeed& s : kTraceSpeeds) speed_->addItem(QString::fromUtf16(s.text));
  speed_->setCurrentIndex(1);
  // The box shows " X 1" from the start, but its values apply only once the user picks one.
  connect(speed_, &QComboBox::activated, this, &CRouter::SetSpeed);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setGeometry(kPanelX + 192, 623, kPanelWidth - 192, 22);
  slider_->setRange(0, 100);
  slider_->setObjectName(QStringLiteral("1183"));
  // sliderMoved fires only while the handle is dragged.
  connect(slider_, &QSlider::sliderMoved, this, &CRouter::OnSliderMoved);
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
    // Clicks on the groove and keys move the slider after this signal.
    if (action != QAbstractSlider::SliderMove) OnSliderMoved(slider_->sliderPosition());
  });

  button(1006, QRect(kPanelX, 654, 159, 28), [this] { SetMarkerHidden(true); });
  button(1007, QRect(kPanelX, 654, 159, 28), [this] { SetMarkerHidden(false); })->hide();
  button(1172, QRect(kPanelX + 164, 654, 159, 28), [this] { SetTimeShown(true); });
  button(1177, QRect(kPanelX + 164, 654, 159, 28), [this] { SetTimeShown(false); })->hide();

  // Below the map: said once, when the first position goes out for its address.
  notice_ = PlainLabel(this);
  notice_->setObjectName(QStringLiteral("lookUpNotice"));
  // The notice is exactly as wide as the map above it.
  notice_->setGeometry(12, 692, kBrowserArea.width(), 24);
  notice_->setStyleSheet(QStringLiteral("color: #c8ccd2;"));
  notice_->hide();

  button(1017, QRect(kPanelX, 690, 104, 28), [this] { CaptureWindow(); });
  button(1013, QRect(kPanelX + 109, 690, 104, 28), [this] { PrintWindow(); });
  button(1012, QRect(kPanelX + 218, 690, 105, 28), [this] { CloseWindow(); });
}

// find is used so an unknown id gives null without adding an entry, unlike the operator[] calls
// elsewhere.
QLabel* CRouter::Text(int id) const {
  const auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : it->second;
}

QPushButton* CRouter::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

// The language applied is recorded so showEvent can tell a later change. The layout and the trip
// figures are redone because their widths and texts depend on the language.
void CRouter::ApplyLanguage() {
  languageApplied_ = GetLanguage();
  setWindowTitle(Entry(149));
  for (auto& [entry, l] : captions_) l->setText(Entry(entry));
  trips_->setHeaderLabels({Entry(141), Entry(146), Entry(147)});
  buttons_[1009]->setText(Entry(174));
  buttons_[1004]->setText(Entry(151));
  buttons_[1005]->setText(Entry(153));
  buttons_[1006]->setText(Entry(206));
  buttons_[1007]->setText(Entry(205));
  buttons_[1172]->setText(Entry(203));
  buttons_[1177]->setText(Entry(204));
  buttons_[1017]->setText(Entry(154));
  buttons_[1013]->setText(Entry(175));
  buttons_[1012]->setText(Entry(173));
  caption_->setText(Entry(150));
  const std::array<QString, 3> units = UnitLabels(GetLanguage());
  texts_[1170]->setText(units[0]);
  texts_[1175]->setText(units[1]);
  texts_[1176]->setText(units[2]);
  LayOutButtons();
  UpdateTripInfo();
}

// The buttons take the width their texts need in the language shown (Korean and English texts
// differ), never less than their design width; the slider gives way on its row.
void CRouter::LayOutButtons() {
  // The widest size hint among the widgets sharing one place, never below the design width. Paired
  // buttons get the same width, so swapping them does not shift the row.
  const auto need = [](std::initializer_list<QWidget*> shared, int designWidth) {
    int w = designWidth;
    for (QWidget* b : shared) w = std::max(w, b->sizeHint().width());
    return w;
  };
  const auto place = [](std::initializer_list<QWidget*> shared, const QRect& r) {
    for (QWidget* b : shared) b->setGeometry(r);
  };
  constexpr int kGap = 5;
  place({buttons_[1009]}, QRect(kPanelX, 44, need({buttons_[1009]}, 100), 28));

  const int play = need({buttons_[1004], buttons_[1005]}, 100);
  place({buttons_[1004], buttons_[1005]}, QRect(kPanelX, 620, play, 28));
  const int speed = need({speed_}, 80);
  speed_->setGeometry(kPanelX + play + 6, 620, speed, 28);
  const int sliderX = kPanelX + play + 6 + speed + 6;
  // The slider takes the rest of the row, at least 40 px. With play at 100 and speed at 80:
  // sliderX = 612 + 100 + 6 + 80 + 6 = 804, and the width is 612 + 323 − 804 = 131.
  slider_->setGeometry(sliderX, 623, std::max(kPanelX + kPanelWidth - sliderX, 40), 22);

  // Two pairs on one row and three buttons on the last: each row shares the panel's width in
  // proportion to what its buttons need when they do not fit at their design widths.
  const auto row = [&](std::vector<std::pair<std::vector<QWidget*>, int>> slots, int y) {
    std::vector<int> widths;
    // One gap between each two slots. At design widths: 5 + 159 + 159 = 323 for the pairs, and 104
    // + 104 + 105 + 10 = 323 for the last row.
    int total = kGap * static_cast<int>(slots.size() - 1);
    for (auto& [shared, design] : slots) {
      int w = design;
      for (QWidget* b : shared) w = std::max(w, b->sizeHint().width());
      widths.push_back(w);
      total += w;
    }
    // Room left over goes to the last button so the row still ends at the panel's edge.
    widths.back() += std::max(kPanelWidth - total, 0);
    int x = kPanelX;
    for (size_t i = 0; i < slots.size(); ++i) {
      for (QWidget* b : slots[i].first) b->setGeometry(x, y, widths[i], 28);
      x += widths[i] + kGap;
    }
  };
  row({{{buttons_[1006], buttons_[1007]}, 159}, {{buttons_[1172], buttons_[1177]}, 159}}, 654);
  row({{{buttons_[1017]}, 104}, {{buttons_[1013]}, 104}, {{buttons_[1012]}, 105}}, 690);
}

// Stopping the load timer keeps a load started from showEvent from being repeated by the pending
// first load. The page is detached until OnDocumentComplete attaches the new document.
void CRouter::LoadMapPage() {
  timers_.Stop(TIMER_LOAD_PAGE);
  page_.DetachDocument();
  browser_->Navigate(MapPageUrl(MapPageKind::Route, GetLanguage()));
}

void CRouter::OnDocumentComplete() {
  const bool ok = page_.AttachDocument(browser_->Document());
  if (!ok) ShowMessage(kMsgFailFetchPage);
  // A new page (another language, or a reload) starts blank: the chosen trip is drawn on it again.
  if (ok) RedrawTrip();
  Q_EMIT PageAttached(ok);
}

// The chosen trip's ends, its line and the tracing marker where it stands, on a page that has
// none of them; the texts beside the map stay as they are.
void CRouter::RedrawTrip() {
  // During a read, or while ShowEndPoints is pending, that path draws the trip, so drawing here
  // would be done twice.
  if (reading_ || timers_.Running(TIMER_END_POINTS)) return;  // the trip is about to be drawn anyway
  if (selectedTrip_ < 0 || selectedTrip_ >= static_cast<int>(log_.trips.size())) return;
  const TripSummary& trip = log_.trips[static_cast<size_t>(selectedTrip_)];
  const int count = static_cast<int>(log_.records.size());
  const auto fieldsAt = [&](int i) {
    return TraceFields(0, log_.records[static_cast<size_t>(i)], timeShown_, markerHidden_);
  };
  if (trip.first >= 0 && trip.first < count)
    page_.CallScript(QStringLiteral("start_route"), fieldsAt(trip.first));
  // The end point is the record before trip.last, but never before the first. For example, first
  // 10 and last 50 give 49; first 10 and last 10 give 10.
  const int end = std::max(trip.first, trip.last - 1);
  if (end >= 0 && end < count) page_.CallScript(QStringLiteral("end_route"), fieldsAt(end));
  ShowRoute();
  // The marker goes back to the last middle point traced. Start and end points are not kept in
  // lastTraced_.
  if (!lastTraced_.isEmpty()) page_.CallScript(QStringLiteral("on_set_route2"), lastTraced_);
}

void CRouter::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The card may have changed since the window was last open.
  user_ = ReadCardUser(sd_.sdDrive);
  texts_[1044]->setText(user_.driver);
  texts_[1187]->setText(user_.carNumber);
  // A language changed while the window was hidden applies when it shows again.
  if (languageApplied_ != GetLanguage()) {
    ApplyLanguage();
    LoadMapPage();
  }
}

// ---- opening a log ----

void CRouter::OpenDrivingLog() {
  // The dialog may run its own event loop, so the flag keeps a second dialog from opening
  // meanwhile. A read in progress blocks a new one too.
  if (fileDialogOpen_ || reading_) return;
  QString folder;
  // The card's Setup folder is offered only on the first open after the window was reset; later
  // dialogs get an empty initial folder.
  if (!folderOffered_) {
    folderOffered_ = true;
    // A drive number of 0 means no card was found; one search with a wait box is tried before
    // asking for the card.
    if (sd_.sdDrive == 0) sd_.SearchWithWaitBox();
    if (sd_.sdDrive == 0)
      ShowMessage(kMsgConnectSd);
    else
      folder = DriveRoot(sd_.sdDrive) + QStringLiteral("/Setup");
  }
  FileDialogRequest request;
  // Language 0 gets the Korean title.
  request.title = GetLanguage() == 0 ? QStringLiteral("dat 파일 열기") : QStringLiteral("open dat file");
  request.initialFolder = folder;
  request.filter = QStringLiteral("DAT Files (*.dat)");
  fileDialogOpen_ = true;
  const QStringList files = CurrentPrompts().OpenFiles(request);
  fileDialogOpen_ = false;
  if (files.isEmpty()) return;
  // Only the first file chosen is opened.
  OpenLogFile(files.first());
}

void CRouter::OpenLogFile(const QString& path) {
  // Any earlier reader is stopped and joined before a new one starts, so at most one worker runs.
  StopReading();
  ResetTrace();
  SetReading(true);
  const int generation = readGeneration_;
  reader_ = std::jthread([this, path, generation](std::stop_token stop) {
    // Worker thread: nothing of the window is touched here but the queued call.
    auto log = std::make_shared<DrivingLog>();
    const bool read = ReadDrivingLog(path, *log, stop);
    // A stopped read posts nothing, whatever ReadDrivingLog returned.
    if (stop.stop_requested()) return;
    QMetaObject::invokeMethod(
        this, [this, generation, read, log] { OnLogRead(generation, read, *log); }, Qt::QueuedConnection);
  });
}

void CRouter::StopReading() {
  // Raising the generation makes any OnLogRead already queued for the old read return at its
  // check.
  ++readGeneration_;  // a result already on its way is dropped
  if (reader_.joinable()) {
    // The stop token passed to the worker lets ReadDrivingLog end early, and join then waits for
    // it.
    reader_.request_stop();
    reader_.join();
  }
  SetReading(false);
}

void CRouter::SetReading(bool reading) {
  reading_ = reading;
  // Only this window waits; the rest of the viewer goes on. What would start another read or act
  // on the trips about to be replaced waits too.
  if (reading)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
  for (QWidget* w :
       std::initializer_list<QWidget*>{buttons_[1009], buttons_[1004], buttons_[1005], slider_, trips_})
    w->setEnabled(!reading);
}

void CRouter::OnLogRead(int generation, bool read, DrivingLog& log) {
  if (generation != readGeneration_) return;  // given up by CLOSE or another open
  // The worker has nothing left to do after posting, so this join does not block for long.
  if (reader_.joinable()) reader_.join();     // posting this was its last step
  SetReading(false);
  if (!read) {
    // The records are gone, so the rows that pointed into them go too.
    log_ = {};
    selectedTrip_ = -1;
    FillTripList();
    UpdateTripInfo();
    ShowMessage(kMsgNotDrivingLog);
    Q_EMIT LogOpened(false);
    return;
  }
  log_ = std::move(log);
  FillTripList();
  if (log_.trips.empty()) {
    selectedTrip_ = -1;
    UpdateTripInfo();  // no figures of the earlier log's trip stay beside an empty list
    Q_EMIT LogOpened(true);
    return;
  }
  {
    // Blocking signals keeps the first row's selection from running SelectTrip, and so ResetTrace;
    // the choice is made directly below.
    const QSignalBlocker quiet(trips_);
    trips_->setCurrentItem(trips_->topLevelItem(0));
  }
  trips_->setFocus();
  selectedTrip_ = 0;
  page_.CallScript(QStringLiteral("clear_overlay"), QString());
  // The trip's ends and line are drawn by ShowEndPoints on a timer tick 10 ms later, not here.
  timers_.Start(TIMER_END_POINTS, 10);
  UpdateTripInfo();
  Q_EMIT LogOpened(true);
}

void CRouter::FillTripList() {
  // Filling is not a choice of the user's.
  const QSignalBlocker quiet(trips_);
  trips_->clear();
  for (const TripSummary& t : log_.trips)
    trips_->addTopLevelItem(new QTreeWidgetItem(QStringList{t.number, t.date, t.range}));
}

void CRouter::SelectTrip(int row) {
  // Rows of -1 from an empty list or a row past the trips are ignored, and so is every choice
  // during a read.
  if (reading_ || row < 0 || row >= static_cast<int>(log_.trips.size())) return;
  ResetTrace();
  selectedTrip_ = row;
  page_.CallScript(QStringLiteral("clear_overlay"), QString());
  timers_.Start(TIMER_END_POINTS, 10);
  UpdateTripInfo();
}

// ---- the trip on the map ----

const DrivingLogRecord* CRouter::CurrentRecord() const {
  // Gives null while the cursor is before any record or past the loaded records.
  if (cursor_.current < 0 || cursor_.current >= static_cast<int>(log_.records.size())) return nullptr;
  return &log_.records[static_cast<size_t>(cursor_.current)];
}

void CRouter::ShowEndPoints() {
  timers_.Stop(TIMER_END_POINTS);
  if (selectedTrip_ < 0 || selectedTrip_ >= static_cast<int>(log_.trips.size())) return;
  const TripSummary& trip = log_.trips[static_cast<size_t>(selectedTrip_)];
  cursor_.first = trip.first;
  cursor_.last = trip.last;
  // The cursor is pointed at the first record for the start marker, then at the end record,
  // because AddTracePoint reads its record from cursor_.current.
  cursor_.current = trip.first;
  AddTracePoint(PointKind::Start);
  update();
  cursor_.current = std::max(trip.first, trip.last - 1);
  AddTracePoint(PointKind::End);
  ShowRoute();
  // It is left at 0; Play moves it to the trip's first record while no step has been done.
  cursor_.current = 0;
}

void CRouter::ShowRoute() {
  if (selectedTrip_ < 0 || selectedTrip_ >= static_cast<int>(log_.trips.size())) return;
  // The whole line of the trip goes in one call. The reply may come after the window is gone, so
  // the QPointer is checked before showing the error.
  const QStringList args = RoutePointArgs(log_.records, log_.trips[static_cast<size_t>(selectedTrip_)]);
  page_.CallScript(QStringLiteral("show_route"), args,
                   [self = QPointer<CRouter>(this)](bool ok, const QVariant&) {
                     if (self && !ok) ShowMessage(kMsgScriptError);
                   });
}

void CRouter::AddTracePoint(PointKind kind) {
  const DrivingLogRecord* r = CurrentRecord();
  if (!r) return;
  date_ = QString::asprintf("%04d.%02d.%02d", r->year, r->month, r->day);
  time_ = QString::asprintf("%02d:%02d:%02d", r->hour, r->minute, r->second);
  const QStringList fields = TraceFields(cursor_.stepsDone, *r, timeShown_, markerHidden_);
  if (kind == PointKind::End) {
    page_.CallScript(QStringLiteral("end_route"), fields);
    return;
  }
  // Only start and middle points reach this part; the end point returns above without an address
  // look-up.
  page_.CallScript(kind == PointKind::Start ? QStringLiteral("start_route") : QStringLiteral("on_set_route2"),
                   fields);
  // Only middle points are kept, so RedrawTrip can put the marker back.
  if (kind == PointKind::Middle) lastTraced_ = fields;
  // fields: steps, longitude, latitude, …
  longitude_ = fields.value(1);
  latitude_ = fields.value(2);
  // The address of the record's own position, not of the rounded text shown.
  const TracePosition at = RecordPosition(*r);
  geocoder_->Request(at.latitude, at.longitude);
  ShowTraceTexts();
}

// ---- tracing ----

void CRouter::Play() {
  if (reading_ || selectedTrip_ < 0) return;
  buttons_[1005]->show();
  buttons_[1004]->hide();
  if (!tracing_) {
    tracing_ = true;
    // stepsDone of 0 means a fresh trace or one that ran to its end, so tracing starts from the
    // trip's first record; otherwise it resumes where it stopped. A second Play while tracing
    // stops the timer.
    if (cursor_.stepsDone == 0) cursor_.current = cursor_.first;
    timers_.Start(TIMER_TRACE, intervalMs_);
  } else {
    tracing_ = false;
    timers_.Stop(TIMER_TRACE);
  }
}

void CRouter::Pause() {
  timers_.Stop(TIMER_TRACE);
  buttons_[1004]->show();
  buttons_[1005]->hide();
  tracing_ = false;
}

void CRouter::TraceTick() {
  // At the trip's last record one final step draws it. Then tracing pauses and stepsDone and the
  // slider go back to 0, so the next Play starts over.
  if (cursor_.current >= cursor_.last) {
    timers_.Stop(TIMER_TRACE);
    TraceStep(true);
    Pause();
    cursor_.stepsDone = 0;
    slider_->setValue(0);
    return;
  }
  TraceStep(true);
}

void CRouter::TraceStep(bool withInfo) {
  if (cursor_.current < 0) return;
  AddTracePoint(PointKind::Middle);
  if (withInfo) {
    // The slider's 0 to 100 range takes the cursor's progress as a percentage.
    slider_->setValue(cursor_.Progress());
    UpdateTripInfo();
  }
  // The cursor advances after drawing, so each tick draws the record it was left on.
  cursor_.Advance();
}

void CRouter::SetSpeed(int item) {
  if (item < 0 || item >= static_cast<int>(kTraceSpeeds.size())) return;
  cursor_.step = kTraceSpeeds[static_cast<size_t>(item)].step;
  intervalMs_ = kTraceSpeeds[static_cast<size_t>(item)].intervalMs;
  // A trace that runs takes the new pace at once.
  if (timers_.Running(TIMER_TRACE)) timers_.Start(TIMER_TRACE, intervalMs_);
}

void CRouter::OnSliderMoved(int pos) {
  if (reading_ || selectedTrip_ < 0) return;
  // A position the cursor cannot seek to stops the trace timer and draws nothing.
  if (!cursor_.SeekPercent(pos)) {
    timers_.Stop(TIMER_TRACE);
    return;
  }
  if (tracing_) Pause();
  // Without info the slider is not set back from the cursor while the user is moving it, and the
  // trip figures stay as they are.
  TraceStep(false);
}

// Clears everything shown of the point traced and cancels pending address look-ups. The overlay is
// cleared, and Pause puts the Play button back.
void CRouter::ResetTrace() {
  tracing_ = false;
  cursor_.stepsDone = 0;
  slider_->setValue(0);
  date_.clear();
  time_.clear();
  latitude_.clear();
  longitude_.clear();
  address1_.clear();
  address2_.clear();
  lastTraced_.clear();
  geocoder_->Cancel();
  ShowTraceTexts();
  timers_.Stop(TIMER_TRACE);
  page_.CallScript(QStringLiteral("clear_overlay"), QString());
  Pause();
}

void CRouter::timerEvent(QTimerEvent* event) {
  // Ids that are none of the three timers are ignored.
  switch (timers_.IdOf(event)) {
    case TIMER_END_POINTS:
      ShowEndPoints();
      break;
    case TIMER_TRACE:
      TraceTick();
      break;
    case TIMER_LOAD_PAGE:
      LoadMapPage();
      break;
    default:
      break;
  }
}

// ---- toggles ----

void CRouter::SetMarkerHidden(bool hidden) {
  // The setting applies only to points sent from now on, through TraceFields.
  markerHidden_ = hidden;
  ShowMessage(hidden ? kMsgMarkerHidden : kMsgMarkerShown);
  buttons_[1006]->setVisible(!hidden);
  buttons_[1007]->setVisible(hidden);
}

void CRouter::SetTimeShown(bool shown) {
  timeShown_ = shown;
  if (cursor_.current >= 0)
    page_.CallScript(shown ? QStringLiteral("OpenInfo") : QStringLiteral("CloseInfo"), QString());
  ShowMessage(shown ? kMsgDrivingTimeShown : kMsgDrivingTimeHidden);
  buttons_[1172]->setVisible(!shown);
  buttons_[1177]->setVisible(shown);
}

// ---- texts ----

void CRouter::UpdateTripInfo() {
  if (selectedTrip_ < 0 || selectedTrip_ >= static_cast<int>(log_.trips.size())) {
    // Units are left alone, since they depend only on the language.
    for (const int id : {1169, 1189, 1190, 1191, 1192}) texts_[id]->clear();
    ShowTraceTexts();
    return;
  }
  const TripTexts t = FormatTripTexts(log_.trips[static_cast<size_t>(selectedTrip_)], GetLanguage());
  texts_[1169]->setText(t.distance);
  texts_[1189]->setText(t.drivingTime);
  texts_[1190]->setText(t.stoppedTime);
  texts_[1191]->setText(t.averageSpeed);
  texts_[1192]->setText(t.maximumSpeed);
  ShowTraceTexts();
}

void CRouter::ShowTraceTexts() {
  texts_[1193]->setText(date_);
  texts_[1194]->setText(time_);
  texts_[1195]->setText(latitude_);
  texts_[1196]->setText(longitude_);
  texts_[1197]->setText(address1_);
  texts_[1198]->setText(address2_);
}

void CRouter::ShowLookUpNotice(const QString& host) {
  // Language 0 gets the Korean notice.
  const bool korean = GetLanguage() == 0;
  notice_->setText(korean ? QStringLiteral("주소 조회: 추적하는 위치가 %1 (으)로 전송됩니다.").arg(host)
                          : QStringLiteral("Address look-up: traced positions are sent to %1.").arg(host));
  notice_->setToolTip(korean
                          ? QStringLiteral("Env_Setup.txt 의 [SERVICES] 에서 NOMINATIM_URL=off 로 두면 "
                                           "주소를 조회하지 않습니다.")
                          : QStringLiteral("NOMINATIM_URL=off in section [SERVICES] of Env_Setup.txt turns "
                                           "address look-ups off."));
  notice_->show();
}

// ---- capture, print, close ----

QImage CRouter::Picture() {
  // The whole window is grabbed, panel and texts included.
  return grab(rect()).toImage();
}

void CRouter::CaptureWindow() {
  CaptureMapPicture(Picture());
}

void CRouter::PrintWindow() {
  PrintMapPicture(Picture());
}

void CRouter::ResetState() {
  log_ = {};
  selectedTrip_ = -1;
  cursor_ = TraceCursor{};
  // The pace goes back to 100 ms while the speed box goes back to index 1.
  intervalMs_ = 100;
  tracing_ = false;
  markerHidden_ = timeShown_ = false;
  folderOffered_ = false;
  buttons_[1006]->show();
  buttons_[1007]->hide();
  buttons_[1172]->show();
  buttons_[1177]->hide();
  speed_->setCurrentIndex(1);
}

void CRouter::CloseWindow() {
  // The read is stopped first so no log arrives after the reset below.
  StopReading();
  ResetTrace();
  // The three unit labels keep their text, which depends only on the language.
  for (auto& [id, l] : texts_)
    if (id != 1170 && id != 1175 && id != 1176) l->clear();
  trips_->clear();
  ResetState();
  hide();
  Q_EMIT Closed();
}

void CRouter::keyPressEvent(QKeyEvent* event) {
  // As in the viewer's other windows, Escape closes it (here that is CLOSE).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CRouter::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps Qt from closing the window; CloseWindow resets it and hides it
  // instead.
  event->ignore();
  CloseWindow();
}

void CRouter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(54, 57, 63));
  // A darker frame 2 px wide around the browser area.
  p.fillRect(kBrowserArea.adjusted(-2, -2, 2, 2), QColor(30, 32, 36));
}

QString CRouter::ExportTripTrack(int row) {
  if (row < 0 || row >= static_cast<int>(log_.trips.size())) return {};
  const TripSummary& trip = log_.trips[static_cast<size_t>(row)];
  const TrackSegment track = TripTrack(log_, trip);
  // The trip's date names both the track and the GPX file under EXPORT.
  const QString name = QStringLiteral("Trip %1").arg(trip.date);
  return SaveTrackFile({track}, name, DataPath(QStringLiteral("EXPORT/trip_%1.gpx").arg(trip.date)));
}

}  // namespace kv
