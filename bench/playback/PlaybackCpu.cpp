// CPU time and peak memory of 20 s of 1080p front + 720p rear playback: the main window (players,
// frame copies, painting, its dashboard timers) against a bare two-player libvlc program.
//
// Each side runs in a fresh process of its own so that its peak memory is its own:
//   kv_bench_playback_cpu [--seconds S] [--cache DIR]   makes the pair once, runs both, prints the table
//   kv_bench_playback_cpu --ours|--bare [...]            one side, in this process; prints a RESULT line
// The launcher stays small (no window, no libvlc): a child's peak can never be below what it
// inherited at its start, and each side reports that start figure too.

#include "BarePair.h"
#include "BenchPairs.h"
#include "TarvikSession.h"

#include "app/VideoArea.h"
#include "playback/PlaybackControl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

using kv::bench::CachedPair;
using kv::bench::Usage;

constexpr int kStartTimeoutMs = 60000;

struct Result {
  double cpuPlay = 0;   // CPU seconds over the measured span of playback
  double cpuTotal = 0;  // CPU seconds of the whole process up to the end of that span
  long peakKb = 0;
  long startKb = 0;  // peak at the program's start: libraries and whatever was inherited
  long framesFront = 0, framesRear = 0;
  long readyKb = 0;  // peak once the window (ours) or the engines (bare) are made, before the open
};

void PrintResult(const Result& r) {
  std::printf(
      "RESULT cpu_play=%.3f cpu_total=%.3f peak_kb=%ld start_kb=%ld frames_front=%ld frames_rear=%ld "
      "ready_kb=%ld\n",
      r.cpuPlay, r.cpuTotal, r.peakKb, r.startKb, r.framesFront, r.framesRear, r.readyKb);
  std::fflush(stdout);
}

std::optional<CachedPair> PairForChild(const QString& cache) {
  std::optional<CachedPair> pair = kv::bench::CachedPairIfPresent(cache, kv::bench::kCpuPair);
  if (!pair)
    std::fprintf(stderr, "the %s pair is not in %s: run kv_bench_playback_cpu without --ours/--bare once\n",
                 kv::bench::kCpuPair.label, qPrintable(cache));
  return pair;
}

int RunOurs(const QString& cache, int seconds, long startKb) {
  const std::optional<CachedPair> pair = PairForChild(cache);
  if (!pair) return 2;
  kv::bench::TarvikSession session;
  kv::bench::TarvikSession::Spin(500);  // shown and painted
  const long readyKb = kv::bench::ProcessUsage().maxRssKb;
  if (!session.PlayUntilBothShown(pair->frontPath, kStartTimeoutMs)) {
    std::fprintf(stderr, "ours: %s\n", qPrintable(session.Failure()));
    return 1;
  }
  kv::CTarvikDlg& w = session.Window();
  const Usage before = kv::bench::ProcessUsage();
  const int front0 = w.FrontArea().FramesShown();
  const int rear0 = w.RearArea().FramesShown();
  kv::bench::TarvikSession::Spin(seconds * 1000);
  const Usage after = kv::bench::ProcessUsage();

  // The figures only count if the pair really played the whole span with the window's timers on.
  kv::PlaybackControl& control = w.Playback();
  const bool timers = control.TimerRunning(kv::TIMER_PLAY_TIME) &&
                      control.TimerRunning(kv::TIMER_DASHBOARD) && control.TimerRunning(kv::TIMER_GRAPH);
  const bool playing = w.FrontPlayer().GetState() == kv::PlayerState::Playing &&
                       w.RearPlayer().GetState() == kv::PlayerState::Playing;
  if (!timers || !playing) {
    std::fprintf(stderr, "ours: after %d s the pair %s and the dashboard timers %s\n", seconds,
                 playing ? "still plays" : "no longer plays", timers ? "run" : "do not all run");
    return 1;
  }
  PrintResult({after.cpuSeconds - before.cpuSeconds, after.cpuSeconds, after.maxRssKb, startKb,
               w.FrontArea().FramesShown() - front0, w.RearArea().FramesShown() - rear0, readyKb});
  return 0;
}

// No Qt application here: the bare side is libvlc and nothing else.
int RunBare(const QString& cache, int seconds, long startKb) {
  const std::optional<CachedPair> pair = PairForChild(cache);
  if (!pair) return 2;
  kv::bench::BarePair bare;
  const long readyKb = kv::bench::ProcessUsage().maxRssKb;
  if (!bare.HasEngines() ||
      !bare.Play(QFile::encodeName(pair->frontPath).toStdString(),
                 QFile::encodeName(pair->rearPath).toStdString()) ||
      !bare.WaitFirstFrames(std::chrono::milliseconds(kStartTimeoutMs))) {
    std::fprintf(stderr, "bare: the pair did not start\n");
    return 1;
  }
  const Usage before = kv::bench::ProcessUsage();
  const long front0 = bare.FramesDelivered(0);
  const long rear0 = bare.FramesDelivered(1);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Usage after = kv::bench::ProcessUsage();
  if (!bare.BothPlaying()) {
    std::fprintf(stderr, "bare: after %d s the pair no longer plays\n", seconds);
    return 1;
  }
  PrintResult({after.cpuSeconds - before.cpuSeconds, after.cpuSeconds, after.maxRssKb, startKb,
               bare.FramesDelivered(0) - front0, bare.FramesDelivered(1) - rear0, readyKb});
  return 0;
}

std::optional<QMap<QString, double>> RunChild(const QString& mode, const QString& cache, int seconds) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(
      QCoreApplication::applicationFilePath(),
      {mode, QStringLiteral("--cache"), cache, QStringLiteral("--seconds"), QString::number(seconds)});
  if (!child.waitForFinished((seconds + 180) * 1000) || child.exitStatus() != QProcess::NormalExit ||
      child.exitCode() != 0) {
    child.kill();
    child.waitForFinished();
    std::fprintf(stderr, "the %s run failed\n", qPrintable(mode));
    return std::nullopt;
  }
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    if (!line.startsWith("RESULT ")) continue;
    QMap<QString, double> values;
    for (const QByteArray& field : line.mid(7).split(' ')) {
      const qsizetype eq = field.indexOf('=');
      if (eq > 0) values[QString::fromLatin1(field.left(eq))] = field.mid(eq + 1).toDouble();
    }
    return values;
  }
  std::fprintf(stderr, "the %s run printed no result\n", qPrintable(mode));
  return std::nullopt;
}

void PrintRow(const char* what, double ours, double bare, int decimals) {
  std::printf("%-34s %12.*f %12.*f %8.2f\n", what, decimals, ours, decimals, bare,
              bare > 0 ? ours / bare : 0.0);
}

int Launch(int argc, char** argv, const QString& cache, int seconds) {
  QCoreApplication app(argc, argv);
  const kv::bench::TemporaryHome home;  // the children inherit it
  const std::optional<CachedPair> pair = kv::bench::EnsurePair(cache, kv::bench::kCpuPair);
  if (!pair) return 2;
  std::fprintf(stderr, "%d s of playback of %s (%s) in each of two fresh processes ...\n", seconds,
               qPrintable(QFileInfo(pair->frontPath).fileName()),
               qPrintable(kv::bench::MegaBytes(pair->Bytes())));
  const auto ours = RunChild(QStringLiteral("--ours"), cache, seconds);
  const auto bare = ours ? RunChild(QStringLiteral("--bare"), cache, seconds) : std::nullopt;
  if (!ours || !bare) return 1;
  const auto& o = *ours;
  const auto& b = *bare;
  std::printf("\n%d s of playback, %s front + %s rear at %d fps, frames at 437x328\n", seconds,
              qPrintable(kv::bench::SizeText(kv::bench::kCpuPair.front)),
              qPrintable(kv::bench::SizeText(kv::bench::kCpuPair.rear)), kv::bench::kCpuPair.fps);
  std::printf("%-34s %12s %12s %8s\n", "", "ours", "bare", "ratio");
  PrintRow("CPU s during the playback", o["cpu_play"], b["cpu_play"], 2);
  PrintRow("  (share of one core)", o["cpu_play"] / seconds, b["cpu_play"] / seconds, 2);
  PrintRow("CPU s whole process to its end", o["cpu_total"], b["cpu_total"], 2);
  PrintRow("peak memory MB (ru_maxrss)", o["peak_kb"] / 1024, b["peak_kb"] / 1024, 1);
  PrintRow("  of which at program start MB", o["start_kb"] / 1024, b["start_kb"] / 1024, 1);
  // What the playback itself adds: above the window (ours) or the engines (bare) before the open.
  PrintRow("  before the open MB", o["ready_kb"] / 1024, b["ready_kb"] / 1024, 1);
  PrintRow("peak added by the playback MB", (o["peak_kb"] - o["ready_kb"]) / 1024,
           (b["peak_kb"] - b["ready_kb"]) / 1024, 1);
  PrintRow("frames front (shown / delivered)", o["frames_front"], b["frames_front"], 0);
  PrintRow("frames rear (shown / delivered)", o["frames_rear"], b["frames_rear"], 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long startKb = kv::bench::ProcessUsage().maxRssKb;
  const QString cache = kv::bench::ArgumentValue(argc, argv, "--cache", kv::bench::DefaultCacheFolder());
  const int seconds =
      std::max(1, kv::bench::ArgumentValue(argc, argv, "--seconds", QStringLiteral("20")).toInt());
  if (kv::bench::HasArgument(argc, argv, "--bare")) return RunBare(cache, seconds, startKb);
  if (kv::bench::HasArgument(argc, argv, "--ours")) {
    kv::bench::UseOffscreenUnlessDisplay();
    QApplication app(argc, argv);
    const kv::bench::TemporaryHome home;
    return RunOurs(cache, seconds, startKb);
  }
  return Launch(argc, argv, cache, seconds);
}
