// How long PLAY takes to put both pictures on the screen, against a bare libvlc program.
//
// Ours: a fresh main window with real players per run (engines made before the clock starts), the
// pair in the play list, PLAY, until both video areas showed a frame after the pair was started
// together. That includes beginning the working copies (their head and tail; the rest follows
// behind the players) and bringing both players to the first picture together.
// Bare: two engines made before the clock starts; media, media players and play on both, until
// both delivered a frame. Both read the same cached files, alternately, after one warm-up each.
// The "25 MB/s" rows read our source as a card reader would (the copy is paced to that rate);
// the bare players read the files from the disk cache as before.
// The change of recording: while a pair plays, a double-click on the next row, until both
// pictures of the new pair are shown; against a bare open of that pair.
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
  double picturedMs = 0;  // both pictures on the screen, the pair started
  double shownMs = 0;     // both showed a frame after the start
};

constexpr qint64 kCardRate = 25 * 1000 * 1000;

std::optional<OursRun> RunOurs(const CachedPair& pair, qint64 copyRate, const CachedPair* next = nullptr) {
  TarvikSession session;
  session.Window().Copies().SetCopyRate(copyRate);
  if (!session.PlayUntilBothShown(pair.frontPath, kTimeoutMs)) {
    std::fprintf(stderr, "  ours failed: %s\n", qPrintable(session.Failure()));
    return std::nullopt;
  }
  if (next != nullptr) {
    TarvikSession::Spin(1500);
    if (!session.ChangeRowUntilBothShown(next->frontPath, kTimeoutMs)) {
      std::fprintf(stderr, "  ours failed on the next row: %s\n", qPrintable(session.Failure()));
      return std::nullopt;
    }
  }
  return OursRun{session.BothPicturedMs(), session.BothShownMs()};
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
  const char* label;
  CachedPair pair;
  qint64 copyRate = 0;
  const CachedPair* next = nullptr;  // the change of recording: the row double-clicked while `pair` plays
  std::vector<double> ours, oursMoving, bare;
  int failures = 0;
};

void Measure(Row& row, int runs) {
  std::fprintf(stderr, "%s (%s): warm-up, then %d runs of each\n", row.label,
               qPrintable(kv::bench::MegaBytes(row.pair.Bytes())), runs);
  const CachedPair& bareTarget = row.next != nullptr ? *row.next : row.pair;
  // The first open of a process and the first read of the files are not what is compared.
  if (!RunOurs(row.pair, row.copyRate, row.next)) ++row.failures;
  if (!RunBare(bareTarget)) ++row.failures;
  for (int i = 0; i < runs; ++i) {
    const std::optional<OursRun> ours = RunOurs(row.pair, row.copyRate, row.next);
    const std::optional<double> bare = RunBare(bareTarget);
    if (ours) {
      row.ours.push_back(ours->picturedMs);
      row.oursMoving.push_back(ours->shownMs);
    } else
      ++row.failures;
    if (bare)
      row.bare.push_back(*bare);
    else
      ++row.failures;
    std::fprintf(stderr, "  run %d: ours %.0f ms (moving %.0f ms), bare %.0f ms\n", i + 1,
                 ours ? ours->picturedMs : -1.0, ours ? ours->shownMs : -1.0, bare.value_or(-1.0));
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

  std::vector<std::pair<const PairShape*, CachedPair>> pairs;
  for (const PairShape* shape : {&kv::bench::kSmallPair, &kv::bench::kLargePair, &kv::bench::kNextPair}) {
    const bool small = shape != &kv::bench::kLargePair;
    if (!only.isEmpty() && (only == QLatin1String("small")) != small) continue;
    const std::optional<CachedPair> pair = kv::bench::EnsurePair(cache, *shape);
    if (!pair) return 2;
    pairs.emplace_back(shape, *pair);
  }
  const auto find = [&](const PairShape& shape) -> const CachedPair* {
    for (const auto& [s, pair] : pairs)
      if (s == &shape) return &pair;
    return nullptr;
  };
  std::vector<Row> rows;
  for (const PairShape* shape : {&kv::bench::kSmallPair, &kv::bench::kLargePair}) {
    const CachedPair* pair = find(*shape);
    if (pair == nullptr) continue;
    rows.push_back(
        Row{shape == &kv::bench::kSmallPair ? "~5 MB" : "~200 MB", *pair, 0, nullptr, {}, {}, {}, 0});
    rows.push_back(Row{shape == &kv::bench::kSmallPair ? "~5 MB, card 25 MB/s" : "~200 MB, card 25 MB/s",
                       *pair,
                       kCardRate,
                       nullptr,
                       {},
                       {},
                       {},
                       0});
  }
  if (const CachedPair* small = find(kv::bench::kSmallPair); small != nullptr && find(kv::bench::kNextPair))
    rows.push_back(Row{"change of row", *small, 0, find(kv::bench::kNextPair), {}, {}, {}, 0});
  for (Row& row : rows) Measure(row, runs);

  std::printf(
      "\nPLAY to both pictures shown, median of %d runs (%s front + %s rear, %d fps; frames fitted to "
      "437x328)\n",
      runs, qPrintable(kv::bench::SizeText(kv::bench::kSmallPair.front)),
      qPrintable(kv::bench::SizeText(kv::bench::kSmallPair.rear)), kv::bench::kSmallPair.fps);
  std::printf(
      "ours: both pictures on the screen and the pair started; moving: the first frame of both after\n"
      "the start (one frame interval and libvlc's resume later); bare: the first frame of both\n");
  std::printf("%-22s %9s %9s %9s %7s %10s %7s\n", "case", "size", "ours ms", "bare ms", "ratio", "moving ms",
              "ratio");
  int failures = 0;
  for (const Row& row : rows) {
    failures += row.failures;
    const double ours = kv::bench::Median(row.ours);
    const double bare = kv::bench::Median(row.bare);
    const double moving = kv::bench::Median(row.oursMoving);
    std::printf("%-22s %9s %9.0f %9.0f %7.2f %10.0f %7.2f\n", row.label,
                qPrintable(kv::bench::MegaBytes(row.pair.Bytes())), ours, bare, bare > 0 ? ours / bare : 0.0,
                moving, bare > 0 ? moving / bare : 0.0);
  }
  if (failures > 0) std::printf("%d run(s) failed; see above\n", failures);
  return failures > 0 ? 1 : 0;
}
