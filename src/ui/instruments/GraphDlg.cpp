/*
 * Shows a recording's gravity or speed graph in a frameless popup with rounded corners, which is
 * moved by dragging its body. The constructor paints the background and all three scale strips (g,
 * km/h, mph) once. Each paint lays down the background, picks the strip from the graph mode and
 * speed unit, and recomputes the traces from the recording and the length given at construction. A
 * left press hands the move to the window system, or, where that fails, the window follows the
 * mouse itself.
 */
#include "ui/instruments/GraphDlg.h"

#include "ui/controls/Skin.h"

#include "recording/DashboardGeometry.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWindow>

#include <utility>
#include <vector>

namespace kv {
namespace {

using namespace palette;

constexpr QRectF kShape(5, 5, 793, 248);  // (5,5)-(798,253), 20 x 20 corners
constexpr QPoint kScaleAt(20, 18);
constexpr QSize kScaleSize(51, 220);
// The plot is 220 px high, so it spans window y 18 to 237, the same as the scale strip beside it.
constexpr QRect kPlot(kGraphWindowLeft, 18, 798 - kGraphWindowLeft - 1, 220);  // x 71-797, y 18-237
constexpr QPoint kCloseAt(753, 13);

const QColor kAxisColours[3] = {QColor(0, 0, 255), QColor(0, 255, 0), QColor(128, 0, 255)};
const QColor kSpeedTrace(0, 0, 255);

// Window y of a G value and of a speed in km/h, as the traces draw them.
qreal GravityY(qreal g) {
  // Converts G to window y: 0 g lies at 126, +2 g at 44 and −2 g at 208, so positive G goes up.
  return 126 - 41 * g;
}
qreal SpeedY(qreal kmh) {
  // Converts km/h to window y: 0 lies at 206, 100 at 124 and 200 at 42.
  return 206 - 0.82 * kmh;
}

// A 51 x 220 strip: the unit at the top and each (text, window y) mark against the plot's edge.
QPixmap PaintScale(const QString& unit, const std::vector<std::pair<QString, qreal>>& marks) {
  QPixmap pm(kScaleSize);
  pm.fill(QColor(kWell));
  QPainter p(&pm);
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(QColor(kTextDim));
  p.drawText(QRectF(0, 2, kScaleSize.width() - 4, 12), Qt::AlignRight | Qt::AlignVCenter, unit);
  for (const auto& [text, windowY] : marks) {
    // Marks arrive in window y and are moved into the strip, which starts at window y 18; a 0 g
    // mark at 126 lands at strip y 108.
    const qreal y = windowY - kScaleAt.y();
    // A 6 px tick against the strip's right edge; the half pixel puts the one-pixel line on a
    // single pixel row.
    p.drawLine(QPointF(kScaleSize.width() - 6, y + 0.5), QPointF(kScaleSize.width(), y + 0.5));
    // The text is right-aligned 9 px from the edge, in a 12 px box centred on the tick.
    p.drawText(QRectF(0, y - 6, kScaleSize.width() - 9, 12), Qt::AlignRight | Qt::AlignVCenter, text);
  }
  return pm;
}

std::array<QPixmap, 3> PaintScales() {
  std::vector<std::pair<QString, qreal>> g, kmh, mph;
  for (int v = 2; v >= -2; --v) g.emplace_back(QString::number(v), GravityY(v));
  for (int v = 0; v <= 200; v += 50) kmh.emplace_back(QString::number(v), SpeedY(v));
  // The trace stays in km/h; the mph marks sit where those speeds fall.
  for (int v = 0; v <= 120; v += 20) mph.emplace_back(QString::number(v), SpeedY(v * 1.609344));
  // The order g, km/h, mph matches the index that OnPaint picks.
  return {PaintScale(QStringLiteral("g"), g), PaintScale(QStringLiteral("km/h"), kmh),
          PaintScale(QStringLiteral("mph"), mph)};
}

// The body: the dark panel of the skin with a well for the plot and its zero lines.
QPixmap PaintBackground() {
  QPixmap pm(kGraphWindowWidth, kGraphWindowHeight);
  // Pixels outside the rounded body keep this colour, and the window mask hides them.
  pm.fill(QColor(kFrameLine));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient body(kShape.topLeft(), kShape.bottomLeft());
  body.setColorAt(0, QColor(0xff2c2f35));
  body.setColorAt(1, QColor(0xff202328));
  p.setPen(QPen(QColor(kHighlight), 1));
  p.setBrush(body);
  p.drawRoundedRect(kShape.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.fillRect(kPlot, QColor(kWell));
  p.setPen(QColor(kLine));
  // The border lies one pixel above and to the left of the well.
  p.drawRect(kPlot.adjusted(-1, -1, 0, 0));
  p.setPen(QPen(QColor(0xff2c3036), 1, Qt::DotLine));
  // Draws a dotted line every 10 seconds of trace, stopping before the plot's right edge.
  for (int s = 10; kGraphWindowLeft + s * kGraphWindowPxPerSecond < kPlot.right(); s += 10) {
    const int x = kGraphWindowLeft + s * kGraphWindowPxPerSecond;
    p.drawLine(x, kPlot.top(), x, kPlot.bottom());
  }
  return pm;
}

void DrawPolyline(QPainter& painter, const Polyline& line) {
  if (line.size() == 1) painter.drawPoint(line.front());
  if (line.size() > 1) painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

}  // namespace

CGraphDlg::CGraphDlg(const RecordingInfo& info, qint64 lengthMs, int graphMode, bool speedUnitKmh,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      info_(info),
      lengthMs_(lengthMs),
      graphMode_(graphMode),
      speedUnitKmh_(speedUnitKmh),
      background_(PaintBackground()),
      scales_(PaintScales()) {
  setFixedSize(kGraphWindowWidth, kGraphWindowHeight);
  QPainterPath shape;
  shape.addRoundedRect(kShape, 10, 10);
  // The mask follows the same rounded shape as the body, so the corners outside it are neither
  // shown nor clickable.
  setMask(QRegion(shape.toFillPolygon().toPolygon()));

  close_ = new QToolButton(this);
  close_->setText(QStringLiteral("\u00D7"));
  close_->setAutoRaise(true);
  close_->setGeometry(QRect(kCloseAt, QSize(30, 24)));
  close_->setStyleSheet(
      QStringLiteral("QToolButton { color: #e6e8eb; background: transparent; border: none; font-size: 18px; }"
                     "QToolButton:hover { color: #e8913a; }"
                     "QToolButton:pressed { color: #8a5a2c; }"));
  connect(close_, &QToolButton::clicked, this, &QDialog::accept);
}

void CGraphDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  OnPaint(painter);
}

void CGraphDlg::OnPaint(QPainter& painter) const {
  painter.drawPixmap(0, 0, background_);
  // Index 0 for gravity; otherwise 1 for km/h and 2 for mph.
  painter.drawPixmap(kScaleAt, scales_[graphMode_ == 1 ? 0 : speedUnitKmh_ ? 1 : 2]);
  painter.setRenderHint(QPainter::Antialiasing, false);
  graphMode_ == 1 ? DrawWindowGravity(painter) : DrawWindowSpeed(painter);
}

void CGraphDlg::DrawWindowGravity(QPainter& painter) const {
  // The traces are recomputed from the recording on every paint; nothing is cached between paints.
  const std::array<Polyline, 3> axes = GraphWindowGravity(info_, lengthMs_);
  for (size_t axis = 0; axis < axes.size(); ++axis) {
    painter.setPen(QPen(kAxisColours[axis], 1, Qt::SolidLine));
    DrawPolyline(painter, axes[axis]);
  }
}

void CGraphDlg::DrawWindowSpeed(QPainter& painter) const {
  painter.setPen(QPen(kSpeedTrace, 1, Qt::SolidLine));
  DrawPolyline(painter, GraphWindowSpeed(info_, lengthMs_));
}

void CGraphDlg::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to QDialog unchanged.
  if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
  // Moved as if by a caption; where the window system cannot do that, the window follows the mouse.
  if (QWindow* w = windowHandle(); w && w->startSystemMove()) return;
  dragging_ = true;
  // The offset from the window corner to the cursor, kept so the window moves with the cursor
  // without jumping.
  dragOffset_ = event->globalPosition().toPoint() - pos();
}

void CGraphDlg::mouseMoveEvent(QMouseEvent* event) {
  // Moves only while a fallback drag is active and the left button is still held.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
  QDialog::mouseMoveEvent(event);
}

void CGraphDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}

}  // namespace kv
