#include "recording/RecordingInfo.h"

#include "../tests/recording/RecordingFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

// Reading the drive data of a full recording (9000 samples, the most the camera writes) against
// reading the same 400 KB of tail bytes with one plain read. The reader does three bulk reads and a
// handful of small ones, then fills 9000 zeroed 80-byte entries (dates, G, texts, peak), so it
// runs about ten times the plain read (a page-cache copy): roughly 0.12 ms against 0.011 ms on the
// development machine. Compare the two "bytes_per_second" counters for the ratio.

namespace {

struct Recording {
  QTemporaryDir dir;
  QString path;
  qint64 tailOffset = 0, tailBytes = 0;
};

const Recording& FullRecording() {
  static Recording r = [] {
    Recording made;
    kv::test::RecordingFixture f;
    f.Fill(kv::kMaxSamples);
    f.media = QByteArray(4 << 20, '\x11');  // some media in front, as a real clip has
    f.durationMs = 300000;
    const QByteArray bytes = f.Build();
    made.path = made.dir.filePath(QStringLiteral("drf0_20240101_120000.mp4"));
    QFile out(made.path);
    if (out.open(QIODevice::WriteOnly)) out.write(bytes);
    made.tailOffset = f.MoovEnd();
    made.tailBytes = bytes.size() - f.MoovEnd();
    return made;
  }();
  return r;
}

void BM_ReadRecordingInfo(benchmark::State& state) {
  const Recording& r = FullRecording();
  for (auto _ : state) {
    kv::RecordingInfo info;
    if (kv::ReadRecordingInfo(r.path, true, info, r.path) != 2) state.SkipWithError("not read");
    benchmark::DoNotOptimize(info.samples.data());
  }
  state.SetBytesProcessed(state.iterations() * r.tailBytes);
}
BENCHMARK(BM_ReadRecordingInfo)->Unit(benchmark::kMicrosecond);

void BM_PlainTailRead(benchmark::State& state) {
  const Recording& r = FullRecording();
  std::vector<char> buffer(static_cast<size_t>(r.tailBytes));
  for (auto _ : state) {
    QFile file(r.path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(r.tailOffset) ||
        file.read(buffer.data(), r.tailBytes) != r.tailBytes)
      state.SkipWithError("not read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * r.tailBytes);
}
BENCHMARK(BM_PlainTailRead)->Unit(benchmark::kMicrosecond);

}  // namespace
