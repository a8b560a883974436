// The window body and its panels, and the message box's background.
#include "ui/controls/SkinPainting.h"

#include <QPainter>

namespace kv::skin {

using namespace palette;

QPixmap PaintBackground(const QPixmap& gScale) {
  QPixmap pm = Canvas(area::kWindow);
  QPainter p(&pm);
  const QRectF frame(area::kFrame);
  Panel(p, frame, 10, Vertical(frame, QColor(kBodyTop), QColor(kBodyBottom)), QColor(kFrameLine));
  Panel(p, frame.adjusted(1, 1, -1, -1), 9, Qt::NoBrush, QColor(kHighlight));

  // Title row: an accent mark and the program's name, a hairline under it.
  Panel(p, QRectF(22, 24, 5, 22), 2, QColor(kAccent), QColor());
  Text(p, QRectF(34, 18, 300, 34), QStringLiteral("Kestrivane"), 21, QColor(kText),
       Qt::AlignLeft | Qt::AlignVCenter, true);
  p.setPen(QColor(kFrameLine));
  p.drawLine(20, 54, 926, 54);
  p.setPen(QColor(kHighlight));
  p.drawLine(20, 55, 926, 55);

  // The two picture areas, sunk into the body; black where the video goes.
  for (const QRect& video : {area::kFrontVideo, area::kRearVideo}) {
    Recess(p, QRectF(video.adjusted(-2, -2, 2, 2)), 4, kDeepWell);
    p.fillRect(video, Qt::black);
  }
  Text(p, QRectF(area::kFrontVideo.left(), 56, 100, 11), QStringLiteral("FRONT"), 9, QColor(kTextDim),
       Qt::AlignLeft | Qt::AlignVCenter, true);
  Text(p, QRectF(area::kRearVideo.left(), 56, 100, 11), QStringLiteral("REAR"), 9, QColor(kTextDim),
       Qt::AlignLeft | Qt::AlignVCenter, true);

  // Seek bar and time bar share one groove; faint ticks mark tenths of the time bar.
  Recess(p, QRectF(104, 402, 299, 36), 5);
  p.setPen(QColor(kLine));
  for (int i = 0; i <= 10; ++i) {
    const int x = area::kTimeBar.left() + 6 + i * (area::kTimeBar.width() - 12) / 10;
    p.drawLine(x, 430, x, 434);
  }
  for (const SkinPlace& label : kLabelPlaces)
    if (label.id == 1186 || label.id == 1187) Recess(p, QRectF(label.rect), 3);

  // The dashboard panel: rate and volume wells, the graph, the dial socket and the value labels.
  const QRectF dash(26, 441, 520, 294);
  Panel(p, dash, 8, Vertical(dash, QColor(0xff26292e), QColor(0xff1e2125)), QColor(kFrameLine));
  Panel(p, dash.adjusted(1, 1, -1, -1), 7, Qt::NoBrush, QColor(kHighlight));
  Recess(p, QRectF(area::kRateIndicator), 4);
  Recess(p, QRectF(area::kVolumeIndicator), 4);
  Recess(p, QRectF(area::kGraphArea), 4);
  const QRect plot = area::kGraphPlot;
  p.setPen(QColor(kLine));
  p.drawRect(plot.adjusted(-1, -1, 0, 0));
  for (int y : {549, 574, 599}) {
    p.setPen(QPen(QColor(y == 574 ? 0xff4a4f57 : 0xff2c3036), 1, y == 574 ? Qt::SolidLine : Qt::DotLine));
    p.drawLine(plot.left(), y, plot.right(), y);
  }
  p.drawPixmap(area::kScaleStrip.topLeft(), gScale);
  {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(area::kDialCentre);
    p.setPen(QPen(QColor(kHighlight), 1));
    p.setBrush(QColor(kDeepWell));
    p.drawEllipse(c, 62.5, 62.5);
    p.restore();
  }
  Panel(p, QRectF(34, 634, 362, 96), 5, QColor(0xff1a1c20), QColor(kLine));
  for (const SkinPlace& label : kLabelPlaces)
    if (label.id >= 1188) Recess(p, QRectF(label.rect), 3);

  // The play list's frame.
  Recess(p, QRectF(area::kPlayList.adjusted(-2, -2, 2, 2)), 4, kDeepWell);
  return pm;
}

QPixmap PaintMessageBox() {
  QPixmap pm = Canvas(area::kMessageBox);
  QPainter p(&pm);
  const QRectF r(pm.rect());
  Panel(p, r, 10, Vertical(r, QColor(kBodyTop), QColor(kBodyBottom)), QColor(kFrameLine));
  Panel(p, r.adjusted(1, 1, -1, -1), 9, Qt::NoBrush, QColor(kHighlight));
  Panel(p, QRectF(18, 20, 4, 18), 2, QColor(kAccent), QColor());
  Text(p, QRectF(30, 16, 300, 26), QStringLiteral("Kestrivane"), 15, QColor(kText),
       Qt::AlignLeft | Qt::AlignVCenter, true);
  p.setPen(QColor(kFrameLine));
  p.drawLine(14, 52, 466, 52);
  p.setPen(QColor(kHighlight));
  p.drawLine(14, 53, 466, 53);
  Panel(p, QRectF(area::kMessageText), 5, QColor(kMessagePanel), QColor(0xff7d8085));
  return pm;
}

}  // namespace kv::skin
