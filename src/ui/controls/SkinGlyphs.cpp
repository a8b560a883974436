// The button glyphs, drawn as vector paths on a 24 x 24 grid.
#include "ui/controls/SkinPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace kv::skin {

using namespace palette;

// Maps a button id to its glyph. kEventLog and any id not listed fall through to EventLog. No id
// maps to CameraOff, which the channel notices use.
Glyph GlyphOf(int id) {
  switch (id) {
    case button::kStop:
      return Glyph::Stop;
    case button::kPlay:
      return Glyph::Play;
    case button::kPause:
      return Glyph::Pause;
    case button::kVolumeUp:
      return Glyph::VolumeUp;
    case button::kOpen:
      return Glyph::Open;
    case button::kVolumeDown:
      return Glyph::VolumeDown;
    case button::kClose:
      return Glyph::Close;
    case button::kPrint:
      return Glyph::Print;
    case button::kInfo:
      return Glyph::Info;
    case button::kSetup:
      return Glyph::Setup;
    case button::kPassword:
      return Glyph::Key;
    case button::kCapture:
      return Glyph::Capture;
    case button::kMinimize:
      return Glyph::Minimize;
    case button::kSpeedDown:
      return Glyph::SpeedDown;
    case button::kEnv:
      return Glyph::Env;
    case button::kSdDown:
      return Glyph::SdCard;
    case button::kDecryption:
      return Glyph::Unlock;
    case button::kDeleteItem:
      return Glyph::DeleteItem;
    case button::kDeleteAll:
      return Glyph::DeleteAll;
    case button::kSpeedUp:
      return Glyph::SpeedUp;
    case button::kDetailSearch:
      return Glyph::Search;
    case button::kGravity:
      return Glyph::Gravity;
    case button::kSpeed:
      return Glyph::Speed;
    case button::kVideo:
      return Glyph::Video;
    case button::kDrive:
      return Glyph::Drive;
    case button::kMap:
      return Glyph::Map;
    case button::kCarInfo:
      return Glyph::CarInfo;
    default:
      return Glyph::EventLog;
  }
}

// Draws a glyph designed on a 24 x 24 grid, scaled into the square centred in `box`.
void DrawGlyph(QPainter& p, Glyph glyph, const QRectF& box, QColor c) {
  // Maps the 24 x 24 grid onto the box. The painter moves to the box centre, scales by side / 24
  // and steps back 12 units, so the grid point (12, 12) lands on the centre. For example, a 22 px
  // box gives a scale of about 0.917.
  const qreal side = std::min(box.width(), box.height());
  // Paired with restore at the end, so the caller's transform and render hints come back
  // unchanged.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.center());
  p.scale(side / 24, side / 24);
  p.translate(-12, -12);
  // The width is in grid units and shrinks or grows with the scale, keeping strokes in proportion.
  const QPen pen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  auto stroke = [&](const QPainterPath& path) { p.strokePath(path, pen); };
  auto fill = [&](const QPainterPath& path) { p.fillPath(path, c); };
  // Open two-point polygons serve as plain lines, and closed polygons are used for filled shapes.
  auto poly = [](std::initializer_list<QPointF> pts, bool close) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(pts)));
    if (close) path.closeSubpath();
    return path;
  };
  auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) { stroke(poly({{x1, y1}, {x2, y2}}, false)); };
  auto circle = [](qreal x, qreal y, qreal r) {
    QPainterPath path;
    path.addEllipse(QPointF(x, y), r, r);
    return path;
  };
  auto rect = [](qreal x, qreal y, qreal w, qreal h, qreal r = 0) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
  };
  // The speaker body shared by the two volume glyphs.
  auto speaker = [&] { fill(poly({{3, 9}, {7, 9}, {12, 5}, {12, 19}, {7, 15}, {3, 15}}, true)); };

  switch (glyph) {
    case Glyph::Play:
      fill(poly({{7, 4}, {20, 12}, {7, 20}}, true));
      break;
    case Glyph::Pause:
      fill(rect(6, 5, 4.5, 14, 1));
      fill(rect(13.5, 5, 4.5, 14, 1));
      break;
    case Glyph::Stop:
      fill(rect(6, 6, 12, 12, 1.5));
      break;
    case Glyph::VolumeUp:
      speaker();
      line(15, 12, 22, 12);
      line(18.5, 8.5, 18.5, 15.5);
      break;
    case Glyph::VolumeDown:
      speaker();
      line(15, 12, 22, 12);
      break;
    case Glyph::Open:
      stroke(poly({{3, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 19}, {3, 19}}, true));
      line(3, 11, 21, 11);
      break;
    case Glyph::Close:
      line(6, 6, 18, 18);
      line(18, 6, 6, 18);
      break;
    case Glyph::Minimize:
      line(6, 17, 18, 17);
      break;
    case Glyph::Print:
      stroke(rect(7, 3, 10, 5));
      stroke(rect(3, 8, 18, 9, 1.5));
      fill(rect(7, 14, 10, 7));
      break;
    case Glyph::Info:
      stroke(circle(12, 12, 9));
      fill(circle(12, 7.5, 1.4));
      line(12, 11, 12, 17);
      break;
    case Glyph::Setup:
      stroke(circle(12, 12, 6));
      stroke(circle(12, 12, 2));
      // Eight teeth 45° apart, stroked from radius 6.5 to 9.5 with a wider, flat-ended pen so they
      // read as blocks.
      for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(45.0 * i);
        QPainterPath tooth(QPointF(12 + 6.5 * qCos(a), 12 + 6.5 * qSin(a)));
        tooth.lineTo(12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a));
        p.strokePath(tooth, QPen(c, 3.5, Qt::SolidLine, Qt::FlatCap));
      }
      break;
    case Glyph::Env:
      // Three slider lines, each with its knob at a different x.
      for (const auto& [y, knob] :
           std::initializer_list<std::pair<qreal, qreal>>{{6, 9}, {12, 16}, {18, 11}}) {
        line(3, y, 21, y);
        fill(circle(knob, y, 2.6));
      }
      break;
    case Glyph::Key:
      stroke(circle(7.5, 12, 4));
      line(11.5, 12, 21, 12);
      line(17.5, 12, 17.5, 16);
      line(21, 12, 21, 15);
      break;
    case Glyph::Unlock: {
      fill(rect(4, 11, 16, 10, 2));
      QPainterPath shackle(QPointF(8, 11));
      shackle.lineTo(8, 7);
      // The arc starts at the left (8, 7), passes over the top and ends at (16, 7), above the
      // body's top at y 11, so the shackle stays open.
      shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
      stroke(shackle);
      break;
    }
    case Glyph::Capture:
      stroke(rect(3, 7, 18, 13, 2));
      fill(rect(8, 4, 8, 4, 1));
      stroke(circle(12, 13.5, 3.5));
      break;
    case Glyph::SpeedDown:
      fill(poly({{11, 6}, {4, 12}, {11, 18}}, true));
      fill(poly({{19, 6}, {12, 12}, {19, 18}}, true));
      break;
    case Glyph::SpeedUp:
      fill(poly({{5, 6}, {12, 12}, {5, 18}}, true));
      fill(poly({{13, 6}, {20, 12}, {13, 18}}, true));
      break;
    case Glyph::SdCard:
      stroke(poly({{6, 3}, {15, 3}, {19, 7}, {19, 21}, {6, 21}}, true));
      // Three contact lines near the top of the card.
      for (qreal x : {9.5, 12.5, 15.5}) line(x, 6, x, 9);
      break;
    case Glyph::DeleteItem:
      line(3, 6, 15, 6);
      line(3, 11, 15, 11);
      line(3, 16, 9, 16);
      line(14, 14, 20, 20);
      line(20, 14, 14, 20);
      break;
    case Glyph::DeleteAll:
      line(4, 6, 20, 6);
      stroke(poly({{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}, false));
      stroke(poly({{6, 6}, {7.5, 20.5}, {16.5, 20.5}, {18, 6}}, false));
      line(10, 10, 10, 17);
      line(14, 10, 14, 17);
      break;
    case Glyph::Search:
      stroke(circle(10, 10, 6));
      stroke(poly({{14.5, 14.5}, {20.5, 20.5}}, false));
      break;
    case Glyph::Gravity: {
      QFont f = p.font();
      f.setPixelSize(18);
      f.setBold(true);
      QPainterPath text;
      // addText places the baseline at the origin, so the next line moves the text's bounding-box
      // centre onto the grid centre.
      text.addText(0, 0, f, QStringLiteral("G"));
      text.translate(QRectF(0, 0, 24, 24).center() - text.boundingRect().center());
      fill(text);
      break;
    }
    case Glyph::Speed: {
      QPainterPath arc;
      // A 220° clockwise sweep from 200° to -20° around (12, 14), leaving a gauge-style gap at the
      // bottom.
      arc.arcMoveTo(QRectF(3, 5, 18, 18), 200);
      arc.arcTo(QRectF(3, 5, 18, 18), 200, -220);
      stroke(arc);
      line(12, 14, 16.5, 8.5);
      fill(circle(12, 14, 1.8));
      break;
    }
    case Glyph::Video:
      stroke(rect(3, 5, 18, 13, 2));
      fill(poly({{10, 8.5}, {15, 11.5}, {10, 14.5}}, true));
      line(8, 21, 16, 21);
      break;
    case Glyph::Drive: {
      QPainterPath route(QPointF(5, 19));
      route.cubicTo(5, 9, 19, 15, 19, 5);
      // A dashed pen; the dash lengths scale with the pen width.
      p.strokePath(route, QPen(c, 2, Qt::DashLine, Qt::RoundCap));
      fill(circle(5, 19, 2.5));
      stroke(circle(19, 5, 2.5));
      break;
    }
    case Glyph::Map: {
      // The pin path starts at the tip, curves up the left side, arcs over the top from 180° to 0°
      // and curves back down to the tip.
      QPainterPath pin(QPointF(12, 21.5));
      pin.cubicTo(7, 15, 5, 12.5, 5, 9);
      pin.arcTo(QRectF(5, 2, 14, 14), 180, -180);
      pin.cubicTo(19, 12.5, 17, 15, 12, 21.5);
      stroke(pin);
      fill(circle(12, 9, 2.5));
      break;
    }
    case Glyph::CarInfo:
      stroke(poly({{2.5, 17}, {2.5, 13}, {5.5, 12}, {8, 7.5}, {16, 7.5}, {18.5, 12}, {21.5, 13}, {21.5, 17}},
                  true));
      fill(circle(7, 17.5, 2.5));
      fill(circle(17, 17.5, 2.5));
      break;
    case Glyph::EventLog:
      stroke(rect(5, 3, 14, 18, 1.5));
      line(12, 7, 12, 13);
      fill(circle(12, 16.8, 1.4));
      break;
    case Glyph::CameraOff:
      stroke(rect(3, 7, 14, 11, 2));
      fill(poly({{17, 10.5}, {21, 8}, {21, 17}, {17, 14.5}}, true));
      // A diagonal slash from corner to corner across the camera.
      line(3, 3, 21, 21);
      break;
  }
  p.restore();
}

}  // namespace kv::skin
