#include "recording/DashboardGeometry.h"

#include "common/Geodesy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kv {
namespace {

// Samples a drawing may read: the count, but never past the array really held.
int UsableSamples(const RecordingInfo& info) {
  return static_cast<int>(std::clamp<qint64>(static_cast<qint64>(info.samples.size()), 0, info.sampleCount));
}

const GSensorSample& G(const RecordingInfo& info, int index) {
  return info.samples[static_cast<size_t>(index)].g;
}

// A computed pixel as an int. The values come from file data (floats that may be huge or NaN),
// and converting such a double to int is undefined; far off-screen is as good as any there.
int Pixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::trunc(std::clamp(v, -1.0e6, 1.0e6)));
}

// A G value fit for arithmetic: a NaN from a damaged file draws at 0 g.
double Finite(double g) {
  return std::isnan(g) ? 0.0 : g;
}

// The first sample's value goes through single precision as the camera's own float did.
float AsFloat(double g) {
  const double limit = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(Finite(g), -limit, limit));
}

double Axis(const GSensorSample& g, int axis) {
  return axis == 0 ? g.x : axis == 1 ? g.y : g.z;
}

std::array<double, kGraphColumnCapacity>& ColumnAxis(GraphColumnValues& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool MatchesEvent(const GSensorSample& g, const EventList& events) {
  for (const RecordingEvent& e : events.events)
    if (g.x == e.x && g.y == e.y && g.z == e.z) return true;
  return false;
}

}  // namespace

QString FormatCoordinate(const char* text, bool latitude) {
  const QByteArrayView view =
      text ? QByteArrayView(text, static_cast<qsizetype>(std::strlen(text))) : QByteArrayView();
  double v = PositionTextNumber(view) / 100.0;
  // Beyond the globe (or "inf", "nan") is no position at all, as everywhere else.
  if (DegreesFromPositionText(view, latitude ? 90.0 : 180.0) == 0.0) v = 0.0;
  const char letter = v >= 0 ? (latitude ? 'N' : 'E') : (latitude ? 'S' : 'W');
  v = std::abs(v);
  const double deg = std::trunc(v);
  const double m = (v - deg) * 100;
  const double min = std::trunc(m);
  const double s = (m - min) * 60;
  const double sec = std::trunc(s);
  const double hund = std::trunc((s - sec) * 100);
  return QString::asprintf("%02d", static_cast<int>(deg)) + QChar(0x00B0) +
         QString::asprintf("%02d'  %02d.%02d \"  %c", static_cast<int>(min), static_cast<int>(sec),
                           static_cast<int>(hund), letter);
}

SpeedText SpeedReadout(int kmh, bool kmhUnit) {
  const int v = kmhUnit ? kmh : static_cast<int>(std::trunc(kmh * 0.621371192));
  if (v < 10) return {v, QString::asprintf("  %d", v)};
  if (v < 100) return {v, QString::asprintf(" %d", v)};
  return {v, QString::asprintf("%d", v)};
}

std::optional<InfoTexts> InfoLabelTexts(const RecordingInfo& info, double seconds) {
  const int count = UsableSamples(info);
  if (count < 1 || seconds == 0.0) return std::nullopt;
  const int i = std::min(SampleIndexAt(info, seconds), count - 1);
  const GpsSample& gps = info.samples[static_cast<size_t>(i)].gps;
  InfoTexts t;
  t.dateTime = QString::asprintf("%d.%02d.%02d  %02d:%02d:%02d", gps.year, gps.month, gps.day, gps.hour,
                                 gps.minute, gps.second);
  t.peakG = QString::asprintf("%.03f", info.peakG);
  t.latitude = FormatCoordinate(gps.latitude, true);
  t.longitude = FormatCoordinate(gps.longitude, false);
  return t;
}

std::array<QString, 3> GLabelTexts(const GSensorSample& g) {
  return {QString::asprintf("X: %.03f", g.x), QString::asprintf("Y: %.03f", g.y),
          QString::asprintf("Z: %.03f", g.z)};
}

QPoint NeedleTip(int kmh, bool kmhUnit) {
  // A negative speed from a damaged file rests at 0 rather than reading before the table.
  const int v = std::max(SpeedReadout(kmh, kmhUnit).value, 0);
  if (kmhUnit) return NeedleKmh[static_cast<size_t>(std::min<int>(v / 5, NeedleKmh.size() - 1))];
  const int index = static_cast<int>(std::trunc(v / 3.3));
  return NeedleMph[static_cast<size_t>(std::min<int>(index, NeedleMph.size() - 1))];
}

DashLabelColours DashLabelColour(int id) {
  constexpr QRgb kBackground = qRgb(48, 50, 54);
  switch (id) {
    case 1188:
      return {qRgb(130, 170, 255), kBackground};
    case 1193:
      return {qRgb(90, 220, 110), kBackground};
    case 1194:
      return {qRgb(190, 150, 255), kBackground};
    default:
      return {qRgb(255, 255, 255), kBackground};
  }
}

double ContrastRatio(QRgb a, QRgb b) {
  const auto luminance = [](QRgb c) {
    const auto linear = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double DialMarkAngle(int value, bool kmhUnit) {
  const int v = std::max(value, 0);
  const QPoint tip = kmhUnit ? NeedleKmh[static_cast<size_t>(std::min<int>(v / 5, NeedleKmh.size() - 1))]
                             : NeedleMph[static_cast<size_t>(std::min<int>(
                                   static_cast<int>(std::trunc(v / 3.3)), NeedleMph.size() - 1))];
  return std::atan2(kNeedleCentre.y() - tip.y(), tip.x() - kNeedleCentre.x()) * 180.0 / 3.141592653589793;
}

double SamplesPerColumn(double sampleRate, double len) {
  const double pxPerSecond = kGraphColumns / len;
  return sampleRate / pxPerSecond;
}

std::optional<int> GraphCursorX(double len, double pos) {
  if (!(len > 0) || !(pos >= 0)) return std::nullopt;
  const double x = pos * kGraphColumns / len + kGraphLeft;
  // trunc(x) > 398 exactly when x >= 399; compared before any conversion to int.
  if (!(x < kGraphRight + 1)) return std::nullopt;
  return static_cast<int>(std::trunc(x));
}

GravityTraces GravityGraph(const RecordingInfo& info, const EventList& events, double len) {
  GravityTraces out;
  const int count = UsableSamples(info);
  if (count < 1 || !(len > 0)) return out;
  const double perColumn = SamplesPerColumn(info.sampleRate, len);
  if (!(perColumn >= 0) || std::isinf(perColumn)) return out;

  // The sample each column shows, the same for all three axes: from position p, the first of the
  // next trunc(perColumn) + 1 samples that equals an event, else the one at p. Neither the
  // look-ahead nor the columns ever reach the last sample.
  std::vector<int> shown;
  double p = 0.0;
  for (int c = 0; c < kGraphColumns; ++c) {
    if (!(p < count - 1)) break;  // p only grows, so no later column has a sample either
    const int s = static_cast<int>(std::trunc(p));
    const double reach = std::min(std::trunc(perColumn), static_cast<double>(count - 2 - s));
    int k = 0;
    for (int j = 0; j <= static_cast<int>(reach); ++j)
      if (MatchesEvent(G(info, s + j), events)) {
        k = j;
        break;
      }
    p += perColumn;
    shown.push_back(s + k);
  }

  for (int axis = 0; axis < 3; ++axis) {
    const double g0 = Axis(G(info, 0), axis);
    Polyline& line = out.axes[static_cast<size_t>(axis)];
    line.reserve(shown.size() + 1);
    line.emplace_back(kGraphLeft, Pixel(574.0f - 25.0f * AsFloat(g0)));
    ColumnAxis(out.columns, axis)[0] = g0;
    for (size_t c = 0; c < shown.size(); ++c) {
      const double g = Axis(G(info, shown[c]), axis);
      ColumnAxis(out.columns, axis)[c] = g;
      line.emplace_back(kGraphLeft + static_cast<int>(c) + 1, Pixel(574 - 25 * Finite(g)));
    }
  }
  return out;
}

Polyline SpeedGraph(const RecordingInfo& info, double len) {
  Polyline line;
  const int count = UsableSamples(info);
  if (count < 1 || !(len >= 1.0)) return line;
  const double perColumn = SamplesPerColumn(info.sampleRate, len);
  if (!(perColumn >= 0)) return line;
  int v = 0;
  for (int c = 0; c < kGraphColumns; ++c) {
    const double s = std::trunc(c * perColumn);
    const bool inRange = s <= count - 1;
    if (inRange) v = info.samples[static_cast<size_t>(s)].gps.speed;
    const int y = Pixel(620 - 0.47 * std::min(v, 200));
    if (c == 0 || inRange) line.emplace_back(kGraphLeft + c, y);
    if (!inRange) break;  // the columns only move on, so none after this has a sample
  }
  return line;
}

std::optional<GSensorSample> OverlayGValues(const RecordingInfo& info, const EventList& events, double pos) {
  const int count = UsableSamples(info);
  if (count < 1 || !(pos >= 0)) return std::nullopt;
  const double index = std::trunc(info.sampleRate * pos);
  if (!(index >= 0 && index <= count - 1)) return std::nullopt;
  const double second = std::trunc(pos);
  for (const RecordingEvent& e : events.events)
    if (e.second == second) return GSensorSample{e.x, e.y, e.z};
  return G(info, static_cast<int>(index));
}

std::optional<int> EventMarkerX(int second, qint64 lengthMs) {
  if (lengthMs <= 0) return std::nullopt;
  const double x = std::trunc(second * 272.0 / (static_cast<double>(lengthMs) / 1000) + 118 - 10);
  if (!(x > 117 && x < 391)) return std::nullopt;
  return static_cast<int>(x);
}

namespace {

// Columns of the graph window for a media length: 11 per whole second, but none right of the
// window, where the window's shape clips them anyway.
int WindowColumns(qint64 lengthMs) {
  const qint64 seconds = lengthMs / 1000;
  if (seconds <= 0) return 0;
  constexpr qint64 visible = kGraphWindowWidth - kGraphWindowLeft;
  return static_cast<int>(std::min(std::min<qint64>(seconds, visible) * kGraphWindowPxPerSecond, visible));
}

// The sample of window column c, or nothing when it lies past the last.
std::optional<int> WindowSample(const RecordingInfo& info, int count, int c) {
  const double s = std::trunc(c * info.sampleRate / kGraphWindowPxPerSecond);
  if (!(s >= 0 && s <= count - 1)) return std::nullopt;
  return static_cast<int>(s);
}

}  // namespace

std::array<Polyline, 3> GraphWindowGravity(const RecordingInfo& info, qint64 lengthMs) {
  std::array<Polyline, 3> out;
  const int count = UsableSamples(info);
  const int columns = WindowColumns(lengthMs);
  if (count < 1 || columns < 1) return out;
  for (int axis = 0; axis < 3; ++axis) {
    Polyline& line = out[static_cast<size_t>(axis)];
    const double g0 = Finite(Axis(G(info, 0), axis));
    line.emplace_back(kGraphWindowLeft, Pixel(126.0f - 41.0f * AsFloat(g0)));
    for (int c = 0; c < columns; ++c)
      if (const std::optional<int> s = WindowSample(info, count, c))
        line.emplace_back(kGraphWindowLeft + c, Pixel(126 - 41 * Finite(Axis(G(info, *s), axis))));
  }
  return out;
}

Polyline GraphWindowSpeed(const RecordingInfo& info, qint64 lengthMs) {
  Polyline line;
  const int count = UsableSamples(info);
  const int columns = WindowColumns(lengthMs);
  if (count < 1 || columns < 1) return line;
  line.emplace_back(kGraphWindowLeft, Pixel(206 - 0.82 * info.samples[0].gps.speed));
  for (int c = 0; c < columns; ++c)
    if (const std::optional<int> s = WindowSample(info, count, c))
      line.emplace_back(kGraphWindowLeft + c,
                        Pixel(206 - 0.82 * info.samples[static_cast<size_t>(*s)].gps.speed));
  return line;
}

}  // namespace kv
