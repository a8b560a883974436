#include "ui/controls/Skin.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace kv {
namespace {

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
void Recess(QPainter& p, const QRectF& r, qreal radius, QRgb fill = kWell) {
  Panel(p, r.adjusted(0, 1, 0, 0), radius, Qt::NoBrush, QColor(kHighlight));
  Panel(p, r.adjusted(0, 0, 0, -1), radius, QColor(fill), QColor(kFrameLine));
}

void Text(QPainter& p, const QRectF& r, const QString& s, int pixels, QColor colour,
          int flags = Qt::AlignCenter, bool bold = false) {
  QFont f = p.font();
  f.setPixelSize(pixels);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, flags, s);
}

enum class Glyph {
  Play,
  Pause,
  Stop,
  VolumeUp,
  VolumeDown,
  Open,
  Close,
  Minimize,
  Print,
  Info,
  Setup,
  Env,
  Key,
  Unlock,
  Capture,
  SpeedDown,
  SpeedUp,
  SdCard,
  DeleteItem,
  DeleteAll,
  Search,
  Gravity,
  Speed,
  Video,
  Drive,
  Map,
  CarInfo,
  EventLog,
  CameraOff
};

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
  const qreal side = std::min(box.width(), box.height());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.center());
  p.scale(side / 24, side / 24);
  p.translate(-12, -12);
  const QPen pen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  auto stroke = [&](const QPainterPath& path) { p.strokePath(path, pen); };
  auto fill = [&](const QPainterPath& path) { p.fillPath(path, c); };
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
      for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(45.0 * i);
        QPainterPath tooth(QPointF(12 + 6.5 * qCos(a), 12 + 6.5 * qSin(a)));
        tooth.lineTo(12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a));
        p.strokePath(tooth, QPen(c, 3.5, Qt::SolidLine, Qt::FlatCap));
      }
      break;
    case Glyph::Env:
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
      text.addText(0, 0, f, QStringLiteral("G"));
      text.translate(QRectF(0, 0, 24, 24).center() - text.boundingRect().center());
      fill(text);
      break;
    }
    case Glyph::Speed: {
      QPainterPath arc;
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
      p.strokePath(route, QPen(c, 2, Qt::DashLine, Qt::RoundCap));
      fill(circle(5, 19, 2.5));
      stroke(circle(19, 5, 2.5));
      break;
    }
    case Glyph::Map: {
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
      line(3, 3, 21, 21);
      break;
  }
  p.restore();
}

QPixmap PaintFace(QSize size, Glyph glyph, Skin::Face face, bool playing) {
  struct Look {
    QRgb top, bottom, line, glyph;
    qreal shift;
  };
  Look look{0xff3a3e45, 0xff2b2e34, 0xff4d525a, 0xffd7dadf, 0};
  switch (face) {
    case Skin::Face::Normal:
      break;
    case Skin::Face::Hover:
      look = {0xff484d55, 0xff363a41, kAccent, 0xffffffff, 0};
      break;
    case Skin::Face::Pressed:
      look = {0xff1d1f23, 0xff2a2d33, kAccent, kAccentLight, 1};
      break;
    case Skin::Face::Disabled:
      look = {0xff2a2d32, 0xff2a2d32, 0xff363a40, 0xff5c6169, 0};
      break;
  }
  // While playing the transport glyphs glow amber, so every state of that set differs from idle.
  if (playing) {
    switch (face) {
      case Skin::Face::Normal:
        look.glyph = kAccent;
        look.line = kAccentDim;
        break;
      case Skin::Face::Hover:
        look.glyph = kAccentLight;
        break;
      case Skin::Face::Pressed:
        look.glyph = 0xffffffff;
        break;
      case Skin::Face::Disabled:
        look.glyph = kAccentDim;
        break;
    }
  }
  QPixmap pm = Canvas(size);
  QPainter p(&pm);
  const QRectF r(QPointF(0, 0), size);
  Panel(p, r, 5, Vertical(r, QColor(look.top), QColor(look.bottom)), QColor(look.line));
  if (face == Skin::Face::Normal || face == Skin::Face::Hover) {
    p.setPen(QColor(255, 255, 255, 28));
    p.drawLine(QPointF(5, 1.5), QPointF(size.width() - 5, 1.5));
  }
  const qreal side = std::min(size.width(), size.height()) - 12;
  const QRectF box(QPointF(0, 0), QSizeF(side, side));
  DrawGlyph(p, glyph, box.translated(r.center() - box.center() + QPointF(look.shift, look.shift)),
            QColor(look.glyph));
  return pm;
}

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

QPixmap PaintRate(const QString& label, bool normal) {
  QPixmap pm = Canvas(area::kRateIndicator.size());
  QPainter p(&pm);
  Recess(p, QRectF(pm.rect()), 4);
  Text(p, QRectF(pm.rect()), label, 13, QColor(normal ? kText : kAccent), Qt::AlignCenter, true);
  return pm;
}

QPixmap PaintVolume(int level) {
  QPixmap pm = Canvas(area::kVolumeIndicator.size());
  QPainter p(&pm);
  Recess(p, QRectF(pm.rect()), 4);
  for (int i = 0; i < 10; ++i) {
    const int h = 4 + i * 16 / 9;
    p.fillRect(QRect(6 + i * 4, 22 - h, 3, h), QColor(i < level ? kAccent : kLine));
  }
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
// `first` is the angle of 0, `perUnit` degrees per unit, up to `top` with a label every `step`.
QPixmap PaintDial(const QString& unit, qreal first, qreal perUnit, int top, int step, int redFrom) {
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

  auto at = [&](qreal value, qreal r) {
    const qreal a = qDegreesToRadians(first - value * perUnit);
    return c + QPointF(r * qCos(a), -r * qSin(a));
  };
  QPainterPath red;
  red.arcMoveTo(QRectF(c.x() - 53, c.y() - 53, 106, 106), first - redFrom * perUnit);
  red.arcTo(QRectF(c.x() - 53, c.y() - 53, 106, 106), first - redFrom * perUnit, -(top - redFrom) * perUnit);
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
  p.fillRect(QRectF(8, 3.5, 2, 5), QColor(kFrameLine));
  p.fillRect(QRectF(8, 9.5, 2, 2), QColor(kFrameLine));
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

// A dark picture with a large glyph and a line or two of text under it.
QPixmap PaintNotice(QSize size, Glyph glyph, const QString& title, const QString& detail) {
  QPixmap pm(size);
  pm.fill(QColor(kDeepWell));
  QPainter p(&pm);
  const qreal side = std::min(size.width(), size.height()) / 4.0;
  const QRectF box(size.width() / 2.0 - side / 2, size.height() / 2.0 - side, side, side);
  DrawGlyph(p, glyph, box, QColor(0xff4a4f57));
  Text(p, QRectF(0, box.bottom() + 14, size.width(), 26), title, 18, QColor(kText), Qt::AlignCenter, true);
  Text(p, QRectF(0, box.bottom() + 44, size.width(), 20), detail, 12, QColor(kTextDim));
  return pm;
}

std::unique_ptr<Skin>& CurrentSkin() {
  static std::unique_ptr<Skin> skin;
  return skin;
}

}  // namespace

Skin::Skin() {
  gScale_ = PaintScale({{"2", 2}, {"1", 27}, {"0", 52}, {"-1", 77}, {"-2", 102}});
  // The speed graph draws 0.47 px per km/h from y 98 of the strip.
  kmhScale_ = PaintScale({{"0", 98}, {"50", 74.5}, {"100", 51}, {"150", 27.5}, {"200", 4}});
  constexpr qreal kPxPerMph = 0.47 * 1.609344;
  mphScale_ = PaintScale(
      {{"0", 98}, {"40", 98 - 40 * kPxPerMph}, {"80", 98 - 80 * kPxPerMph}, {"120", 98 - 120 * kPxPerMph}});
  background_ = PaintBackground(gScale_);
  graphPanel_ = background_.copy(area::kGraphPanel);
  timeBar_ = background_.copy(area::kTimeBar);

  for (const SkinPlace& place : kButtonPlaces) {
    std::array<QPixmap, 8>& set = faces_[place.id];
    for (int f = 0; f < 4; ++f) {
      set[f] = PaintFace(place.rect.size(), GlyphOf(place.id), static_cast<Face>(f), false);
      set[f + 4] = IsTransportButton(place.id)
                       ? PaintFace(place.rect.size(), GlyphOf(place.id), static_cast<Face>(f), true)
                       : set[f];
    }
  }

  channel_ = PaintChannel(false);
  activeChannel_ = PaintChannel(true);
  thumb_ = PaintThumb(false);
  activeThumb_ = PaintThumb(true);

  const char16_t* const rates[] = {u"×1/8", u"×1/4", u"×1/2", u"×1", u"×2", u"×4", u"×8"};
  for (size_t i = 0; i < rates_.size(); ++i) rates_[i] = PaintRate(QString::fromUtf16(rates[i]), i == 3);
  for (int level = 0; level <= 10; ++level) volumes_[level] = PaintVolume(level);

  // Calibrated to the dashboard's needle tables: 0 km/h lies at 210 degrees, 95 km/h straight up;
  // 0 mph at 215 degrees, 56 mph straight up.
  kmhDial_ = PaintDial(QStringLiteral("km/h"), 210, 247.0 / 195, 200, 20, 140);
  mphDial_ = PaintDial(QStringLiteral("mph"), 215, 256.7 / 115.5, 120, 20, 80);
  eventMarker_ = PaintEventMarker();
  messageBox_ = PaintMessageBox();

  const QSize video = area::kFrontVideo.size();
  notices_[0] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("전방 카메라 없음"),
                            QStringLiteral("전방 영상이 없습니다"));
  notices_[1] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("후방 카메라 없음"),
                            QStringLiteral("후방 영상이 없습니다"));
  notices_[2] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("No front camera"),
                            QStringLiteral("This recording has no front picture"));
  notices_[3] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("No rear camera"),
                            QStringLiteral("This recording has no rear picture"));
  mapOffline_[0] = PaintNotice(area::kMapOffline, Glyph::Map, QStringLiteral("지도를 표시할 수 없습니다"),
                               QStringLiteral("인터넷 연결을 확인해 주세요"));
  mapOffline_[1] = PaintNotice(area::kMapOffline, Glyph::Map, QStringLiteral("Map not available"),
                               QStringLiteral("Check the internet connection"));
}

const Skin& Skin::Current() {
  std::unique_ptr<Skin>& skin = CurrentSkin();
  if (!skin) {
    skin = std::make_unique<Skin>();
    // Pixmaps go with the application object rather than at static destruction.
    qAddPostRoutine([] { CurrentSkin().reset(); });
  }
  return *skin;
}

QRect Skin::ButtonRect(int id) {
  for (const SkinPlace& place : kButtonPlaces)
    if (place.id == id) return place.rect;
  return {};
}

QRect Skin::LabelRect(int id) {
  for (const SkinPlace& place : kLabelPlaces)
    if (place.id == id) return place.rect;
  return {};
}

bool Skin::IsTransportButton(int id) {
  return id == button::kStop || id == button::kPlay || id == button::kPause;
}

QPixmap Skin::ButtonFace(int id, Face face, bool playing) const {
  const auto it = faces_.find(id);
  if (it == faces_.end()) return {};
  return it->second[static_cast<size_t>(face) + (playing ? 4 : 0)];
}

QPixmap Skin::RateIndicator(float rate) const {
  const float steps[] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
  for (size_t i = 0; i < rates_.size(); ++i)
    if (rate == steps[i]) return rates_[i];
  return rates_[3];
}

QPixmap Skin::VolumeIndicator(int level) const {
  return volumes_[static_cast<size_t>(std::clamp(level, 0, 10))];
}

QPixmap Skin::SpeedDial(bool kmh) const {
  return kmh ? kmhDial_ : mphDial_;
}

QPixmap Skin::ChannelNotice(Channel channel, int language) const {
  return notices_[(language == 0 ? 0 : 2) + (channel == Channel::Rear ? 1 : 0)];
}

QPixmap Skin::MapOffline(int language) const {
  return mapOffline_[language == 0 ? 0 : 1];
}

}  // namespace kv
