/*
 * Benchmarks the SD window's listing and its disk formatting against the plain tools they are
 * compared with. CardTree builds, once, a temporary tree of empty front and rear files that
 * EnumerateSdRecordings lists and find searches. ChildCpu and OwnCpu let the listing benchmark
 * give a CPU-time ratio beside the wall-time ratio. CardImage makes, once, a sparse
 * 1,000,000,000-byte image, formats it with mkfs.fat and sets an environment variable naming drive
 * E. BM_FormatImage times DiskTools::Format on that image against mkfs.fat run directly, pumping
 * events until the Done signal arrives.
 */
#include "platform/DiskTools.h"
#include "sdcard/SdRecordings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>

namespace {

// Each pair is one drf0 and one drf1 file, so the tree holds 7000 files, and the listing is
// expected to give one row per pair.
constexpr int kPairs = 3500;  // 7000 recordings: the most a listing takes
const char* const kTopFolders[] = {"Verizivi", "Event", "Parking", "ParkingEvent"};

// A card with 7000 recordings in the four category folders and 25 sub-folders each, made once.
const QString& CardTree() {
  static QTemporaryDir dir;
  static const bool made = [] {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> day(1, 28), hour(0, 23), minute(0, 59);
    for (int i = 0; i < kPairs; ++i) {
      // Pairs go round-robin over 100 folders: pair 10 lands in top folder 10 % 4 = 2, sub-folder
      // 10 / 4 = 2, and each folder gets 35 pairs.
      const int folder = i % 100;
      const QString path =
          dir.path() + QStringLiteral("/%1/%2/").arg(QLatin1String(kTopFolders[folder % 4])).arg(folder / 4);
      QDir().mkpath(path);
      // The month cycles with i while day and time are random, and the minute distribution also
      // supplies the seconds; pair 13 gets month 1 + 13 % 12 = 2.
      const QString stamp = QString::asprintf("2026%02d%02d_%02d%02d%02d", 1 + i % 12, day(rng), hour(rng),
                                              minute(rng), minute(rng));
      for (const char* channel : {"drf0_", "drf1_"}) {
        QFile f(path + QLatin1String(channel) + stamp + QStringLiteral(".mp4"));
        if (!f.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot create %s\n", qPrintable(f.fileName()));
      }
    }
    return true;
  }();
  static const QString path = made ? dir.path() : QString();
  return path;
}

// CPU seconds used by finished child processes so far.
double ChildCpu() {
  rusage usage{};
  // RUSAGE_CHILDREN counts only children that have ended and been waited for, so each FindOnce
  // adds its process once waitForFinished returns.
  getrusage(RUSAGE_CHILDREN, &usage);
  // Sums user and system time, with microseconds turned into fractions of a second.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double OwnCpu() {
  timespec t{};
  // CPU time of every thread of this process, which leaves out time spent waiting for a processor.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double FindOnce() {
  QProcess find;
  QElapsedTimer timer;
  timer.start();
  // Depth 3 reaches root, then top folder, then sub-folder, then file, which is where the tree's
  // recordings lie.
  find.start(QStringLiteral("find"), {CardTree(), QStringLiteral("-maxdepth"), QStringLiteral("3"),
                                      QStringLiteral("-name"), QStringLiteral("drf0_*.mp4")});
  find.waitForFinished(-1);
  find.readAllStandardOutput();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The SD window's listing of every category beside find over the same tree (warm cache, find's
// process start included, as the window's listing includes its own set-up).
void BM_EnumerateSdRecordings(benchmark::State& state) {
  const QString root = CardTree() + u'/';
  double ours = 0;
  const double cpuBefore = OwnCpu();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const QStringList rows = kv::EnumerateSdRecordings(root, kv::kSdAll);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows.size() != kPairs) state.SkipWithError("wrong number of rows");
  }
  // CPU per iteration over the whole timed loop, the loop's own overhead included.
  const double oursCpu = (OwnCpu() - cpuBefore) / static_cast<double>(state.iterations());
  double find = 0;
  // Taken just before the five find runs, so only their children's CPU enters the ratio.
  const double childBefore = ChildCpu();
  for (int i = 0; i < 5; ++i) find += FindOnce();
  // Wall time on a busy machine mostly measures waiting for a processor; CPU time is also given.
  state.counters["ratio"] = (ours / static_cast<double>(state.iterations())) / (find / 5);
  // CPU seconds per listing divided by the mean CPU seconds of one find process.
  state.counters["cpu_ratio"] = oursCpu / ((ChildCpu() - childBefore) / 5);
}
BENCHMARK(BM_EnumerateSdRecordings)->Unit(benchmark::kMillisecond);

void BM_FindCommandOverCard(benchmark::State& state) {
  CardTree();
  for (auto _ : state) benchmark::DoNotOptimize(FindOnce());
}
BENCHMARK(BM_FindCommandOverCard)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1 GB card image (sparse) behind drive E.
const QString& CardImage() {
  static QTemporaryDir dir;
  static const QString image = [] {
    QDir().mkpath(dir.path() + QStringLiteral("/card"));
    const QString path = dir.path() + QStringLiteral("/card.img");
    QFile f(path);
    // A fresh file resized this way has no written data; an empty result tells both format
    // benchmarks to skip.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(1'000'000'000)) return QString();
    f.close();
    // Formats the image once here, so it already holds a FAT32 file system before any benchmark
    // uses it.
    QProcess::execute(kv::DiskTools::FindTool(QStringLiteral("mkfs.fat")), {QStringLiteral("-F"), QStringLiteral("32"), path});
    // The value is E= followed by the card folder, a colon and the image path, set once, when the
    // image is made.
    qputenv("KESTRIVANE_DRIVES", (QStringLiteral("E=") + dir.path() + QStringLiteral("/card:") + path).toUtf8());
    return path;
  }();
  return image;
}

double MkfsOnce() {
  QElapsedTimer timer;
  timer.start();
  // Reformats the whole image with 8 sectors per cluster and a volume label; looking up the tool
  // and starting the process are inside the timing.
  QProcess::execute(kv::DiskTools::FindTool(QStringLiteral("mkfs.fat")),
                    {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("8"),
                     QStringLiteral("-n"), QStringLiteral("Kestrivane"), CardImage()});
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// A whole format through DiskTools (volume query, the tool, its reports) beside mkfs.fat alone.
void BM_FormatImage(benchmark::State& state) {
  // argc and argv are static because QCoreApplication keeps referring to them for its whole life,
  // and the static application is built only on this benchmark's first run.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  if (CardImage().isEmpty()) {
    state.SkipWithError("no image");
    return;
  }
  double ours = 0;
  for (auto _ : state) {
    kv::DiskTools tools;
    bool done = false, ok = false;
    // The flags are captured by reference and read only within this iteration, while tools still
    // exists.
    QObject::connect(&tools, &kv::DiskTools::Done, [&](bool success) {
      done = true;
      ok = success;
    });
    const auto start = std::chrono::steady_clock::now();
    // The wait below covers Done arriving either during Format or later from the event loop.
    tools.Format({'E', QStringLiteral("FAT32"), QStringLiteral("Kestrivane"), 4096, true});
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) state.SkipWithError("format failed");
  }
  double direct = 0;
  for (int i = 0; i < 3; ++i) direct += MkfsOnce();
  // Mean seconds of one format through DiskTools divided by the mean of three direct mkfs.fat
  // runs.
  state.counters["ratio"] = (ours / static_cast<double>(state.iterations())) / (direct / 3);
}
BENCHMARK(BM_FormatImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MkfsFatDirect(benchmark::State& state) {
  // Returns at once when no image could be made.
  if (CardImage().isEmpty()) return state.SkipWithError("no image");
  for (auto _ : state) benchmark::DoNotOptimize(MkfsOnce());
}
BENCHMARK(BM_MkfsFatDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
