#pragma once
// The painters behind Skin: used by the skin's own files only.
#include "recording/DashPainting.h"
#include "ui/controls/Skin.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPixmap>
#include <QString>

#include <initializer_list>
#include <utility>

class QPainter;

namespace kv::skin {

// Primitives (the shapes shared with the dial are in recording/DashPainting.h).
QPixmap Canvas(QSize size);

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
