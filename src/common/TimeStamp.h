#pragma once
#include <cstdint>

namespace kv {

struct CalendarTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The camera stamps samples with seconds since 1970-01-01 00:00:00 and means them as they are:
// they are broken down without any zone offset, and the process time zone is never touched.
CalendarTime BreakDownUtc(uint32_t secondsSince1970);
// The inverse, for writers of camera files.
uint32_t SecondsSince1970(const CalendarTime& time);

}  // namespace kv
