#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

// One sample of the drive data the camera appends to a recording. Axes in g with gravity taken
// out: x along the car (forward positive, so braking is negative), y across it (left positive),
// z vertical. Positions are the camera's texts, degrees and decimal minutes ("3728.2000",
// "12702.4000", a minus sign for south or west), at most 12 bytes; the files zero-pad them.
struct DriveSample {
  uint32_t stamp = 0;  // seconds since 1970-01-01 00:00:00, as the camera's clock shows
  float x = 0, y = 0, z = 0;
  QByteArray latitude, longitude;
  uint32_t speedTenths = 0;  // tenths of km/h
};

enum class DriveProfile {
  Normal,   // a drive through town: lights, turns and one hard braking beyond 1 g
  Parking,  // standing with the engine off: tiny noise and one knock on the car
};

// A believable drive around one town (Gaepo-dong, Seoul, near 37.47 N 127.04 E). The same
// arguments always give the same samples. `samplesPerSecond` samples share each whole-second
// stamp. The normal profile starts rolling, stops at red lights (speed 0), takes corners
// (lateral G up to about 0.3 g) and brakes hard exactly once (longitudinal spike near -1.25 g);
// nothing else comes near 0.7 g. The parking profile stands still with one knock of about 0.9 g.
std::vector<DriveSample> SyntheticDrive(const QDateTime& startUtc, int seconds, int samplesPerSecond = 10,
                                        int seed = 0, DriveProfile profile = DriveProfile::Normal);

// One drive a day for `days` days, each `minutes` long, starting at the time of day of
// `startUtc`. One sample a second: enough for a driving log, which keeps one fix per 10 seconds.
std::vector<DriveSample> SyntheticDays(const QDateTime& startUtc, int days, int minutes = 12);

// The camera's position text for decimal degrees: "ddmm.mmmm" for a latitude, "dddmm.mmmm" for a
// longitude, with a leading minus sign for south or west.
QByteArray LatitudeText(double degrees);
QByteArray LongitudeText(double degrees);

// Reads samples from a text file whose first line is "stamp,x,y,z,latitude,longitude,speed_kmh".
// stamp: "YYYY-MM-DD HH:MM:SS" (UTC) or whole seconds since 1970; x, y, z in g; latitude and
// longitude as the camera's position texts (copied as written, at most 12 bytes); speed in km/h.
// Blank lines are skipped. Nothing, with `error` set, for a missing file, a wrong header or a
// bad line.
std::optional<std::vector<DriveSample>> ReadDriveCsv(const QString& path, QString* error = nullptr);

// The samples whose stamps lie in [fromStamp, fromStamp + seconds).
std::vector<DriveSample> SliceDrive(const std::vector<DriveSample>& samples, uint32_t fromStamp, int seconds);

// A G-sensor event as the camera logs it: the strongest sample of a burst.
struct DriveEvent {
  uint32_t stamp = 0;
  float x = 0, y = 0, z = 0;
};

// Samples whose G magnitude is above `thresholdG` form bursts (a burst ends after two seconds
// below it); each burst gives one event at its strongest sample. At most `maxEvents`, the first.
std::vector<DriveEvent> FindEvents(const std::vector<DriveSample>& samples, double thresholdG = 0.7,
                                   int maxEvents = 5);

}  // namespace kv
