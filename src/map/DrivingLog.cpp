#include "map/DrivingLog.h"

#include "common/Geodesy.h"
#include "common/TimeStamp.h"
#include "platform/SafeFile.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <new>

namespace kv {
namespace {

constexpr qint64 kRecordSize = 32;
// A camera writes one record every 10 seconds, so 2 Mi records (a 64 MiB file) are 5,825 hours
// of driving, eight years at two hours a day; anything larger is not a log. Without this limit a
// file of valid records could ask for gigabytes, and the process would be killed rather than
// told.
constexpr qint64 kMaxRecords = kMaxDrivingLogRecords;
// Records per read: one read a megabyte rather than four reads a record.
constexpr qint64 kBlockRecords = 32 * 1024;
constexpr int kLastYear = 2100;
// A fix that moved further than this between two records jumped; the leg is not counted.
constexpr double kMaxSegmentKm = 1.0;
constexpr int32_t kSecondsPerSample = 10;

uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

QByteArrayView PositionText(const char (&text)[13]) {
  return QByteArrayView(text, static_cast<qsizetype>(::strnlen(text, sizeof text - 1)));
}

// Fills one record from its 32 file bytes; false for a time stamp after kLastYear. The stamp is
// unsigned from 1970, so the early limit of 1900 can never be reached.
bool DecodeRecord(const unsigned char* bytes, DrivingLogRecord& record) {
  const CalendarTime t = BreakDownUtc(LittleEndian32(bytes));
  if (t.year < 1900 || t.year > kLastYear) return false;
  record.year = t.year;
  record.month = t.month;
  record.day = t.day;
  record.hour = t.hour;
  record.minute = t.minute;
  record.second = t.second;
  std::memcpy(record.latitude, bytes + 4, 12);
  record.latitude[12] = 0;
  std::memcpy(record.longitude, bytes + 16, 12);
  record.longitude[12] = 0;
  // At most 429496729, which fits.
  record.speed = static_cast<int32_t>(LittleEndian32(bytes + 28) / 10);
  return true;
}

// Reads `count` records block by block; memory grows only with what was really read, so a size
// that lies (a file cut under us, a card pulled) costs nothing up front.
bool ReadRecords(QFile& file, qint64 count, std::vector<DrivingLogRecord>& records,
                 const std::stop_token& stop) {
  QByteArray block;
  for (qint64 done = 0; done < count;) {
    if (stop.stop_requested()) return false;
    const qint64 n = std::min(kBlockRecords, count - done);
    block.resize(static_cast<qsizetype>(n * kRecordSize));
    // A file that shrank under us, or a card pulled mid-read, is not a whole log.
    if (file.read(block.data(), block.size()) != block.size()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    for (qint64 k = 0; k < n; ++k) {
      DrivingLogRecord record;
      if (!DecodeRecord(bytes + k * kRecordSize, record)) return false;
      records.push_back(record);
    }
    done += n;
  }
  return true;
}

// False when stopped part way.
bool ComputeSegments(std::vector<DrivingLogRecord>& records, const std::stop_token& stop) {
  if (records.size() < 2) return true;
  double lat = DegreesFromPositionText(PositionText(records[0].latitude), 90.0);
  double lon = DegreesFromPositionText(PositionText(records[0].longitude));
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    if (i % static_cast<size_t>(kBlockRecords) == 0 && stop.stop_requested()) return false;
    const double nextLat = DegreesFromPositionText(PositionText(records[i + 1].latitude), 90.0);
    const double nextLon = DegreesFromPositionText(PositionText(records[i + 1].longitude));
    const double km = GeodesicDistanceKm(lat, lon, nextLat, nextLon);
    records[i].segmentKm = km > kMaxSegmentKm ? 0.0 : km;
    lat = nextLat;
    lon = nextLon;
  }
  return true;
}

bool SameDate(const DrivingLogRecord& a, const DrivingLogRecord& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

struct Accumulators {
  double distanceKm = 0;
  double speedSum = 0;
  double maximumKmh = 0;
  int64_t drivingSamples = 0;
  int64_t stoppedSamples = 0;
};

// False when stopped part way; the trips are then incomplete.
bool ComputeTripsUntil(DrivingLog& log, const std::stop_token& stop) {
  log.trips.clear();
  const std::vector<DrivingLogRecord>& records = log.records;
  const int count = static_cast<int>(records.size());

  Accumulators acc;
  int previousLast = 0;
  int first = 0;
  for (int i = 0; i < count; ++i) {
    if (i % kBlockRecords == 0 && stop.stop_requested()) return false;
    const DrivingLogRecord& r = records[static_cast<size_t>(i)];
    if (i + 1 < count && SameDate(r, records[static_cast<size_t>(i) + 1])) {
      acc.distanceKm += r.segmentKm;
      acc.speedSum += r.speed;
      acc.maximumKmh = std::max(acc.maximumKmh, static_cast<double>(r.speed));
      // Standing still with a fix on the next sample is stopped; without a fix (latitude 0, or
      // a negative text) the camera cannot tell, and the sample counts as driving.
      const double nextLatitude =
          DegreesFromPositionText(PositionText(records[static_cast<size_t>(i) + 1].latitude), 90.0);
      if (nextLatitude > 0 && r.speed == 0)
        ++acc.stoppedSamples;
      else
        ++acc.drivingSamples;
      continue;
    }
    // The last record of a date closes a trip only when the car moved; otherwise the samples
    // run on into the next date's trip.
    if (acc.distanceKm <= 0) continue;

    const int k = static_cast<int>(log.trips.size());
    const DrivingLogRecord& s = records[static_cast<size_t>(k == 0 ? 0 : previousLast + 1)];
    TripSummary trip;
    trip.first = first;
    trip.last = i;
    trip.number = QString::asprintf("   %03d", k + 1);
    trip.date = QString::asprintf("%04d-%02d-%02d", r.year, r.month, r.day);
    trip.range =
        QString::asprintf("%d:%d:%d~%d:%d:%d", s.hour, s.minute, s.second, r.hour, r.minute, r.second);
    // At most kMaxRecords samples of 10 seconds, which fits in 32 bits.
    trip.drivingSeconds = static_cast<int32_t>(acc.drivingSamples * kSecondsPerSample);
    trip.stoppedSeconds = static_cast<int32_t>(acc.stoppedSamples * kSecondsPerSample);
    if (acc.drivingSamples > 0)
      trip.averageKmh = static_cast<float>(acc.speedSum / static_cast<double>(acc.drivingSamples));
    trip.maximumKmh = static_cast<float>(acc.maximumKmh);
    trip.distanceKm = static_cast<float>(acc.distanceKm);
    log.trips.push_back(std::move(trip));

    previousLast = i;
    first = i;
    acc = Accumulators{};
  }
  return true;
}

}  // namespace

bool ReadDrivingLog(const QString& path, DrivingLog& log, std::stop_token stop) {
  // The earlier log is gone whatever happens; trips go with the records so that no trip is left
  // pointing at records that no longer exist.
  log.records.clear();
  log.records.shrink_to_fit();
  log.trips.clear();

  QFile file;
  // A FIFO or device node named like a log would block or never end: only a regular file. One
  // that cannot be read is not a log either, never an empty success.
  if (!OpenRegularFile(file, path, QIODevice::ReadOnly, Links::Follow)) return false;

  const qint64 size = file.size();
  if (size < kRecordSize) return false;
  const qint64 count = size / kRecordSize;
  if (count > kMaxRecords) return false;

  bool read = false;
  try {
    // Room only (bounded by the limit above); pages are touched as records are really read.
    log.records.reserve(static_cast<size_t>(count));
    read = ReadRecords(file, count, log.records, stop);
  } catch (const std::bad_alloc&) {
    read = false;
  }
  if (!read || !ComputeSegments(log.records, stop) || !ComputeTripsUntil(log, stop)) {
    log.records.clear();
    log.records.shrink_to_fit();
    log.trips.clear();
    return false;
  }
  return true;
}

void ComputeTrips(DrivingLog& log) {
  ComputeTripsUntil(log, std::stop_token{});
}

}  // namespace kv
