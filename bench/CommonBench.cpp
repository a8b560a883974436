/*
 * Benchmarks the file-name table and the folder scan. Random card paths are stored with
 * StoreFileName and ordered with SortFileNames, and the same paths are also sorted as a plain list
 * with SortStringArray. FindFrontRecordings scans a temporary tree of empty recording files and is
 * timed against the find command. RandomPaths and CardTree each build their data once, on first
 * call, through function-local statics, so every benchmark shares one copy. BM_SortFileNames
 * stores all names before it sorts, and frees the sort order after its loop.
 */
#include "common/FileNameTable.h"
#include "common/Folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

// One path per table slot, so StoreFileName fills indices 0 to kFileNameTableSize - 1 and each
// sort covers the whole table.
constexpr int kRecordings = kv::kFileNameTableSize;
constexpr int kFolders = 200;
const char* const kTopFolders[] = {"Verizivi", "Event", "Parking", "ParkingEvent"};

QString RandomName(std::mt19937& rng, const char* channel) {
  std::uniform_int_distribution<int> year(2010, 2024), month(1, 12), day(1, 28), hour(0, 23),
      minute(0, 59);
  // The minute distribution also supplies the seconds field, and day stops at 28 so every month
  // gives a real date; channel drf0 yields names shaped like drf0_20170305_140759.mp4.
  return QString::asprintf("%s_%04d%02d%02d_%02d%02d%02d.mp4", channel, year(rng), month(rng),
                           day(rng), hour(rng), minute(rng), minute(rng));
}

// 7000 card paths in random folders with random times.
const QStringList& RandomPaths() {
  static const QStringList paths = [] {
    // A fixed seed makes each run sort the same paths, so timings compare between runs.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> top(0, 3), sub(0, 49);
    QStringList list;
    for (int i = 0; i < kRecordings; ++i)
      list.append(QStringLiteral("/media/card/%1/%2/")
                      .arg(QLatin1String(kTopFolders[top(rng)]))
                      .arg(sub(rng)) +
                  RandomName(rng, "drf0"));
    return list;
  }();
  return paths;
}

// A card of 200 folders holding 7000 front recordings and their rear files, made once.
const QString& CardTree() {
  // The QTemporaryDir is static, so the tree lasts until the program exits and is removed then.
  static QTemporaryDir dir;
  static const bool made = [] {
    std::mt19937 rng(11);
    for (int i = 0; i < kRecordings; ++i) {
      // Recordings go round-robin over 200 folders: recording 6 lands in top folder 6 % 4 = 2,
      // sub-folder 6 / 4 = 1, so each top folder gets 50 sub-folders of 35 recordings.
      const int folder = i % kFolders;
      const QString path = dir.path() + QStringLiteral("/%1/%2/")
                                            .arg(QLatin1String(kTopFolders[folder % 4]))
                                            .arg(folder / 4);
      QDir().mkpath(path);
      const QString front = RandomName(rng, "drf0");
      // Each front name gets a rear twin by replacing index 3, the 0 of drf0, with 1; only fronts
      // match the search, so the tree holds twice kRecordings files but kRecordings hits.
      for (const QString& name : {front, QString(front).replace(3, 1, u'1')}) {
        QFile f(path + name);
        if (!f.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot create %s\n", qPrintable(f.fileName()));
      }
    }
    return true;
  }();
  // made is always true; reading it forces the tree to be built before path is set.
  static const QString path = made ? dir.path() : QString();
  return path;
}

// One run of find over the tree, in seconds, process start included.
double FindOnce() {
  QProcess find;
  QElapsedTimer timer;
  timer.start();
  // The timer starts before the launch, so process start-up and collecting the output are part of
  // the measure.
  find.start(QStringLiteral("find"), {CardTree(), QStringLiteral("-name"), QStringLiteral("drf0_*.mp4")});
  find.waitForFinished(-1);
  find.readAllStandardOutput();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void BM_SortFileNames(benchmark::State& state) {
  const QStringList& paths = RandomPaths();
  // Names are stored outside the timed loop, and every iteration sorts the same stored names
  // again.
  for (int i = 0; i < kRecordings; ++i) kv::StoreFileName(i, paths[i]);
  for (auto _ : state) {
    kv::SortFileNames(0, kRecordings);
    benchmark::DoNotOptimize(kv::SortOrder().data());
  }
  kv::FreeSortOrder();
}
BENCHMARK(BM_SortFileNames)->Unit(benchmark::kMillisecond);

void BM_SortStringArray(benchmark::State& state) {
  const QStringList& paths = RandomPaths();
  for (auto _ : state) {
    QStringList list = paths;
    kv::SortStringArray(list);
    benchmark::DoNotOptimize(list.constData());
  }
}
BENCHMARK(BM_SortStringArray)->Unit(benchmark::kMillisecond);

void BM_FindFrontRecordings(benchmark::State& state) {
  const QString& root = CardTree();
  double ours = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QStringList list;
    kv::FindFrontRecordings(root, list);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (list.size() != kRecordings) state.SkipWithError("wrong number of recordings found");
  }
  // Our time over find's, both on a warm cache; find's time includes starting the process.
  double find = 0;
  for (int i = 0; i < 5; ++i) find += FindOnce();
  // Mean seconds per iteration divided by the mean of five find runs; below 1 means
  // FindFrontRecordings beat find.
  state.counters["ratio"] = (ours / static_cast<double>(state.iterations())) / (find / 5);
}
BENCHMARK(BM_FindFrontRecordings)->Unit(benchmark::kMillisecond);

void BM_FindCommand(benchmark::State& state) {
  CardTree();
  // Builds the tree before the loop so its creation is not timed inside the first iteration.
  for (auto _ : state) benchmark::DoNotOptimize(FindOnce());
}
// Wall time is reported because the work runs in a child process, outside this thread's CPU time.
BENCHMARK(BM_FindCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
