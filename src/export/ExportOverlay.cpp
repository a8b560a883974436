/*
 * Turns a recording's drive-data sample at a given time into display texts, lays out a panel whose
 * parts scale with the picture's height, and paints it with QPainter. OverlayValuesAt chooses and
 * formats the sample and OverlayGeometryFor gives the rectangles; PaintOverlay draws both, scaling
 * the dial face and needle from kSpeedDialRect units into the dial's rectangle.
 * PaintMissingPicture fills a camera's area with a note instead.
 */
#include "export/ExportOverlay.h"

#include "recording/DashPainting.h"
#include "recording/DashboardGeometry.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// Both texts must be non-empty and at least one parsed degree non-zero, so a fix at exactly 0,0
// counts as no position.
bool HasPosition(const GpsSample& gps) {
  return gps.latitude[0] != '\0' && gps.longitude[0] != '\0' &&
         (LatitudeDegrees(gps) != 0.0 || LongitudeDegrees(gps) != 0.0);
}

// The font is set on every call because the callers mix sizes and boldness; the pixel size never
// drops below 6.
void Line(QPainter& p, const QRect& r, const QString& text, int pixels, QRgb colour, bool bold = false) {
  QFont f = p.font();
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(std::max(6, pixels));
  f.setBold(bold);
  p.setFont(f);
  p.setPen(QColor(colour));
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace

OverlayValues OverlayValuesAt(const RecordingInfo& info, double seconds) {
  OverlayValues v;
  // The smaller of the stored samples and sampleCount bounds the index, so neither can be read
  // past.
  const int usable =
      static_cast<int>(std::min<qint64>(static_cast<qint64>(info.samples.size()), info.sampleCount));
  if (usable < 1 || info.sampleRate <= 0.0) return v;
  // The clamp makes a time before the first or after the last usable sample show that end sample.
  const int i = std::clamp(SampleIndexAt(info, seconds), 0, usable - 1);
  const MetaSample& s = info.samples[static_cast<size_t>(i)];
  v.hasData = true;
  v.dateTime = QStringLiteral("%1-%2-%3 %4:%5:%6")
                   .arg(s.gps.year, 4, 10, QChar(u'0'))
                   .arg(s.gps.month, 2, 10, QChar(u'0'))
                   .arg(s.gps.day, 2, 10, QChar(u'0'))
                   .arg(s.gps.hour, 2, 10, QChar(u'0'))
                   .arg(s.gps.minute, 2, 10, QChar(u'0'))
                   .arg(s.gps.second, 2, 10, QChar(u'0'));
  v.kmh = s.gps.speed;
  v.g = s.g;
  if (HasPosition(s.gps)) {
    v.latitude = FormatCoordinate(s.gps.latitude, true);
    v.longitude = FormatCoordinate(s.gps.longitude, false);
  }
  return v;
}

// Example: a 1080-line picture gives s = 1.5, so pad is 15 and textW is 495; a 240-line picture
// would give 0.33 but is held at 0.5.
OverlayGeometry OverlayGeometryFor(QSize picture) {
  // Laid out for a 720-line picture and scaled; never so small that the texts cannot be read.
  const double s = std::max(0.5, picture.height() / 720.0);
  const auto px = [s](double v) { return static_cast<int>(std::lround(v * s)); };
  OverlayGeometry g;
  const int dialW = px(kSpeedDialRect.width() * 0.8), dialH = px(kSpeedDialRect.height() * 0.8);
  const int pad = px(10), textW = px(330), lineH = px(30);
  const int panelW = pad + dialW + pad + textW + pad;
  const int panelH = pad + dialH + pad;
  // The panel sits 16 scaled pixels from the picture's left and bottom edges.
  g.panel = QRect(px(16), picture.height() - px(16) - panelH, panelW, panelH);
  g.dial = QRect(g.panel.left() + pad, g.panel.top() + pad, dialW, dialH);
  // QRect::right() is left + width - 1, so the +1 starts the text column at the first pixel past
  // the dial.
  const int tx = g.dial.right() + 1 + pad;
  int ty = g.panel.top() + pad;
  g.dateTime = QRect(tx, ty, textW, lineH);
  ty += lineH;
  g.speed = QRect(tx, ty, textW, px(46));
  ty += px(46);
  g.gValues = QRect(tx, ty, textW, lineH);
  ty += lineH;
  g.position = QRect(tx, ty, textW, px(50));
  // The note spans the text column at the dial's height, taking the place of the four text lines
  // when there is no data.
  g.note = QRect(tx, g.panel.top() + pad, textW, dialH);
  return g;
}

void PaintOverlay(QPainter& p, const OverlayGeometry& g, const OverlayValues& v, bool kmhUnit,
                  const QImage& dialFace) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 150));
  p.drawRoundedRect(g.panel, g.panel.height() / 16.0, g.panel.height() / 16.0);

  // The dial as the dashboard paints it, its needle at the sample's speed.
  p.save();
  // After translate and scale, painting uses the dial's native units, so the face image and the
  // needle fit g.dial at any size.
  p.translate(g.dial.topLeft());
  p.scale(g.dial.width() / static_cast<double>(kSpeedDialRect.width()),
          g.dial.height() / static_cast<double>(kSpeedDialRect.height()));
  p.drawImage(QPoint(0, 0), dialFace);
  if (v.hasData) skin::PaintSpeedNeedle(p, v.kmh, kmhUnit);
  p.restore();

  const int line = g.dateTime.height();
  if (!v.hasData) {
    QFont f = p.font();
    f.setPixelSize(std::max(6, line * 2 / 3));
    p.setFont(f);
    p.setPen(QColor(palette::kText));
    p.drawText(g.note, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               QStringLiteral("No drive data in this recording"));
    // This restore matches the save at the top; returning without it would leave the caller's
    // painter state changed.
    p.restore();
    return;
  }
  Line(p, g.dateTime, v.dateTime, line * 2 / 3, palette::kText);
  const SpeedText speed = SpeedReadout(v.kmh, kmhUnit);
  Line(p, g.speed,
       QStringLiteral("%1 %2").arg(speed.value).arg(kmhUnit ? QStringLiteral("km/h") : QStringLiteral("mph")),
       g.speed.height() * 3 / 4, palette::kAccentLight, true);
  Line(
      p, g.gValues,
      QStringLiteral("G  X %1  Y %2  Z %3").arg(v.g.x, 0, 'f', 2).arg(v.g.y, 0, 'f', 2).arg(v.g.z, 0, 'f', 2),
      line * 2 / 3, palette::kText);
  // An empty latitude means HasPosition rejected the sample.
  const QString position =
      v.latitude.isEmpty() ? QStringLiteral("No position") : v.latitude + u'\n' + v.longitude;
  QFont f = p.font();
  f.setBold(false);
  f.setPixelSize(std::max(6, line / 2));
  p.setFont(f);
  p.setPen(QColor(palette::kTextDim));
  p.drawText(g.position, Qt::AlignLeft | Qt::AlignTop, position);
  p.restore();
}

void PaintMissingPicture(QPainter& p, const QRect& area, const QString& note) {
  p.save();
  p.fillRect(area, QColor(palette::kWell));
  QFont f = p.font();
  // The note's size follows the area's height, 1/18 of it, never under 8 pixels.
  f.setPixelSize(std::max(8, area.height() / 18));
  p.setFont(f);
  p.setPen(QColor(palette::kTextDim));
  p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, note);
  p.restore();
}

}  // namespace kv
