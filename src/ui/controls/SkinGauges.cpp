// Seek bar pieces, the scale strips beside the graph and the speed dial.
#include "ui/controls/SkinPainting.h"

#include "recording/DashboardGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>

namespace kv::skin {

using namespace palette;

// Slider images: a groove across an opaque strip of the seek well's colour, and a round knob.
QPixmap PaintChannel(bool active) {
  const QSize size = area::kSeekBar.size();
  QPixmap pm(size);
  pm.fill(QColor(kWell));
  QPainter p(&pm);
  Panel(p, QRectF(0, 3, size.width(), 6), 3, QColor(active ? kAccent : kDeepWell),
        QColor(active ? kAccentDim : kLine));
  return pm;
}

QPixmap PaintThumb(bool active) {
  QPixmap pm = Canvas(QSize(12, 12));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(kFrameLine), 1));
  p.setBrush(Vertical(QRectF(0, 0, 12, 12), QColor(active ? kAccentLight : 0xffeef0f2),
                      QColor(active ? kAccent : 0xffa9adb3)));
  p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
  return pm;
}

// Scale strips beside the graph: `marks` are (value text, y in the strip).
QPixmap PaintScale(std::initializer_list<std::pair<const char*, qreal>> marks) {
  QPixmap pm(area::kScaleStrip.size());
  pm.fill(QColor(kWell));
  QPainter p(&pm);
  for (const auto& [label, y] : marks) {
    p.setPen(QColor(kTextDim));
    p.drawLine(QPointF(20, y + 0.5), QPointF(24, y + 0.5));
    const qreal top = std::clamp(y - 5, 0.0, 97.0);
    Text(p, QRectF(0, top, 19, 10), QString::fromLatin1(label), 8, QColor(kTextDim),
         Qt::AlignRight | Qt::AlignVCenter);
  }
  return pm;
}

// The speed dial; the needle (drawn by the dashboard) turns about (70, 72) with a 48-px reach.
// Its marks take their angles from the needle's own tables, so the needle lies on every mark.
QPixmap PaintDial(const QString& unit, bool kmhUnit, int top, int step, int redFrom) {
  QPixmap pm = Canvas(area::kSpeedDial.size());
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(70, 72);
  QPainterPath body;
  body.addEllipse(c, 60, 60);
  QPainterPath stem;
  stem.addRoundedRect(QRectF(40, 120, 60, 60), 8, 8);
  body = body.united(stem);
  QRadialGradient shade(c, 64);
  shade.setColorAt(0, QColor(0xff24272c));
  shade.setColorAt(1, QColor(0xff121316));
  p.setPen(QPen(QColor(kLine), 1));
  p.setBrush(shade);
  p.drawPath(body.translated(0.5, 0.5));

  auto at = [&](int value, qreal r) {
    const qreal a = qDegreesToRadians(DialMarkAngle(value, kmhUnit));
    return c + QPointF(r * qCos(a), -r * qSin(a));
  };
  // Angles fall clockwise as the speed rises.
  const qreal redStart = DialMarkAngle(redFrom, kmhUnit);
  qreal redSweep = DialMarkAngle(top, kmhUnit) - redStart;
  if (redSweep > 0) redSweep -= 360;
  QPainterPath red;
  red.arcMoveTo(QRectF(c.x() - 53, c.y() - 53, 106, 106), redStart);
  red.arcTo(QRectF(c.x() - 53, c.y() - 53, 106, 106), redStart, redSweep);
  p.strokePath(red, QPen(QColor(kAccentDim), 3, Qt::SolidLine, Qt::FlatCap));
  for (int v = 0; v <= top; v += step / 2) {
    const bool major = v % step == 0;
    p.setPen(QPen(QColor(major ? kText : kTextDim), major ? 1.5 : 1));
    p.drawLine(at(v, major ? 45 : 49), at(v, 55));
    if (major)
      Text(p, QRectF(at(v, 35) - QPointF(11, 5), QSizeF(22, 10)), QString::number(v), 9, QColor(kTextDim));
  }
  Text(p, QRectF(40, 92, 60, 14), unit, 10, QColor(kTextDim));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(kHighlight));
  p.drawEllipse(c, 5, 5);
  Recess(p, QRectF(50, 150, 46, 24), 3, kDeepWell);
  return pm;
}

}  // namespace kv::skin
