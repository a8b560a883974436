#pragma once
// The dashboard's painted pieces that need no window: the palette, a few shapes and the speed dial
// with its needle. The skin paints them into its pictures, clip export into video frames.
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace kv {

// The skin's palette, for everything painted in the same look.
namespace palette {
// Charcoal greys, one amber accent.
inline constexpr QRgb kFrameLine = 0xff0e0f11;
inline constexpr QRgb kBodyTop = 0xff2c2f35;
inline constexpr QRgb kBodyBottom = 0xff202328;
inline constexpr QRgb kHighlight = 0xff41454d;
inline constexpr QRgb kLine = 0xff3a3e45;
inline constexpr QRgb kWell = 0xff15171a;
inline constexpr QRgb kDeepWell = 0xff0b0c0e;
inline constexpr QRgb kText = 0xffe6e8eb;
inline constexpr QRgb kTextDim = 0xff8b9098;
inline constexpr QRgb kAccent = 0xffe8913a;
inline constexpr QRgb kAccentLight = 0xfff5b46e;
inline constexpr QRgb kAccentDim = 0xff8a5a2c;
inline constexpr QRgb kMessagePanel = 0xff6a6d71;  // the message box's brush, RGB(106,109,113)
}  // namespace palette

// Where the speed dial sits in the main window; the needle's centre and tips are in the same
// window coordinates (DashboardGeometry.h).
inline constexpr QRect kSpeedDialRect(403, 462, 144, 185);

namespace skin {

QLinearGradient Vertical(const QRectF& r, QColor top, QColor bottom);
// A rounded panel with a crisp 1-px outline.
void Panel(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, QColor line);
// A panel sunk into the body: dark fill, dark upper edge, light lower edge.
void Recess(QPainter& p, const QRectF& r, qreal radius, QRgb fill = palette::kWell);
void Text(QPainter& p, const QRectF& r, const QString& s, int pixels, QColor colour,
          int flags = Qt::AlignCenter, bool bold = false);

// The face of the speed dial in km/h or mph, up to `top` with a label every `step`, red from
// `redFrom`; each mark at the angle of the needle for that speed. Painted with the dial's top left
// at (0, 0), kSpeedDialRect's size.
void PaintDialFace(QPainter& p, const QString& unit, bool kmhUnit, int top, int step, int redFrom);
// The dial of the unit: km/h up to 200, mph up to 120.
void PaintSpeedDialFace(QPainter& p, bool kmhUnit);
// The needle for a speed held in km/h, with the dial's top left at (0, 0).
void PaintSpeedNeedle(QPainter& p, int kmh, bool kmhUnit);

}  // namespace skin

// The dial of the unit with the needle at `kmh` (none when not given), kSpeedDialRect's size,
// on a transparent ground.
QImage SpeedDialImage(bool kmhUnit, std::optional<int> kmh);

}  // namespace kv
