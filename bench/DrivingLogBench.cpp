/*
 * Benchmarks reading and processing a driving log. LogPath writes a temporary file of a million
 * 32-byte records once. BM_ReadDrivingLog parses the whole file on each iteration,
 * BM_PlainReadOfTheLog reads the same bytes without parsing as a floor, and BM_ComputeTrips times
 * only trip computation on a log read before its loop. Each record holds a little-endian 32-bit
 * time at offset 0, two text fields of at most 12 bytes at offsets 4 and 16, and a little-endian
 * 32-bit value at offset 28.
 */
#include "map/DrivingLog.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRecords = 1'000'000;

// Byte i takes bits 8i to 8i + 7, so 0x01020304 is written as 04 03 02 01.
void AppendLittleEndian32(char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// About four months of driving, one fix every 10 seconds: the car creeps north-east at city
// speed, stands now and then, and the date changes every 8640 records.
const QString& LogPath() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("drive.dat"));
    QByteArray bytes(qsizetype{kRecords} * 32, '\0');
    char text[32];
    for (int i = 0; i < kRecords; ++i) {
      char* r = bytes.data() + qsizetype{i} * 32;
      // Times start at 1,700,000,000 and step by 10, one record every 10 seconds.
      AppendLittleEndian32(r, 1'700'000'000u + static_cast<uint32_t>(i) * 10u);
      // Climbs from 0.00 to 49.99 in steps of 0.01 and wraps every 5000 records, so record 5001
      // gives 0.01 again.
      const double minutes = (i % 5000) * 0.01;
      std::snprintf(text, sizeof text, "37%07.4f", minutes / 2);
      // The text is copied without its terminator, and the rest of the field stays zero from the
      // buffer's fill; record 4000 gives minutes 40, halved to 20, so the field holds 3720.0000.
      std::memcpy(r + 4, text, std::min<size_t>(12, std::strlen(text)));
      std::snprintf(text, sizeof text, "127%07.4f", minutes / 3);
      std::memcpy(r + 16, text, std::min<size_t>(12, std::strlen(text)));
      // Every seventh record gets 0 and the others get 300 to 699: record 7 gives 0, record 8
      // gives 300 + 8 = 308.
      AppendLittleEndian32(r + 28, i % 7 == 0 ? 0u : static_cast<uint32_t>(300 + i % 400));
    }
    QFile file(p);
    // Aborts rather than benchmark a missing or short file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
    return p;
  }();
  return path;
}

void BM_ReadDrivingLog(benchmark::State& state) {
  const QString& path = LogPath();
  for (auto _ : state) {
    kv::DrivingLog log;
    if (!kv::ReadDrivingLog(path, log) || log.records.size() != kRecords) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(log.trips.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadDrivingLog)->Unit(benchmark::kMillisecond);

// The reference: the same file's bytes read whole, nothing made of them.
void BM_PlainReadOfTheLog(benchmark::State& state) {
  const QString& path = LogPath();
  for (auto _ : state) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("open failed");
    const QByteArray bytes = file.readAll();
    if (bytes.size() != qsizetype{kRecords} * 32) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes.constData());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PlainReadOfTheLog)->Unit(benchmark::kMillisecond);

void BM_ComputeTrips(benchmark::State& state) {
  kv::DrivingLog log;
  // The log is read once outside the loop, so only ComputeTrips is timed, re-run on the same
  // records every iteration.
  if (!kv::ReadDrivingLog(LogPath(), log)) state.SkipWithError("read failed");
  for (auto _ : state) {
    kv::ComputeTrips(log);
    benchmark::DoNotOptimize(log.trips.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ComputeTrips)->Unit(benchmark::kMillisecond);

}  // namespace
