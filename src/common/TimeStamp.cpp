/*
 * Converts between camera seconds and calendar fields with gmtime_r and timegm, so no local time
 * zone is applied in either direction.
 */
#include "common/TimeStamp.h"

#include <ctime>

namespace kv {

CalendarTime BreakDownUtc(uint32_t secondsSince1970) {
  const time_t t = static_cast<time_t>(secondsSince1970);
  struct tm tm {};
  gmtime_r(&t, &tm);
  return CalendarTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

uint32_t SecondsSince1970(const CalendarTime& time) {
  struct tm tm {};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  const time_t t = timegm(&tm);
  // A time before 1970, or a timegm failure, gives 0 instead of wrapping to a large unsigned
  // value.
  return t < 0 ? 0u : static_cast<uint32_t>(t);
}

}  // namespace kv
