#pragma once
// How the drive data becomes the dashboard's pixels and texts: the speedometer, the strip graph
// under it, the labels, the event markers on the time bar and the graph window's traces. Pure
// functions of the recording, so every number is checked without a window.
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"

#include <QPoint>
#include <QRgb>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kv {

// A trace as drawn: the first point is where the pen starts, every later one is a line to it.
using Polyline = std::vector<QPoint>;

// ---- texts ----

// "37°35'  07.40 \"  N" from a position text in degrees and decimal minutes ("3735.1234"); a
// minus sign gives S (latitude) or W (longitude). A text that is no sensible number reads as 0.
QString FormatCoordinate(const char* text, bool latitude);

struct SpeedText {
  int value = 0;  // in the unit shown
  QString text;   // padded to three characters while the value has fewer digits
};
// The read-out of a speed held in km/h, shown in km/h or in miles per hour.
SpeedText SpeedReadout(int kmh, bool kmhUnit);

// Label 1189 (sample date and time), 1190 (peak G), 1191 and 1192 (latitude, longitude).
struct InfoTexts {
  QString dateTime, peakG, latitude, longitude;
};
// The texts for a playing position in seconds; nothing without samples, and nothing at exactly
// 0.0 s (before the first tick the labels keep what they show).
std::optional<InfoTexts> InfoLabelTexts(const RecordingInfo& info, double seconds);

// "X: 0.123", "Y: …", "Z: …" for labels 1188, 1193 and 1194.
std::array<QString, 3> GLabelTexts(const GSensorSample& g);

// Text and background of the dashboard labels 1188–1194. The G labels keep the hue of their
// trace (blue X, green Y, violet Z) in tints light enough to read on a darker grey; every label
// has a contrast ratio of at least 4.5.
struct DashLabelColours {
  QRgb text;
  QRgb background;
};
DashLabelColours DashLabelColour(int id);
// The WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(QRgb a, QRgb b);

// ---- speedometer ----

// Where the needle ends, 5 km/h or 3.3 mph per entry from 0 up.
inline constexpr std::array<QPoint, 40> NeedleKmh{{
    {431, 558}, {429, 554}, {427, 549}, {426, 544}, {425, 538}, {424, 533}, {425, 527}, {426, 522},
    {427, 516}, {430, 512}, {433, 507}, {436, 503}, {439, 499}, {443, 496}, {447, 492}, {452, 490},
    {458, 487}, {462, 486}, {468, 485}, {473, 485}, {480, 486}, {484, 487}, {490, 489}, {495, 491},
    {500, 493}, {504, 496}, {507, 500}, {511, 503}, {514, 508}, {516, 512}, {518, 517}, {519, 523},
    {521, 529}, {520, 533}, {520, 539}, {520, 543}, {519, 550}, {517, 554}, {514, 559}, {511, 563},
}};
inline constexpr std::array<QPoint, 36> NeedleMph{{
    {432, 563}, {429, 558}, {427, 553}, {425, 546}, {424, 540}, {424, 535}, {425, 529}, {426, 523},
    {427, 517}, {429, 512}, {432, 507}, {436, 502}, {441, 497}, {446, 493}, {452, 490}, {459, 487},
    {465, 486}, {472, 485}, {480, 486}, {487, 487}, {493, 490}, {499, 493}, {504, 497}, {509, 501},
    {513, 506}, {516, 511}, {519, 516}, {520, 521}, {521, 527}, {522, 534}, {522, 539}, {521, 545},
    {519, 551}, {517, 557}, {514, 562}, {510, 567},
}};
inline constexpr QPoint kNeedleCentre(473, 534);
// The needle's tip for a speed held in km/h; speeds past the end of the dial stay at its last mark.
QPoint NeedleTip(int kmh, bool kmhUnit);
// The angle (degrees, counter-clockwise from pointing right, as for QPainter arcs) at which the
// needle points for `value` in the dial's own unit (km/h, or mph when !kmhUnit): where the dial
// paints that value's mark.
double DialMarkAngle(int value, bool kmhUnit);

// ---- the strip graph under the dial ----

inline constexpr int kGraphLeft = 73;      // column 0
inline constexpr int kGraphColumns = 325;  // so x runs 73 … 398
inline constexpr int kGraphRight = kGraphLeft + kGraphColumns;
inline constexpr int kGraphColumnCapacity = 392;

// The G values of each drawn column of the gravity graph, read back when the graph is clicked.
struct GraphColumnValues {
  std::array<double, kGraphColumnCapacity> x{}, y{}, z{};
};

// Samples that one column covers for a length in seconds; infinite or NaN when it means nothing.
double SamplesPerColumn(double sampleRate, double len);

// The red cursor's x for position `pos` of a length `len` (both seconds); nothing right of the
// graph, for a negative position, or without a length.
std::optional<int> GraphCursorX(double len, double pos);

struct GravityTraces {
  std::array<Polyline, 3> axes;  // X, Y, Z
  GraphColumnValues columns;
};
// The three G traces over a length in seconds (25 px per g, y 574 is 0 g). A column that skips
// samples takes the first of them equal to an event's G values, so an event's peak stays visible.
// Empty without samples or without a length.
GravityTraces GravityGraph(const RecordingInfo& info, const EventList& events, double len);

// The speed trace (0.47 px per km/h from y 620, capped at 200 km/h); empty without samples or for
// a length under one second.
Polyline SpeedGraph(const RecordingInfo& info, double len);

// The G values for labels 1188, 1193 and 1194 at position `pos` (seconds): an event at that
// whole second wins over the sample. Nothing past the last sample or for a negative position.
std::optional<GSensorSample> OverlayGValues(const RecordingInfo& info, const EventList& events, double pos);

// ---- time bar ----

inline constexpr int kEventMarkerTop = 415;
// The left edge of an event's marker on the time bar; nothing when it would leave the bar or the
// media has no length.
std::optional<int> EventMarkerX(int second, qint64 lengthMs);

// ---- graph window ----

inline constexpr int kGraphWindowWidth = 803;
inline constexpr int kGraphWindowHeight = 258;
inline constexpr int kGraphWindowLeft = 71;
inline constexpr int kGraphWindowPxPerSecond = 11;

// The graph window's traces over the whole media length, 11 px per second (41 px per g with
// 0 g at y 126; 0.82 px per km/h with standstill at y 206, no cap). Empty under one second of
// media or without samples; columns right of the window are left out.
std::array<Polyline, 3> GraphWindowGravity(const RecordingInfo& info, qint64 lengthMs);
Polyline GraphWindowSpeed(const RecordingInfo& info, qint64 lengthMs);

}  // namespace kv
