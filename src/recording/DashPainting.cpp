/*
 * Paints the dashboard pieces that need no window, using only a QPainter. Vertical, Panel, Recess
 * and Text are small helpers. PaintDialFace builds the speed dial from them and takes each mark's
 * angle from DialMarkAngle, so the marks fall where NeedleTip later points. PaintSpeedNeedle draws
 * the needle over that face, and SpeedDialImage puts face and needle together in a transparent
 * picture of kSpeedDialRect's size.
 */
#include "recording/DashPainting.h"

#include "recording/DashboardGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace kv {
namespace skin {

using namespace palette;

QLinearGradient Vertical(const QRectF& r, QColor top, QColor bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

// A rounded panel with a crisp 1-px outline (the half-pixel inset keeps the line on one row).
void Panel(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, QColor line) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(line.isValid() ? QPen(line, 1) : QPen(Qt::NoPen));
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.restore();
}

// A panel sunk into the body: dark fill, dark upper edge, light lower edge.
void Recess(QPainter& p, const QRectF& r, qreal radius, QRgb fill) {
  // The light outline is drawn one pixel lower first, and the dark panel one pixel shorter on top
  // of it. Only the light line's bottom row stays visible, which gives the sunken look.
  Panel(p, r.adjusted(0, 1, 0, 0), radius, Qt::NoBrush, QColor(kHighlight));
  Panel(p, r.adjusted(0, 0, 0, -1), radius, QColor(fill), QColor(kFrameLine));
}

// Text leaves its font and pen set on the painter, so the callers in this file wrap it in save and
// restore.
void Text(QPainter& p, const QRectF& r, const QString& s, int pixels, QColor colour, int flags, bool bold) {
  QFont f = p.font();
  f.setPixelSize(pixels);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, flags, s);
}

// The needle (drawn over the face) turns about (70, 72) with a 48-px reach. The marks take their
// angles from the needle's own tables, so the needle lies on every mark.
void PaintDialFace(QPainter& p, const QString& unit, bool kmhUnit, int top, int step, int redFrom) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(70, 72);
  QPainterPath body;
  body.addEllipse(c, 60, 60);
  QPainterPath stem;
  stem.addRoundedRect(QRectF(40, 120, 60, 60), 8, 8);
  // The round body and the stem below it are joined into one path, so they are outlined as a
  // single shape with no seam where they meet.
  body = body.united(stem);
  QRadialGradient shade(c, 64);
  shade.setColorAt(0, QColor(0xff24272c));
  shade.setColorAt(1, QColor(0xff121316));
  p.setPen(QPen(QColor(kLine), 1));
  p.setBrush(shade);
  p.drawPath(body.translated(0.5, 0.5));

  // This gives the point at radius `r` along the needle's angle for `value`. The sine is negated
  // because screen y grows downward.
  auto at = [&](int value, qreal r) {
    const qreal a = qDegreesToRadians(DialMarkAngle(value, kmhUnit));
    return c + QPointF(r * qCos(a), -r * qSin(a));
  };
  // Angles fall clockwise as the speed rises.
  const qreal redStart = DialMarkAngle(redFrom, kmhUnit);
  // The red arc must run clockwise, which needs a negative sweep. If the difference comes out
  // positive because the angles wrap, 360 is subtracted. For example, a start of 30° and an end of
  // 200° give +170, which becomes −190.
  qreal redSweep = DialMarkAngle(top, kmhUnit) - redStart;
  if (redSweep > 0) redSweep -= 360;
  QPainterPath red;
  red.arcMoveTo(QRectF(c.x() - 53, c.y() - 53, 106, 106), redStart);
  red.arcTo(QRectF(c.x() - 53, c.y() - 53, 106, 106), redStart, redSweep);
  p.strokePath(red, QPen(QColor(kAccentDim), 3, Qt::SolidLine, Qt::FlatCap));
  // Ticks come every half step. For km/h (step 20, top 200) that is a tick every 10 km/h, with a
  // longer, labelled major tick at each multiple of 20.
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
  p.restore();
}

void PaintSpeedDialFace(QPainter& p, bool kmhUnit) {
  if (kmhUnit)
    PaintDialFace(p, QStringLiteral("km/h"), true, 200, 20, 140);
  else
    PaintDialFace(p, QStringLiteral("mph"), false, 120, 20, 80);
}

void PaintSpeedNeedle(QPainter& p, int kmh, bool kmhUnit) {
  p.save();
  // The needle's centre and tips are in window coordinates, so shifting by the dial's top left
  // places them on a dial painted at (0, 0).
  p.translate(-kSpeedDialRect.topLeft());
  p.setPen(QPen(QColor(255, 255, 0), 2, Qt::SolidLine));
  p.drawLine(kNeedleCentre, NeedleTip(kmh, kmhUnit));
  p.restore();
}

}  // namespace skin

QImage SpeedDialImage(bool kmhUnit, std::optional<int> kmh) {
  // The picture starts fully transparent, so everything outside the dial's body stays see-through.
  QImage image(kSpeedDialRect.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  skin::PaintSpeedDialFace(p, kmhUnit);
  if (kmh) skin::PaintSpeedNeedle(p, *kmh, kmhUnit);
  return image;
}

}  // namespace kv
