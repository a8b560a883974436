#pragma once
#include "map/DrivingLog.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace kv {

// The rules of the route window that do not need the window: the arguments of its page calls,
// the tracing walk through a trip, and the texts it shows.

// The seven trace fields of a record: steps done, longitude, latitude ("%.05f" decimal degrees),
// date "yyyy.mm.dd", time "hh:mm:ss", time shown and marker hidden (0 or 1).
QStringList TraceFields(int stepsDone, const DrivingLogRecord& record, bool timeShown, bool markerHidden);
// A record's position in decimal degrees at full precision (the fields above round it).
struct TracePosition {
  double latitude = 0, longitude = 0;
};
TracePosition RecordPosition(const DrivingLogRecord& record);

// "show_route"'s arguments for a trip: latitude and longitude ("%.04f") of every record from its
// first to its last index, leaving out records without a fix (a coordinate of exactly 0) and a
// point equal to the one before it. Indexes outside the records are left out.
QStringList RoutePointArgs(const std::vector<DrivingLogRecord>& records, const TripSummary& trip);

// Where tracing stands in one trip.
struct TraceCursor {
  int first = 0, last = 0;  // the trip's indexes
  int current = -1;         // the record shown next; -1: none
  int stepsDone = 0;
  int step = 1;  // records per tick

  int Span() const { return last - first; }
  // Progress for the slider, 0-100.
  int Progress() const;
  // One step on, stopping at the last record.
  void Advance();
  // Jumps to `percent` of the trip (0-100); false, with nothing moved but stepsDone, past the end.
  bool SeekPercent(int percent);
};

// The tracing speed box: text, records per tick, tick period.
struct TraceSpeed {
  const char16_t* text;
  int step;
  int intervalMs;
};
inline constexpr std::array<TraceSpeed, 4> kTraceSpeeds{{
    {u" X 1/2", 1, 250},
    {u" X 1", 1, 500},
    {u" X 2", 2, 500},
    {u" X 4", 4, 500},
}};

// A trip's statistics as the window shows them; in miles for English.
struct TripTexts {
  QString distance, drivingTime, stoppedTime, averageSpeed, maximumSpeed;
};
TripTexts FormatTripTexts(const TripSummary& trip, int language);
// The three unit labels (distance, average speed, maximum speed).
std::array<QString, 3> UnitLabels(int language);

// DRIVER and CAR_NO of the card's Setup/setup.ini (8-bit text in the ANSI code page); empty
// texts without a card or a file.
struct CardUser {
  QString driver, carNumber;
};
CardUser ReadCardUser(char sdDrive);

}  // namespace kv
