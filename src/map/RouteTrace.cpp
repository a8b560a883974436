/*
 * Turns driving-log records and trip summaries into what the route window passes to its page and
 * shows in its fields. The trace fields, the route point list and the position all read a record's
 * coordinate text through Text, so an unterminated field is never read past its array. TraceCursor
 * holds where tracing stands inside one trip; its methods assume that current equals first plus
 * stepsDone. ReadCardUser is the only function that reads a file.
 */
#include "map/RouteTrace.h"

#include "common/Geodesy.h"
#include "platform/DriveTable.h"
#include "settings/BIniFile.h"

#include <QByteArrayView>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {
namespace {

constexpr double kMilesPerKm = 0.621371192;

QByteArrayView Text(const char (&text)[13]) {
  // The view stops at the first zero byte, or at 12 bytes when there is none.
  return QByteArrayView(text, static_cast<qsizetype>(::strnlen(text, sizeof text - 1)));
}

QString Duration(int32_t seconds) {
  const int s = seconds < 0 ? 0 : seconds;
  // Negative values show as zero, and hours do not wrap: 90061 seconds gives "25:01:01".
  return QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

TracePosition RecordPosition(const DrivingLogRecord& r) {
  return {DegreesFromPositionText(Text(r.latitude), 90.0), DegreesFromPositionText(Text(r.longitude))};
}

QStringList TraceFields(int stepsDone, const DrivingLogRecord& r, bool timeShown, bool markerHidden) {
  const auto [lat, lon] = RecordPosition(r);
  // Longitude comes before latitude. No field can contain a comma, so the split always yields
  // seven strings.
  return QString::asprintf("%d,%.05f,%.05f,%04d.%02d.%02d,%02d:%02d:%02d,%d,%d", stepsDone, lon, lat, r.year,
                           r.month, r.day, r.hour, r.minute, r.second, timeShown ? 1 : 0,
                           markerHidden ? 1 : 0)
      .split(u',');
}

QStringList RoutePointArgs(const std::vector<DrivingLogRecord>& records, const TripSummary& trip) {
  QStringList args;
  const int count = static_cast<int>(records.size());
  bool any = false;
  double prevLat = 0, prevLon = 0;
  for (int i = std::max(trip.first, 0); i <= trip.last && i < count; ++i) {
    const DrivingLogRecord& r = records[static_cast<size_t>(i)];
    // Skips a record whose coordinate text reads as the number 0.
    if (PositionTextNumber(Text(r.latitude)) / 100 == 0.0 ||
        PositionTextNumber(Text(r.longitude)) / 100 == 0.0)
      continue;
    const double lat = DegreesFromPositionText(Text(r.latitude), 90.0);
    const double lon = DegreesFromPositionText(Text(r.longitude));
    if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
    // Duplicates are compared at full precision, so two neighbours that differ slightly can still
    // print the same "%.04f" pair.
    if (any && lat == prevLat && lon == prevLon) continue;
    any = true;
    prevLat = lat;
    prevLon = lon;
    args << QString::asprintf("%.04f", lat) << QString::asprintf("%.04f", lon);
  }
  return args;
}

int TraceCursor::Progress() const {
  const int n = Span();
  // Integer percent: 7 steps of a span of 30 gives 23. An empty span gives 0.
  return n > 0 ? std::clamp(stepsDone * 100 / n, 0, 100) : 0;
}

void TraceCursor::Advance() {
  const int n = Span();
  // An overshoot lands exactly on the last record: with first 10, last 20, stepsDone 8 and step 4,
  // the step ends at stepsDone 10 and current 20.
  if (stepsDone + step > n) {
    stepsDone = n;
    current = last;
  } else {
    stepsDone += step;
    current += step;
  }
}

bool TraceCursor::SeekPercent(int percent) {
  const int n = Span();
  // A span of 30 at 50 percent gives stepsDone 15, so current becomes first+15. A percent above
  // 100 can give more than the span.
  stepsDone = static_cast<int>(std::trunc(static_cast<double>(n) / 100.0 * percent));
  if (stepsDone > n) return false;
  current = first + stepsDone;
  return true;
}

TripTexts FormatTripTexts(const TripSummary& trip, int language) {
  // Only language 1 converts, applying the km-to-mile factor to the distance and to both speeds.
  const double k = language == 1 ? kMilesPerKm : 1.0;
  TripTexts t;
  t.distance = QString::asprintf("%.01f", trip.distanceKm * k);
  t.drivingTime = Duration(trip.drivingSeconds);
  t.stoppedTime = Duration(trip.stoppedSeconds);
  // A trip that never moved has no average; it shows as 0.
  t.averageSpeed = QString::asprintf("%.01f", trip.averageKmh.value_or(0.0) * k);
  t.maximumSpeed = QString::asprintf("%.01f", trip.maximumKmh * k);
  return t;
}

std::array<QString, 3> UnitLabels(int language) {
  if (language == 1) return {QStringLiteral("mile"), QStringLiteral("mile/h"), QStringLiteral("mile/h")};
  return {QStringLiteral("km"), QStringLiteral("km/h"), QStringLiteral("km/h")};
}

CardUser ReadCardUser(char sdDrive) {
  // A drive letter of 0 means no card.
  if (sdDrive == 0) return {};
  const QString root = DriveRoot(sdDrive);
  if (root.isEmpty()) return {};
  const QString path = root + QStringLiteral("/Setup/setup.ini");
  if (!QFileInfo::exists(path)) return {};
  const CBIniFile ini(path, ProfileText::Ansi);
  const QString section = QStringLiteral("USER_SETUP");
  return {ini.GetString(section, QStringLiteral("DRIVER"), QString(), 256),
          ini.GetString(section, QStringLiteral("CAR_NO"), QString(), 256)};
}

}  // namespace kv
