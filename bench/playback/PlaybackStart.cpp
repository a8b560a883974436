// How long PLAY takes to put both pictures on the screen, against a bare libvlc program.
//
// Ours: a fresh main window with real players per run (engines made before the clock starts), the
// pair in the play list, PLAY, until both video areas showed a frame after the pair was started
// together. That includes the working copies PLAY makes (shown on their own) and the fixed pauses
// between the players' calls (at least 400 ms: 200 while opening, 100 + 100 when starting).
// Bare: two engines made before the clock starts; media, media players and play on both, until
// both delivered a frame. Both read the same cached files, alternately, after one warm-up each.
//
//   kv_bench_playback_start [--runs N] [--cache DIR] [--only small|large]

#include "BarePair.h"
#include "BenchPairs.h"
#include "TarvikSession.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using kv::bench::BarePair;
using kv::bench::CachedPair;
using kv::bench::PairShape;
using kv::bench::TarvikSession;

constexpr int kTimeoutMs = 60000;

struct OursRun {
  double shownMs = 0;
  double preparedMs = 0;
};

std::optional<OursRun> RunOurs(const CachedPair& pair) {
  TarvikSession session;
  if (!session.PlayUntilBothShown(pair.frontPath, kTimeoutMs)) {
    std::fprintf(stderr, "  ours failed: %s\n", qPrintable(session.Failure()));
    return std::nullopt;
  }
  return OursRun{session.BothShownMs(), session.PreparedMs()};
}

std::optional<double> RunBare(const CachedPair& pair) {
  BarePair bare;
  if (!bare.HasEngines()) {
    std::fprintf(stderr, "  bare: libvlc engines could not be made\n");
    return std::nullopt;
  }
  const auto start = BarePair::Clock::now();
  if (!bare.Play(QFile::encodeName(pair.frontPath).toStdString(),
                 QFile::encodeName(pair.rearPath).toStdString())) {
    std::fprintf(stderr, "  bare: libvlc refused the files\n");
    return std::nullopt;
  }
  if (!bare.WaitFirstFrames(std::chrono::milliseconds(kTimeoutMs))) {
    std::fprintf(stderr, "  bare: no frame from both players within the timeout\n");
    return std::nullopt;
  }
  const auto last = std::max(bare.FirstFrameAt(0), bare.FirstFrameAt(1));
  return std::chrono::duration<double, std::milli>(last - start).count();
}

struct Row {
  const PairShape* shape;
  CachedPair pair;
  std::vector<double> ours, prepared, oursAfterCopy, bare;
  int failures = 0;
};

void Measure(Row& row, int runs) {
  std::fprintf(stderr, "%s pair (%s): warm-up, then %d runs of each\n", row.shape->label,
               qPrintable(kv::bench::MegaBytes(row.pair.Bytes())), runs);
  // The first open of a process and the first read of the files are not what is compared.
  if (!RunOurs(row.pair)) ++row.failures;
  if (!RunBare(row.pair)) ++row.failures;
  for (int i = 0; i < runs; ++i) {
    const std::optional<OursRun> ours = RunOurs(row.pair);
    const std::optional<double> bare = RunBare(row.pair);
    if (ours) {
      row.ours.push_back(ours->shownMs);
      row.prepared.push_back(ours->preparedMs);
      row.oursAfterCopy.push_back(ours->shownMs - ours->preparedMs);
    } else {
      ++row.failures;
    }
    if (bare)
      row.bare.push_back(*bare);
    else
      ++row.failures;
    std::fprintf(stderr, "  run %d: ours %.0f ms (copies %.0f ms), bare %.0f ms\n", i + 1,
                 ours ? ours->shownMs : -1.0, ours ? ours->preparedMs : -1.0, bare.value_or(-1.0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  kv::bench::UseOffscreenUnlessDisplay();
  QApplication app(argc, argv);
  const kv::bench::TemporaryHome home;
  const int runs = std::max(1, kv::bench::ArgumentValue(argc, argv, "--runs", QStringLiteral("5")).toInt());
  const QString cache = kv::bench::ArgumentValue(argc, argv, "--cache", kv::bench::DefaultCacheFolder());
  const QString only = kv::bench::ArgumentValue(argc, argv, "--only", QString());

  std::vector<Row> rows;
  for (const PairShape* shape : {&kv::bench::kSmallPair, &kv::bench::kLargePair}) {
    if (!only.isEmpty() && (only == QLatin1String("small")) != (shape == &kv::bench::kSmallPair)) continue;
    const std::optional<CachedPair> pair = kv::bench::EnsurePair(cache, *shape);
    if (!pair) return 2;
    rows.push_back(Row{shape, *pair, {}, {}, {}, {}, 0});
  }
  for (Row& row : rows) Measure(row, runs);

  std::printf(
      "\nPLAY to both pictures shown, median of %d runs (%s front + %s rear, %d fps; frames at 437x328)\n",
      runs, qPrintable(kv::bench::SizeText(kv::bench::kSmallPair.front)),
      qPrintable(kv::bench::SizeText(kv::bench::kSmallPair.rear)), kv::bench::kSmallPair.fps);
  std::printf("%-8s %9s %9s %10s %13s %9s %7s %13s\n", "pair", "size", "ours ms", "copies ms", "ours-copies",
              "bare ms", "ratio", "ratio-copies");
  int failures = 0;
  for (const Row& row : rows) {
    failures += row.failures;
    const double ours = kv::bench::Median(row.ours);
    const double after = kv::bench::Median(row.oursAfterCopy);
    const double bare = kv::bench::Median(row.bare);
    std::printf("%-8s %9s %9.0f %10.0f %13.0f %9.0f %7.2f %13.2f\n", row.shape->label,
                qPrintable(kv::bench::MegaBytes(row.pair.Bytes())), ours, kv::bench::Median(row.prepared),
                after, bare, bare > 0 ? ours / bare : 0.0, bare > 0 ? after / bare : 0.0);
  }
  if (failures > 0) std::printf("%d run(s) failed; see above\n", failures);
  return failures > 0 ? 1 : 0;
}
