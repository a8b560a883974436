#include "ui/map/MapDlg.h"

#include "common/Messages.h"
#include "map/MapPages.h"
#include "recording/RecordingInfo.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/Skin.h"
#include "ui/map/MapPicture.h"
#include "ui/map/WebBrowser20.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace kv {
namespace {

constexpr QSize kWindowSize(550, 620);
constexpr QRect kBrowserShown(5, 5, 535, 520);
constexpr QRect kBrowserHidden(5, 5, 1, 1);

}  // namespace

QPoint MapWindowPlacement(const QRect& mainFrame, const QSize& windowSize, const QRect& screen) {
  const int top = std::clamp(mainFrame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - windowSize.height()));
  const bool fitsHeight = windowSize.height() <= screen.height();
  if (fitsHeight && mainFrame.right() + 1 + windowSize.width() <= screen.right() + 1)
    return {mainFrame.right() + 1, top};
  if (fitsHeight && mainFrame.left() - windowSize.width() >= screen.left())
    return {mainFrame.left() - windowSize.width(), top};
  return screen.center() - QPoint(windowSize.width() / 2, windowSize.height() / 2);
}

CMapDlg::CMapDlg(const RecordingInfo& info, QWidget* parent) : QWidget(parent, Qt::Window), info_(info) {
  setFixedSize(kWindowSize);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWindowSize.width() / 2, kWindowSize.height() / 2));

  browser_ = new CWebBrowser20(this);
  browser_->setGeometry(kBrowserShown);
  browser_->SetPageConfigScript(MapPageConfigScript(ReadService(QLatin1String(service::kTileUrl))));
  connect(browser_, &CWebBrowser20::DocumentComplete, this, &CMapDlg::OnDocumentComplete);
  connect(browser_, &CWebBrowser20::PageEvent, this, [this](const QString& event) {
    if (event == QLatin1String("tiles-failed"))
      SetTilesFailed(true);
    else if (event == QLatin1String("tiles-loaded"))
      SetTilesFailed(false);
  });

  const auto button = [this](int id, const QRect& r) {
    auto* b = new QPushButton(this);
    b->setGeometry(r);
    b->setObjectName(QString::number(id));
    return b;
  };
  refresh_ = button(1153, QRect(QPoint(130, 535), QPoint(220, 565)));
  capture_ = button(1185, QRect(QPoint(225, 535), QPoint(315, 565)));
  print_ = button(1013, QRect(QPoint(320, 535), QPoint(410, 565)));
  connect(refresh_, &QPushButton::clicked, this, &CMapDlg::ClearOverlay);
  connect(capture_, &QPushButton::clicked, this, &CMapDlg::CaptureMap);
  connect(print_, &QPushButton::clicked, this, &CMapDlg::PrintMap);

  ApplyLanguage();
  LoadMapPage();
}

CMapDlg::~CMapDlg() = default;

QPushButton* CMapDlg::Button(int id) const {
  switch (id) {
    case 1153:
      return refresh_;
    case 1185:
      return capture_;
    case 1013:
      return print_;
    default:
      return nullptr;
  }
}

void CMapDlg::ApplyLanguage() {
  languageApplied_ = GetLanguage();
  setWindowTitle(GetText(kTextMap, 0));
  refresh_->setText(TextEntry(200, GetLanguage()));
  capture_->setText(TextEntry(192, GetLanguage()));
  print_->setText(TextEntry(175, GetLanguage()));
  // The row keeps its place under the map, each button as wide as its text needs.
  constexpr int kGap = 5;
  int total = -kGap;
  for (QPushButton* b : {refresh_, capture_, print_}) total += std::max(90, b->sizeHint().width()) + kGap;
  int x = std::max(5, 270 - total / 2);
  for (QPushButton* b : {refresh_, capture_, print_}) {
    const int w = std::max(90, b->sizeHint().width());
    b->setGeometry(x, 535, w, 30);
    x += w + kGap;
  }
}

void CMapDlg::LoadMapPage() {
  tilesFailed_ = false;  // the new page reports its own
  ApplyBrowserArea();
  page_.DetachDocument();
  browser_->Navigate(MapPageUrl(MapPageKind::Map, GetLanguage()));
}

void CMapDlg::OnDocumentComplete() {
  const bool ok = page_.AttachDocument(browser_->Document());
  if (!ok) ShowMessage(kMsgFailFetchPage);
  // A page loaded anew (reopened, another language, back on line) starts blank: what was sent
  // since the last clearing is sent again, so the marker and the driven line are where they were.
  if (ok)
    for (const auto& [function, args] : sent_) page_.CallScript(function, args);
  Q_EMIT PageAttached(ok);
}

bool CMapDlg::ShowCurrentPosition() {
  const std::optional<QStringList> args = PositionCallArgs(info_.currentLatitude, info_.currentLongitude);
  if (!args) return false;
  // What the page answers does not matter: the tick counts as sent.
  const QString function = PositionFunction(markRoute);
  page_.CallScript(function, *args);
  // Only the last lone point matters for a redraw; the points of a line all do.
  if (function == QLatin1String("on_set_point") && !sent_.empty() && sent_.back().first == function)
    sent_.pop_back();
  if (sent_.size() >= kMaxKeptPositions) sent_.pop_front();
  sent_.emplace_back(function, *args);
  return true;
}

void CMapDlg::ClearOverlay() {
  sent_.clear();
  page_.CallScript(QStringLiteral("clear_overlay"), QString());
}

void CMapDlg::ShowBrowser(bool hidden) {
  offline_ = hidden;
  ApplyBrowserArea();
}

void CMapDlg::SetTilesFailed(bool failed) {
  tilesFailed_ = failed;
  ApplyBrowserArea();
}

// Without a connection, or while the map's pictures cannot be fetched, the offline picture stands
// in for a map that would be an empty grey area.
void CMapDlg::ApplyBrowserArea() {
  const bool hidden = offline_ || tilesFailed_;
  if (hidden == browserHidden_ && browser_->geometry() == (hidden ? kBrowserHidden : kBrowserShown)) return;
  browserHidden_ = hidden;
  browser_->setGeometry(hidden ? kBrowserHidden : kBrowserShown);
  update();
}

void CMapDlg::DrawOfflinePicture() {
  update(QRect(kBrowserShown));
}

void CMapDlg::paintEvent(QPaintEvent*) {
  if (!browserHidden_) return;
  QPainter p(this);
  p.drawPixmap(kBrowserShown, Skin::Current().MapOffline(GetLanguage()));
}

QImage CMapDlg::MapPicture() {
  return grab(kBrowserShown).toImage();
}

void CMapDlg::CaptureMap() {
  CaptureMapPicture(MapPicture());
}

void CMapDlg::PrintMap() {
  PrintMapPicture(MapPicture());
}

void CMapDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A language changed while the window was hidden applies when it shows again.
  if (languageApplied_ != GetLanguage()) {
    ApplyLanguage();
    LoadMapPage();
  }
}

void CMapDlg::keyPressEvent(QKeyEvent* event) {
  // As in the viewer's other windows, Escape closes it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CMapDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  Q_EMIT Closed();
}

}  // namespace kv
