#pragma once
// The painters behind Skin: used by the skin's own files only.
#include "ui/controls/Skin.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPixmap>
#include <QString>

#include <initializer_list>
#include <utility>

class QPainter;

namespace kv::skin {

// Primitives.
QPixmap Canvas(QSize size);
QLinearGradient Vertical(const QRectF& r, QColor top, QColor bottom);
// A rounded panel with a crisp 1-px outline.
void Panel(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, QColor line);
// A panel sunk into the body: dark fill, dark upper edge, light lower edge.
void Recess(QPainter& p, const QRectF& r, qreal radius, QRgb fill = palette::kWell);
void Text(QPainter& p, const QRectF& r, const QString& s, int pixels, QColor colour,
          int flags = Qt::AlignCenter, bool bold = false);

// Glyphs.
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

Glyph GlyphOf(int id);
// Draws a glyph designed on a 24 x 24 grid, scaled into the square centred in `box`.
void DrawGlyph(QPainter& p, Glyph glyph, const QRectF& box, QColor c);

// Buttons.
QPixmap PaintFace(QSize size, Glyph glyph, Skin::Face face, bool playing);

// Window and panels.
QPixmap PaintBackground(const QPixmap& gScale);
QPixmap PaintMessageBox();

// Seek bar, scales and dial.
QPixmap PaintChannel(bool active);
QPixmap PaintThumb(bool active);
// Scale strips beside the graph: `marks` are (value text, y in the strip).
QPixmap PaintScale(std::initializer_list<std::pair<const char*, qreal>> marks);
// The speed dial in km/h or mph, up to `top` with a label every `step`, red from `redFrom`; each
// mark at the angle of the needle for that speed.
QPixmap PaintDial(const QString& unit, bool kmhUnit, int top, int step, int redFrom);

// Indicators and notices.
QPixmap PaintRate(const QString& label, bool normal);
QPixmap PaintVolume(int level);
QPixmap PaintEventMarker();
// A dark picture with a large glyph and a line or two of text under it.
QPixmap PaintNotice(QSize size, Glyph glyph, const QString& title, const QString& detail);

}  // namespace kv::skin
