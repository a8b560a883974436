#include "ui/map/MapDlg.h"

#include "common/Messages.h"
#include "common/TextTable.h"
#include "map/MapPages.h"
#include "recording/RecordingInfo.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/Skin.h"
#include "ui/map/MapPicture.h"
#include "ui/map/WebBrowser20.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace kv {
namespace {

constexpr QSize kWindowSize(550, 620);
constexpr QRect kBrowserShown(5, 5, 535, 520);
constexpr QRect kBrowserHidden(5, 5, 1, 1);

}  // namespace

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
}

void CMapDlg::LoadMapPage() {
  browser_->setGeometry(kBrowserShown);
  browserHidden_ = false;
  page_.DetachDocument();
  browser_->Navigate(MapPageUrl(MapPageKind::Map, GetLanguage()));
}

void CMapDlg::OnDocumentComplete() {
  const bool ok = page_.AttachDocument(browser_->Document());
  if (!ok) ShowMessage(kMsgFailFetchPage);
  Q_EMIT PageAttached(ok);
}

bool CMapDlg::ShowCurrentPosition() {
  const std::optional<QStringList> args = PositionCallArgs(info_.currentLatitude, info_.currentLongitude);
  if (!args) return false;
  // What the page answers does not matter: the tick counts as sent.
  page_.CallScript(PositionFunction(markRoute), *args);
  return true;
}

void CMapDlg::ClearOverlay() {
  page_.CallScript(QStringLiteral("clear_overlay"), QString());
}

void CMapDlg::ShowBrowser(bool hidden) {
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

void CMapDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  Q_EMIT Closed();
}

}  // namespace kv
