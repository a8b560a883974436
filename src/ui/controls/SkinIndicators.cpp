// Rate and volume indicators, the event marker and the notice pictures.
#include "ui/controls/SkinPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kv::skin {

using namespace palette;

QPixmap PaintRate(const QString& label, bool normal) {
  QPixmap pm = Canvas(area::kRateIndicator.size());
  QPainter p(&pm);
  Recess(p, QRectF(pm.rect()), 4);
  // Only the normal rate (×1) uses the plain text colour; every other rate is drawn in the accent
  // colour.
  Text(p, QRectF(pm.rect()), label, 13, QColor(normal ? kText : kAccent), Qt::AlignCenter, true);
  return pm;
}

QPixmap PaintVolume(int level) {
  QPixmap pm = Canvas(area::kVolumeIndicator.size());
  QPainter p(&pm);
  Recess(p, QRectF(pm.rect()), 4);
  for (int i = 0; i < 10; ++i) {
    // Integer division makes the bars 4, 5, 7, … up to 20 px tall (i = 9 gives 4 + 16). All bars
    // end at y 22, and the last bar ends at x 45, inside the 50 px picture.
    const int h = 4 + i * 16 / 9;
    // Bars below the level light up, so level 0 lights none and level 10 lights all ten.
    p.fillRect(QRect(6 + i * 4, 22 - h, 3, h), QColor(i < level ? kAccent : kLine));
  }
  return pm;
}

QPixmap PaintEventMarker() {
  QPixmap pm = Canvas(area::kEventMarker);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath flag(QPointF(3, 1.5));
  flag.lineTo(15, 1.5);
  flag.lineTo(15, 8);
  flag.lineTo(9, 14.5);
  flag.lineTo(3, 8);
  flag.closeSubpath();
  p.fillPath(flag, QColor(kAccent));
  p.strokePath(flag, QPen(QColor(kFrameLine), 1));
  // The exclamation mark's bar and dot, drawn over the flag.
  p.fillRect(QRectF(8, 3.5, 2, 5), QColor(kFrameLine));
  p.fillRect(QRectF(8, 9.5, 2, 2), QColor(kFrameLine));
  return pm;
}

// A dark picture with a large glyph and a line or two of text under it.
QPixmap PaintNotice(QSize size, Glyph glyph, const QString& title, const QString& detail) {
  QPixmap pm(size);
  pm.fill(QColor(kDeepWell));
  QPainter p(&pm);
  // The glyph is a quarter of the smaller side; for example, 437 x 328 gives 82 px.
  const qreal side = std::min(size.width(), size.height()) / 4.0;
  // The box's bottom sits at half the height, so the glyph is above the middle and the text goes
  // below it.
  const QRectF box(size.width() / 2.0 - side / 2, size.height() / 2.0 - side, side, side);
  DrawGlyph(p, glyph, box, QColor(0xff4a4f57));
  Text(p, QRectF(0, box.bottom() + 14, size.width(), 26), title, 18, QColor(kText), Qt::AlignCenter, true);
  // The detail line uses Text's default alignment.
  Text(p, QRectF(0, box.bottom() + 44, size.width(), 20), detail, 12, QColor(kTextDim));
  return pm;
}

}  // namespace kv::skin
