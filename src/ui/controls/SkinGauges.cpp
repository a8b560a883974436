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

// The speed dial; its face is painted by the dashboard's own painter.
QPixmap PaintDial(const QString& unit, bool kmhUnit, int top, int step, int redFrom) {
  QPixmap pm = Canvas(area::kSpeedDial.size());
  QPainter p(&pm);
  PaintDialFace(p, unit, kmhUnit, top, step, redFrom);
  return pm;
}

}  // namespace kv::skin
