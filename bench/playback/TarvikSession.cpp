#include "TarvikSession.h"

#include "app/VideoArea.h"
#include "playback/PlaybackControl.h"
#include "player/VideoPlayer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace kv::bench {

TarvikSession::TarvikSession()
    : window_(std::make_unique<CTarvikDlg>(std::make_unique<CVideoPlayer>(Channel::Front),
                                           std::make_unique<CVideoPlayer>(Channel::Rear))) {
  window_->show();
  Spin(300);
}

TarvikSession::~TarvikSession() = default;

void TarvikSession::Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double TarvikSession::BothPicturedMs() const {
  if (startedNs_ < 0 || picturedNs_[0] < 0 || picturedNs_[1] < 0) return -1.0;
  return Ms(std::max({startedNs_, picturedNs_[0], picturedNs_[1]}));
}

double TarvikSession::BothShownMs() const {
  if (shownNs_[0] < 0 || shownNs_[1] < 0) return -1.0;
  return Ms(std::max(shownNs_[0], shownNs_[1]));
}

bool TarvikSession::PlayUntilBothShown(const QString& frontPath, int timeoutMs) {
  CTarvikDlg& w = *window_;
  w.List().AddPlayItem(frontPath);
  return RunUntilBothShown([&w] { w.Playback().PlayCurrent(); }, timeoutMs);
}

bool TarvikSession::ChangeRowUntilBothShown(const QString& frontPath, int timeoutMs) {
  return ChangeToRowUntilBothShown(AddRow(frontPath), timeoutMs);
}

int TarvikSession::AddRow(const QString& frontPath) {
  window_->List().AddPlayItem(frontPath);
  return window_->List().RowCount() - 1;
}

bool TarvikSession::ChangeToRowUntilBothShown(int row, int timeoutMs) {
  CTarvikDlg& w = *window_;
  return RunUntilBothShown(
      [&w, row] {
        w.List().Select(row);
        w.Playback().OnPlayRequested();
      },
      timeoutMs);
}

bool TarvikSession::RunUntilBothShown(const std::function<void()>& start, int timeoutMs) {
  CTarvikDlg& w = *window_;
  PlaybackControl& control = w.Playback();
  preparedNs_ = startedNs_ = -1;
  shownNs_ = {-1, -1};
  picturedNs_ = {-1, -1};
  failure_.clear();
  prompts_.asked.clear();

  QEventLoop loop;  // also the context of every connection below: they end with this call
  QElapsedTimer clock;
  bool sawBusy = false;
  std::array<int, 2> framesAtStart{0, 0};
  const std::array<int, 2> framesAtPlay{w.FrontArea().FramesShown(), w.RearArea().FramesShown()};
  const auto done = [this] { return shownNs_[0] >= 0 && shownNs_[1] >= 0; };

  QObject::connect(&control, &PlaybackControl::PhaseChanged, &loop, [&] {
    if (control.Busy()) {
      sawBusy = true;
      // The working copies have their head and tail once the channels are known.
      if (preparedNs_ < 0 && (control.FrontPresent() || control.RearPresent()))
        preparedNs_ = clock.nsecsElapsed();
      return;
    }
    // The playback timers start at the moment both players were released together.
    if (sawBusy && startedNs_ < 0 && control.TimerRunning(TIMER_PLAY_TIME)) {
      startedNs_ = clock.nsecsElapsed();
      framesAtStart = {w.FrontArea().FramesShown(), w.RearArea().FramesShown()};
    }
  });
  // Connected after the window's own FrameReady → ShowFrame, so the area has counted the frame.
  const auto frame = [&](size_t c) {
    const VideoArea& area = c == 0 ? w.FrontArea() : w.RearArea();
    if (picturedNs_[c] < 0 && area.FramesShown() > framesAtPlay[c]) picturedNs_[c] = clock.nsecsElapsed();
    if (startedNs_ < 0 || shownNs_[c] >= 0) return;
    const PlayerBase& player = c == 0 ? w.FrontPlayer() : w.RearPlayer();
    if (area.FramesShown() > framesAtStart[c] && player.GetState() == PlayerState::Playing)
      shownNs_[c] = clock.nsecsElapsed();
    if (done()) loop.quit();
  };
  QObject::connect(&w.FrontPlayer(), &PlayerBase::FrameReady, &loop, [&] { frame(0); });
  QObject::connect(&w.RearPlayer(), &PlayerBase::FrameReady, &loop, [&] { frame(1); });
  // A failed open shows a message and goes on to the next row: no reason to sit out the timeout.
  // Checked by polling, as a quit asked for while PLAY still copies would be lost.
  const auto finished = [&] { return done() || !prompts_.asked.empty() || clock.elapsed() > timeoutMs; };
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (finished()) loop.quit();
  });
  watch.start(50);

  clock.start();
  start();
  if (!finished()) loop.exec();
  watch.stop();

  if (!prompts_.asked.empty()) {
    failure_ = QStringLiteral("the window showed: ") + prompts_.MessageTexts().join(QStringLiteral(" | "));
    failure_.replace(u'\n', u' ');
  } else if (!done()) {
    failure_ = preparedNs_ < 0  ? QStringLiteral("working copies not begun within the timeout")
               : startedNs_ < 0 ? QStringLiteral("players not started within the timeout")
                                : QStringLiteral("no frame of both started players within the timeout");
  }
  return failure_.isEmpty();
}

}  // namespace kv::bench
