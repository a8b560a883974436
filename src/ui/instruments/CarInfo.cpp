#include "ui/instruments/CarInfo.h"

#include "common/Messages.h"
#include "common/TextTable.h"
#include "ui/controls/DialogStyle.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>
#include <QWindow>

namespace kv {
namespace {

constexpr QSize kWindowSize(480, 300);
constexpr int kTextObdTitle = 32;  // "OBD II" in the tool tips
constexpr int kTextClose = 5;      // buttons

}  // namespace

CCarInfo::CCarInfo(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("carInfo"));
  setWindowTitle(GetText(kTextTooltips, kTextObdTitle));
  setFixedSize(kWindowSize);
  setStyleSheet(DialogStyleSheet());

  auto* close = new QPushButton(GetText(kTextButtons, kTextClose), this);
  close->setObjectName(QStringLiteral("close"));
  close->adjustSize();
  close->move(width() - close->width() - 16, height() - close->height() - 14);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  StartTimer(TIMER_START_CHECK, 500);
}

CCarInfo::~CCarInfo() = default;

void CCarInfo::StartUpdates() {
  // A closed window is never shown again (the OBD II command makes a new one).
  if (!closed_) StartTimer(TIMER_VALUES, 1000);
}

void CCarInfo::StopUpdates() {
  StopTimer(TIMER_VALUES);
}

bool CCarInfo::TimerRunning(int id) const {
  return timers_.Running(id);
}

void CCarInfo::StartTimer(int id, int periodMs) {
  timers_.Start(id, periodMs);
}

void CCarInfo::StopTimer(int id) {
  timers_.Stop(id);
}

void CCarInfo::StopAllTimers() {
  timers_.StopAll();
}

void CCarInfo::StartCheck() {
  StopTimer(TIMER_START_CHECK);
  if (obdPresent && obdPresent()) {
    StartTimer(TIMER_VALUES, 1000);
    StartTimer(TIMER_GAUGE_1, 333);
    StartTimer(TIMER_GAUGE_2, 1000);
    StartTimer(TIMER_GAUGE_3, 333);
    StartTimer(TIMER_GAUGE_4, 1000);
    return;
  }
  // Having no OBD data is the normal case; only the Korean texts ever said so.
  if (GetLanguage() == kKorean) ShowMessage(kMsgNoObdInformation, QStringLiteral(" "));
}

void CCarInfo::timerEvent(QTimerEvent* event) {
  const int id = timers_.IdOf(event);
  if (id == 0) return;
  if (id == TIMER_START_CHECK) {
    StartCheck();
    return;
  }
  // The value and gauge ticks redraw what the OBD data says; without data there is nothing new.
  if (obdPresent && obdPresent()) update();
}

void CCarInfo::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    StopAllTimers();
    Q_EMIT Closed();
  }
  event->accept();
}

// The window has no caption: it is moved by dragging anywhere on it.
void CCarInfo::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CCarInfo::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton))
    move(event->globalPosition().toPoint() - dragOffset_);
  else
    QWidget::mouseMoveEvent(event);
}

void CCarInfo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void CCarInfo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0x15, 0x17, 0x1a));
  p.setPen(QColor(0x3a, 0x3e, 0x45));
  p.setBrush(QColor(0x25, 0x28, 0x2d));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  QFont title = p.font();
  title.setBold(true);
  if (title.pointSizeF() > 0) title.setPointSizeF(title.pointSizeF() * 1.2);
  p.setFont(title);
  p.setPen(QColor(0xe6, 0xe8, 0xeb));
  p.drawText(QRect(18, 12, width() - 36, 28), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
  p.setPen(QColor(0xe8, 0x91, 0x3a));
  p.drawLine(18, 44, width() - 18, 44);
}

}  // namespace kv
