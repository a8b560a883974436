#include "map/DrivingLog.h"

#include "FuzzFile.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzFile(data, size, ".dat");
  kv::DrivingLog log;
  if (!kv::ReadDrivingLog(path, log)) return 0;
  // Whatever the positions say, no figure of a trip is ever NaN or infinite.
  for (const kv::TripSummary& t : log.trips) {
    if (!std::isfinite(t.distanceKm) || !std::isfinite(t.maximumKmh)) __builtin_trap();
    if (t.averageKmh && !std::isfinite(*t.averageKmh)) __builtin_trap();
    if (t.first < 0 || t.last >= static_cast<int>(log.records.size()) || t.first > t.last) __builtin_trap();
  }
  return 0;
}
