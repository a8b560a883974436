#pragma once
#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

namespace kv {

// One 32-byte record of a camera driving log: a fix every 10 seconds.
struct DrivingLogRecord {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char latitude[13] = {};   // ddmm.mmmm as the camera wrote it, always zero-terminated
  char longitude[13] = {};  // dddmm.mmmm
  int32_t speed = 0;        // whole km/h
  double segmentKm = 0;     // to the next record's position; 0 for the last and for fix jumps
};

// One trip: the records of one calendar date (plus the samples of earlier dates that moved not
// at all). `first` is the last record of the previous trip, so a drawn route joins up.
struct TripSummary {
  int first = 0;
  int last = 0;
  // Floats, as the trip table keeps them: "%.01f" of a float and of a double round some values
  // (0.15) differently, and the route window shows these with one decimal.
  std::optional<float> averageKmh;  // empty when no sample was a driving one
  float maximumKmh = 0;
  float distanceKm = 0;
  int32_t stoppedSeconds = 0;
  int32_t drivingSeconds = 0;
  // The three texts of the trip list: "   001", "2024-03-05", "9:5:7~10:0:0".
  QString number;
  QString date;
  QString range;
};

struct DrivingLog {
  std::vector<DrivingLogRecord> records;
  std::vector<TripSummary> trips;
};

// The most records a log may hold: 5,825 hours of driving at one record per 10 seconds.
inline constexpr long long kMaxDrivingLogRecords = 2LL * 1024 * 1024;

// Reads a driving log into `log` and computes its trips. A file that cannot be opened (missing,
// unreadable, not a regular file), shorter than one record, larger than any camera writes, that
// cannot be read to its end or that holds a time stamp after 2100 is not a log: false, with
// records and trips emptied. A stop requested through `stop` (a read on a worker
// that is no longer wanted) ends the reading within a block of records: false, emptied as well.
bool ReadDrivingLog(const QString& path, DrivingLog& log, std::stop_token stop = {});

// Splits `log.records` into trips by calendar date and fills `log.trips` (replacing it).
void ComputeTrips(DrivingLog& log);

}  // namespace kv
