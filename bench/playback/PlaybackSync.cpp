// Front and rear in step, and a window that never freezes.
//
// A 60 s pair whose frames carry their own index (camsim --frame-code) plays in the main window
// with real players. Every few seconds a step: a seek by the slider, a click on the graph, an
// arrow key, pause, resume, a rate step. From 300 ms after each step until the next one, the
// indices of the pictures the two players last delivered are compared every 10 ms.
// Meanwhile a 10 ms heartbeat timer measures the longest time the GUI thread did not run it,
// around each kind of step: PLAY (the open), seeks, STOP, and a change of recording.
//
// With --copy-rate the working copies arrive at that many bytes a second (a slow card), so the
// players read them as they come and seeks may land beyond what is copied.
//
//   kv_bench_playback_sync [--cache DIR] [--seconds N] [--copy-rate BYTES_PER_SECOND]

#include "BenchPairs.h"
#include "TarvikSession.h"
#include "ui/controls/SkinLayout.h"

#include "app/PlayList.h"
#include "camsim/CameraFile.h"
#include "playback/PlaybackControl.h"
#include "player/PlayerBase.h"
#include "recording/DashboardGeometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using kv::bench::TarvikSession;

// The longest gap between heartbeats, per kind of step.
class Heartbeat {
 public:
  Heartbeat() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      if (last_ >= 0 && !current_.empty()) {
        double& worst = worst_[current_];
        worst = std::max(worst, static_cast<double>(now - last_));
      }
      last_ = now;
    });
    clock_.start();
    timer_.start(10);
  }
  void During(const std::string& what) {
    current_ = what;
    last_ = clock_.elapsed();
  }
  const std::map<std::string, double>& Worst() const { return worst_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1;
  std::string current_;
  std::map<std::string, double> worst_;
};

}  // namespace

int main(int argc, char** argv) {
  kv::bench::UseOffscreenUnlessDisplay();
  QApplication app(argc, argv);
  const kv::bench::TemporaryHome home;
  const QString cache = kv::bench::ArgumentValue(argc, argv, "--cache", kv::bench::DefaultCacheFolder());
  const int seconds =
      std::clamp(kv::bench::ArgumentValue(argc, argv, "--seconds", QStringLiteral("55")).toInt(), 10, 58);
  const std::optional<kv::bench::CachedPair> pair = kv::bench::EnsurePair(cache, kv::bench::kSyncPair);
  if (!pair) return 2;

  TarvikSession session;
  kv::CTarvikDlg& w = session.Window();
  const qint64 copyRate =
      kv::bench::ArgumentValue(argc, argv, "--copy-rate", QStringLiteral("0")).toLongLong();
  if (copyRate > 0) w.Copies().SetCopyRate(copyRate);
  kv::PlaybackControl& control = w.Playback();
  int f = -1;
  int r = -1;
  QObject::connect(&w.FrontPlayer(), &kv::PlayerBase::FrameReady,
                   [&](const QImage& i) { f = kv::ReadFrameCode(i); });
  QObject::connect(&w.RearPlayer(), &kv::PlayerBase::FrameReady,
                   [&](const QImage& i) { r = kv::ReadFrameCode(i); });
  Heartbeat heartbeat;

  heartbeat.During("open (PLAY)");
  if (!session.PlayUntilBothShown(pair->frontPath, 30000)) {
    std::fprintf(stderr, "the pair did not play: %s\n", qPrintable(session.Failure()));
    return 1;
  }

  for (int i = 0; i < 200 && !control.Loaded(); ++i) TarvikSession::Spin(10);
  // Steps in turn, every 2.5 s.
  struct Sample {
    int diff;
    float rate;
    bool nearEnd;  // within the pair's last 6 s, where one player may reach its end before the other
  };
  std::vector<Sample> samples;
  std::map<std::string, int> worstAfter;
  const char* const steps[] = {"seek (slider)", "pause",         "resume",    "rate up",
                               "seek (graph)",  "rate down",     "arrow key", "rate up",
                               "pause",         "seek (slider)", "resume",    "rate down"};
  QElapsedTimer clock;
  clock.start();
  int step = 0;
  unsigned seed = 7;
  while (clock.elapsed() < seconds * 1000 && control.Loaded()) {
    const std::string what = steps[step % std::size(steps)];
    heartbeat.During(what == "seek (slider)" || what == "seek (graph)" || what == "arrow key" ? "seek"
                                                                                              : what);
    seed = seed * 1103515245u + 12345u;
    if (what == "seek (slider)")
      control.OnSliderMoved(static_cast<int>(seed % 9000));
    else if (what == "seek (graph)")
      control.GraphClickSeek(kv::kGraphLeft + static_cast<int>(seed % 300));
    else if (what == "arrow key")
      control.ArrowKey(false);
    else if (what == "pause")
      control.Pause();
    else if (what == "resume")
      control.PlayCurrent();
    else if (what == "rate up")
      control.RateUp();
    else if (what == "rate down")
      control.RateDown();
    ++step;
    TarvikSession::Spin(300);
    QElapsedTimer window;
    window.start();
    int worst = 0;
    while (window.elapsed() < 2200) {
      TarvikSession::Spin(10);
      if (f < 0 || r < 0 || control.StepPending()) continue;
      const int diff = std::abs(f - r);
      const kv::PlayerBase& lead = w.FrontPlayer();
      samples.push_back({diff, control.Rate(), lead.GetTime() > lead.GetLength() - 6000});
      worst = std::max(worst, diff);
    }
    worstAfter[what] = std::max(worstAfter[what], worst);
    if (qEnvironmentVariableIsSet("KV_SYNC_TRACE"))
      std::fprintf(
          stderr, "%-14s worst %3d  now f=%d r=%d  states %d/%d  times %lld/%lld rate %.3f/%.3f\n",
          what.c_str(), worst, f, r, static_cast<int>(w.FrontPlayer().GetState()),
          static_cast<int>(w.RearPlayer().GetState()), static_cast<long long>(w.FrontPlayer().GetTime()),
          static_cast<long long>(w.RearPlayer().GetTime()), static_cast<double>(w.FrontPlayer().GetRate()),
          static_cast<double>(w.RearPlayer().GetRate()));
  }

  heartbeat.During("STOP");
  w.Command(kv::button::kStop);
  TarvikSession::Spin(500);
  heartbeat.During("open (PLAY)");
  if (!session.PlayUntilBothShown(pair->frontPath, 30000))
    std::fprintf(stderr, "second PLAY: %s\n", qPrintable(session.Failure()));
  TarvikSession::Spin(1000);
  // The row is in the list before the double-click, as it would be for a user.
  const int row = session.AddRow(pair->frontPath);
  TarvikSession::Spin(200);
  heartbeat.During("change of recording");
  if (!session.ChangeToRowUntilBothShown(row, 30000))
    std::fprintf(stderr, "change of recording: %s\n", qPrintable(session.Failure()));
  TarvikSession::Spin(500);
  heartbeat.During("");

  // Above normal speed frames are skipped: there "in step" is within rate x 1 frame.
  std::vector<double> diffs;
  int worst = 0, worstNormal = 0, over = 0, worstAway = 0, overAway = 0, away = 0;
  for (const Sample& s : samples) {
    const int allowed = s.rate > 1.0f ? static_cast<int>(std::lround(s.rate)) : 1;
    if (!s.nearEnd) {
      ++away;
      worstAway = std::max(worstAway, s.diff);
      if (s.diff > allowed) ++overAway;
    }
    diffs.push_back(s.diff);
    worst = std::max(worst, s.diff);
    if (s.rate <= 1.0f) worstNormal = std::max(worstNormal, s.diff);
    if (s.diff > allowed) ++over;
  }
  std::printf(
      "\nFront - rear frame difference over a %d s pair at 30 fps (%s front + %s rear), %d steps, %zu "
      "samples%s\n",
      kv::bench::kSyncPair.seconds, qPrintable(kv::bench::SizeText(kv::bench::kSyncPair.front)),
      qPrintable(kv::bench::SizeText(kv::bench::kSyncPair.rear)), step, samples.size(),
      copyRate > 0 ? qPrintable(QStringLiteral(", copies arriving at %1 bytes/s").arg(copyRate)) : "");
  std::printf(
      "  median %.0f, worst %d (worst at normal speed or below: %d); samples beyond the goal: %d (%.1f%%)\n",
      kv::bench::Median(diffs), worst, worstNormal, over,
      samples.empty() ? 0.0 : 100.0 * over / static_cast<double>(samples.size()));
  std::printf("  away from the last 6 s of the pair (%d samples): worst %d; beyond the goal: %d (%.1f%%)\n",
              away, worstAway, overAway, away == 0 ? 0.0 : 100.0 * overAway / away);
  std::printf("  worst after each kind of step:");
  for (const auto& [what, diff] : worstAfter) std::printf("  %s %d;", what.c_str(), diff);
  std::printf("\n\nLongest stall of the GUI thread (10 ms heartbeat) per step, ms\n");
  for (const auto& [what, ms] : heartbeat.Worst()) std::printf("  %-22s %6.0f\n", what.c_str(), ms);
  return 0;
}
