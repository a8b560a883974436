// The few shapes every skin picture is made of: canvas, gradient, panel, recess, text.
#include "ui/controls/SkinPainting.h"

#include <QPainter>

namespace kv::skin {

using namespace palette;

QPixmap Canvas(QSize size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  return pm;
}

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
  Panel(p, r.adjusted(0, 1, 0, 0), radius, Qt::NoBrush, QColor(kHighlight));
  Panel(p, r.adjusted(0, 0, 0, -1), radius, QColor(fill), QColor(kFrameLine));
}

void Text(QPainter& p, const QRectF& r, const QString& s, int pixels, QColor colour, int flags, bool bold) {
  QFont f = p.font();
  f.setPixelSize(pixels);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, flags, s);
}

}  // namespace kv::skin
