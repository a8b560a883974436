#include "playback/PlaybackControl.h"

#include "common/FileNameTable.h"
#include "common/FileNames.h"
#include "common/Messages.h"
#include "platform/Prompts.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackView.h"
#include "playback/WorkingCopies.h"
#include "settings/ViewerSettings.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// A player counts as idle when it is not in the middle of something: PLAY waits for that.
bool IsIdle(PlayerState s) {
  return s == PlayerState::NothingSpecial || s == PlayerState::Paused || s == PlayerState::Stopped ||
         s == PlayerState::Ended;
}

QString ClockText(qint64 ms) {
  const qint64 s = ms / 1000;
  return QString::asprintf("%02d:%02d", static_cast<int>(s % 3600 / 60), static_cast<int>(s % 60));
}

constexpr int kNormalRate = 3;  // x1 on the ladder

}  // namespace

PlaybackControl::PlaybackControl(Parts parts, QObject* parent)
    : QObject(parent), p_(parts), timers_(*this), aligner_(p_.front, p_.rear, p_.copies, this) {
  static_assert(kRateLadder[kNormalRate] == 1.0f);
  connect(&p_.front, &PlayerBase::FirstPlaying, this, [this] { OnFirstPlaying(Channel::Front); });
  connect(&p_.rear, &PlayerBase::FirstPlaying, this, [this] { OnFirstPlaying(Channel::Rear); });
  connect(&p_.front, &PlayerBase::EndReached, this, [this] { OnEndReached(Channel::Front); });
  connect(&p_.rear, &PlayerBase::EndReached, this, [this] { OnEndReached(Channel::Rear); });
  connect(&aligner_, &PairAligner::Aligned, this, &PlaybackControl::OnAligned);
  watchClock_.start();
  p_.copies.SetStartPace(kStartCopyBytesPerSecond);
}

// No worker calls back into a control that is gone.
PlaybackControl::~PlaybackControl() {
  p_.copies.CancelCopies();
}

void PlaybackControl::SetPhase(PlaybackPhase phase) {
  if (phase == phase_) return;
  const PlaybackPhase from = phase_;
  phase_ = phase;
  Q_EMIT PhaseChanged(from, phase);
}

bool PlaybackControl::Playing() const {
  return phase_ == PlaybackPhase::Playing ||
         (phase_ == PlaybackPhase::Aligning && afterAlign_ == PlaybackPhase::Playing);
}

// ---- timers ----

void PlaybackControl::StartTimer(int id, int periodMs) {
  timers_.Start(id, periodMs);
}

void PlaybackControl::StopTimer(int id) {
  timers_.Stop(id);
}

bool PlaybackControl::TimerRunning(int id) const {
  return timers_.Running(id);
}

// Every timer of the pair; the volume step after a start still runs.
void PlaybackControl::StopAllTimers() {
  for (const int id :
       {TIMER_PLAY_TIME, TIMER_GRAPH, TIMER_DASHBOARD, TIMER_OPEN_PLAYERS, TIMER_AUTOPLAY, TIMER_END_OF_FILE,
        TIMER_KEY_GUARD, TIMER_OPEN_WATCHDOG, TIMER_IDLE_RETRY, TIMER_COPY_WATCH, TIMER_DRIFT_WATCH})
    StopTimer(id);
  aligner_.Cancel();
}

void PlaybackControl::StartPlaybackTimers() {
  StartTimer(TIMER_PLAY_TIME, 1000);
  StartTimer(TIMER_DASHBOARD, 1000);
  StartTimer(TIMER_GRAPH, 1000);
  StartTimer(TIMER_KEY_GUARD, 2000);
}

void PlaybackControl::timerEvent(QTimerEvent* event) {
  const int id = timers_.IdOf(event);
  if (id == 0) return;
  PlayerBase& lead = Leading();
  switch (id) {
    case TIMER_PLAY_TIME:
      if (lead.IsPlayingOrPaused())
        UpdateTimeDisplay(lead.GetTime(), lead.GetLength());
      else
        StopTimer(TIMER_PLAY_TIME);
      break;
    case TIMER_DASHBOARD:
      if (lead.IsPlayingOrPaused())
        p_.view.UpdateInstruments(static_cast<double>(lead.GetTime()) / 1000.0);
      else
        StopTimer(TIMER_DASHBOARD);
      break;
    case TIMER_GRAPH:
      if (lead.IsPlayingOrPaused())
        p_.view.RefreshGraph();
      else
        StopTimer(TIMER_GRAPH);
      break;
    case TIMER_OPEN_PLAYERS:
      StopTimer(TIMER_OPEN_PLAYERS);
      if (phase_ == PlaybackPhase::Opening) OnOpenPlayersTick();
      break;
    case TIMER_IDLE_RETRY:
      StopTimer(TIMER_IDLE_RETRY);
      PlayCurrent();
      break;
    case TIMER_DRIFT_WATCH:
      OnDriftWatchTick();
      break;
    case TIMER_COPY_WATCH:
      OnCopyWatchTick();
      break;
    case TIMER_AUTOPLAY:
      StopTimer(TIMER_AUTOPLAY);
      StopPlayback(StopKind::EndPlayThrough);
      p_.view.FocusPlayList();
      PlayCurrent();
      break;
    case TIMER_END_OF_FILE:
      OnEndOfFileTick();
      break;
    case TIMER_APPLY_VOLUME:
      StopTimer(TIMER_APPLY_VOLUME);
      p_.front.SetVolume(volumeLevel_);
      break;
    case TIMER_KEY_GUARD:
      StopTimer(TIMER_KEY_GUARD);
      break;
    case TIMER_OPEN_WATCHDOG:
      StopTimer(TIMER_OPEN_WATCHDOG);
      if (phase_ == PlaybackPhase::Opening) OpenFailed(frontPresent_ ? frontPath_ : rearPath_);
      break;
    default:
      break;
  }
}

// ---- opening and starting ----

PlayerBase& PlaybackControl::Leading() const {
  return frontPresent_ ? p_.front : p_.rear;
}

bool PlaybackControl::SomethingPlayingOrPaused() const {
  return p_.front.IsPlayingOrPaused() || p_.rear.IsPlayingOrPaused();
}

bool PlaybackControl::PlayersIdle() const {
  return IsIdle(p_.front.GetState()) && (!rearPresent_ || IsIdle(p_.rear.GetState()));
}

// A video engine that could not start is said once, not as an illegal file for every row.
bool PlaybackControl::EngineMissing() {
  const PlayerBase* broken = !p_.front.EngineReady()  ? &p_.front
                             : !p_.rear.EngineReady() ? &p_.rear
                                                      : nullptr;
  if (broken == nullptr) return false;
  if (!engineErrorShown_) {
    engineErrorShown_ = true;
    MessageRequest request;
    request.text = QStringLiteral("\nThe video engine could not start: %1\n").arg(broken->EngineError());
    CurrentPrompts().Message(request);
  }
  ShowIdle();
  return true;
}

void PlaybackControl::PlayCurrent() {
  if (StepPending()) return;
  // Players still busy with something are looked at again, every 300 ms, eleven times at most.
  if (!PlayersIdle()) {
    if (idleLooks_ < 10) {
      ++idleLooks_;
      StartTimer(TIMER_IDLE_RETRY, 300);
    } else {
      idleLooks_ = 0;
    }
    return;
  }
  idleLooks_ = 0;
  if (Loaded()) {
    if (phase_ == PlaybackPhase::Paused) {
      if (rearPresent_) p_.rear.Play();
      if (frontPresent_) p_.front.Play();
      p_.view.ShowPlayButton(false);
      SetPhase(PlaybackPhase::Playing);
    }
    return;
  }
  if (EngineMissing()) return;
  const int row = p_.list.GetSelectedItem();
  if (row < 0) {
    ShowMessage(kMsgSelectPlayListItem);
    return;
  }
  const QString path = p_.list.PathAt(row);
  rearPath_ = RearRecordingPath(path);
  frontPath_ = rearPath_.isEmpty() ? QString() : path;
  if (rearPath_.isEmpty()) rearPath_ = path;
  OpenCurrentPair();
}

void PlaybackControl::OpenCurrentPair() {
  p_.view.ResetDashboard();
  const quint64 generation = ++openGeneration_;
  SetPhase(PlaybackPhase::PreparingCopies);
  // The copies call back from a worker; the call is carried to this thread and dropped when this
  // control or this open is gone by then.
  std::weak_ptr<int> alive = alive_;
  const WorkingCopies::Start start = p_.copies.BeginPrepare(frontPath_, rearPath_, [this, alive, generation] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, generation] {
          if (alive.lock()) OnEarlyParts(generation);
        },
        Qt::QueuedConnection);
  });
  if (start == WorkingCopies::Start::Cancelled) {
    // The user closed a password window: the play-through ends here, no next row is tried.
    autoAdvance_ = false;
    ShowIdle();
    SetPhase(PlaybackPhase::Idle);
    return;
  }
  if (start == WorkingCopies::Start::Failed) {
    SetPhase(PlaybackPhase::Idle);
    OpenFailed(frontPath_.isEmpty() ? rearPath_ : frontPath_);
    return;
  }
  StartTimer(TIMER_COPY_WATCH, kCopyWatchMs);
}

// The working copies have their head and tail: the drive data can be read and the players opened.
void PlaybackControl::OnEarlyParts(quint64 generation) {
  if (generation != openGeneration_ || phase_ != PlaybackPhase::PreparingCopies) return;
  const bool ok = p_.copies.FinishPrepare(p_.info);
  frontPresent_ = p_.copies.FrontPresent();
  rearPresent_ = p_.copies.RearPresent();
  hasMetadata_ = p_.copies.HasMetadata();
  if (!ok) {
    SetPhase(PlaybackPhase::Idle);
    OpenFailed(frontPath_.isEmpty() ? rearPath_ : frontPath_);
    return;
  }
  openedThisRun_ = true;
  p_.view.ShowPlayButton(false);
  p_.view.SetTransportPlaying(true);
  p_.view.ShowVideoAreas(frontPresent_, rearPresent_);
  p_.view.DrawDashboard();
  if (hasMetadata_) {
    const MetaSample* first = p_.info.samples.empty() ? nullptr : &p_.info.samples.front();
    const int start = first ? first->gps.hour * 3600 + first->gps.minute * 60 + first->gps.second : 0;
    // The events belong to the front recording's file, whether or not its drive data was read.
    LoadRecordingEvents(frontPath_.isEmpty() ? rearPath_ : frontPath_, start, p_.events);
  }
  // The players open once the events queued meanwhile have run (a press on the slider may still
  // cancel the open).
  SetPhase(PlaybackPhase::Opening);
  StartTimer(TIMER_OPEN_PLAYERS, 0);
}

void PlaybackControl::OnOpenPlayersTick() {
  frontReported_ = rearReported_ = false;
  // The players read the working copies through their streams, which wait for bytes not copied
  // yet, whether or not the copies are complete: one way of reading for every pair. libvlc read
  // a complete copy opened as a plain file with 45 MB more at its peak (1080p pair).
  // An engine that cannot open the working copy fails the pair like an illegal file.
  if (rearPresent_) {
    if (!p_.rear.OpenStream(p_.copies.RearStream())) return OpenFailed(rearPath_);
    p_.rear.SetMute(true);
  }
  if (frontPresent_ && !p_.front.OpenStream(p_.copies.FrontStream())) return OpenFailed(frontPath_);
  StartTimer(TIMER_OPEN_WATCHDOG, kOpenTimeoutMs);
  if (rearPresent_) p_.rear.Play();
  if (frontPresent_) p_.front.Play();
}

void PlaybackControl::OnFirstPlaying(Channel channel) {
  if (phase_ != PlaybackPhase::Opening) return;
  (channel == Channel::Front ? frontReported_ : rearReported_) = true;
  if ((frontReported_ || !frontPresent_) && (rearReported_ || !rearPresent_)) OnBothPlaying();
}

// Both players paused themselves at their first picture, each wherever its decoder was: they are
// brought to the start together and released together.
void PlaybackControl::OnBothPlaying() {
  StopTimer(TIMER_OPEN_WATCHDOG);
  if (frontPresent_ && rearPresent_) {
    SetPhase(PlaybackPhase::StartingTogether);
    aligner_.Align(true, true, 0, true, true);
    return;
  }
  Leading().Play();
  FinishStart();
}

void PlaybackControl::FinishStart() {
  p_.copies.EndStartPace();
  ApplyRate();
  autoAdvance_ = true;
  p_.view.DrawDashboard();
  StartPlaybackTimers();
  if (frontPresent_ && rearPresent_) StartTimer(TIMER_APPLY_VOLUME, 1000);
  if (frontPresent_ && rearPresent_) StartTimer(TIMER_DRIFT_WATCH, kDriftWatchMs);
  SetPhase(PlaybackPhase::Playing);
}

// The pair cannot be played: said, the players stop, and the next row is tried.
void PlaybackControl::OpenFailed(const QString& path) {
  StopTimer(TIMER_OPEN_WATCHDOG);
  ShowMessage(kMsgIllegalFile, path, false, true, true);
  StopPlayback(StopKind::Quiet);
  PlayNextRowLater();
}

// The next row is played from the event loop, so a list of many bad files never nests calls.
void PlaybackControl::PlayNextRowLater() {
  QTimer::singleShot(0, this, [this] {
    if (closing_) return;
    if (p_.list.SelectNextItem()) {
      PlayCurrent();
    } else {
      ShowIdle();
    }
  });
}

void PlaybackControl::ShowIdle() {
  p_.view.ShowPlayButton(true);
  p_.view.SetTransportPlaying(false);
}

// ---- the working copies behind the players ----

void PlaybackControl::OnCopyWatchTick() {
  const WorkingCopies::CopyStatus status = p_.copies.Status();
  if (status.failed) return CopyFailed();
  if (!status.running) {
    StopTimer(TIMER_COPY_WATCH);
    p_.view.CopyProgress(status.total, status.total);
    return;
  }
  // A card that stops answering must not hold the window: the open (or the playback) ends.
  if (status.msSinceProgress > copyStallMs_) {
    p_.copies.CancelCopies(true);
    return CopyFailed();
  }
  // A player waiting for bytes the copy has not reached shows how far the copy is.
  if (status.readerWaiting || Busy() || (aligner_.Active() && !aligner_.Moved()))
    p_.view.CopyProgress(status.done, status.total);
  else
    p_.view.CopyProgress(status.total, status.total);
}

// The source of a working copy failed (cut short, or it stopped answering): said once, and the
// play-through ends, since the next row most likely lies on the same card.
void PlaybackControl::CopyFailed() {
  StopTimer(TIMER_COPY_WATCH);
  const QString path = frontPath_.isEmpty() ? rearPath_ : frontPath_;
  ShowMessage(kMsgCantOpenFile, path, false, true, true);
  StopPlayback(StopKind::EndPlayThrough);
  ShowIdle();
}

void PlaybackControl::CardRemoved(const QString& root) {
  if (root.isEmpty()) return;
  const QString prefix = root.endsWith(u'/') ? root : root + u'/';
  const bool onCard = (!frontPath_.isEmpty() && frontPath_.startsWith(prefix)) ||
                      (!rearPath_.isEmpty() && rearPath_.startsWith(prefix));
  if (!onCard || phase_ == PlaybackPhase::Idle) return;
  p_.copies.CancelCopies();
  StopPlayback(StopKind::EndPlayThrough);
  ShowIdle();
}

// ---- pause, stop, end of file ----

void PlaybackControl::Pause() {
  if (phase_ != PlaybackPhase::Playing) return;
  if (frontPresent_) p_.front.Pause();
  if (rearPresent_) p_.rear.Pause();
  p_.view.ShowPlayButton(true);
  SetPhase(PlaybackPhase::Paused);
}

// libvlc's stop returns when the player has stopped, so nothing is waited for here. A start that
// is still pending is cancelled by a stop as well.
void PlaybackControl::StopPlayback(StopKind kind) {
  if (kind == StopKind::EndPlayThrough) autoAdvance_ = false;
  if (phase_ == PlaybackPhase::Idle && !SomethingPlayingOrPaused()) return;
  stopRunning_ = true;
  ++openGeneration_;
  StopAllTimers();
  p_.copies.CancelCopies();
  p_.front.Stop();
  p_.rear.Stop();
  ResetPlaybackState();
  if (kind == StopKind::User) ShowIdle();
  stopRunning_ = false;
  SetPhase(PlaybackPhase::Idle);
}

void PlaybackControl::ResetPlaybackState() {
  ResetRecordingInfo(p_.info);
  p_.events = EventList();
  frontPresent_ = rearPresent_ = false;
  alignThen_ = nullptr;
  elapsedText_ = totalText_ = QStringLiteral("00:00");
  p_.view.SetSliderPos(0);
  p_.view.CopyProgress(0, 0);
  p_.view.ResetDashboard();
  p_.view.TimeTextsChanged();
  p_.view.Repaint();
}

void PlaybackControl::OnEndReached(Channel channel) {
  // The front player ends the pair; a lone rear recording ends by itself.
  const bool leading = channel == Channel::Front ? frontPresent_ : !frontPresent_;
  if (!leading || closing_ || !autoAdvance_) return;
  StartTimer(TIMER_END_OF_FILE, 1000);
}

void PlaybackControl::OnEndOfFileTick() {
  StopTimer(TIMER_END_OF_FILE);
  StopPlayback(StopKind::Quiet);
  if (p_.list.SelectNextItem()) {
    PlayCurrent();
  } else {
    ShowIdle();
  }
}

// Another row: whatever is pending or playing ends, and the row opens.
void PlaybackControl::OnPlayRequested() {
  if (p_.list.GetSelectedItem() < 0 || stopRunning_) return;
  StopPlayback(StopKind::EndPlayThrough);
  PlayCurrent();
}

void PlaybackControl::RequestAutoplay() {
  StartTimer(TIMER_AUTOPLAY, 1000);
}

// ---- time display and seeking ----

void PlaybackControl::UpdateTimeDisplay(qint64 time, qint64 length) {
  if (length <= 0) return;
  p_.view.SetSliderPos(static_cast<int>(time * 10000 / length));
  elapsedText_ = ClockText(time);
  if (totalText_ == QStringLiteral("00:00")) totalText_ = ClockText(length);
  p_.view.TimeTextsChanged();
  if (p_.info.sampleCount > 0) UpdateCurrentPosition(p_.info, static_cast<int>(time / 1000));
}

// The thumb taken while a pair is being opened changes nothing: the open goes on.
void PlaybackControl::OnSliderMoving(int) {
  if (StepPending()) return;
  if (!SomethingPlayingOrPaused()) p_.view.SetSliderPos(0);
}

void PlaybackControl::OnSliderMoved(int pos) {
  if (StepPending() || !SomethingPlayingOrPaused() || !Loaded()) return;
  const double p = std::clamp(pos, 0, 10000);
  PlayerBase& lead = Leading();
  if (!lead.IsPlayingOrPaused()) return;
  const qint64 length = lead.GetLength();
  const qint64 target = static_cast<qint64>(static_cast<double>(length) / 10000.0 * p);
  if (length < target) {
    if (frontPresent_) p_.front.Stop();
    if (rearPresent_) p_.rear.Stop();
    return;
  }
  Align(target, lead.GetState() == PlayerState::Playing);
}

void PlaybackControl::GraphClickSeek(int x) {
  if (StepPending()) return;
  PlayerBase& lead = Leading();
  const PlayerState state = lead.GetState();
  if (state != PlayerState::Playing && state != PlayerState::Paused) return;
  const qint64 length = lead.GetLength();
  if (length <= 0) return;
  const qint64 target =
      static_cast<qint64>(std::trunc((x - kGraphLeft) / (static_cast<double>(kGraphColumns) / length)));
  // The display follows once the players show the new time.
  const auto show = [this, x] {
    PlayerBase& leading = Leading();
    const qint64 time = leading.GetTime();
    if (leading.GetState() == PlayerState::Paused) UpdateTimeDisplay(time, leading.GetLength());
    p_.view.RefreshGraph();
    p_.view.UpdateInstruments(static_cast<double>(time) / 1000.0);
    p_.view.ShowGraphColumnValues(x - kGraphLeft);
  };
  Align(target, state == PlayerState::Playing, show);
}

void PlaybackControl::ArrowKey(bool left) {
  if (!Loaded() || TimerRunning(TIMER_KEY_GUARD)) return;
  const PlayerBase& lead = Leading();
  const qint64 length = lead.GetLength();
  if (length <= 0) return;
  const qint64 c = lead.GetTime() * kGraphColumns / length;
  const qint64 x = kGraphLeft + (left ? c - 1 : c + 2);
  if (x >= kGraphLeft && x <= kGraphLeft + kGraphColumns) GraphClickSeek(static_cast<int>(x));
}

// ---- keeping the pictures in step ----

void PlaybackControl::Align(qint64 ms, bool play, std::function<void()> then) {
  afterAlign_ = play ? PlaybackPhase::Playing : PlaybackPhase::Paused;
  alignThen_ = std::move(then);
  SetPhase(PlaybackPhase::Aligning);
  aligner_.Align(frontPresent_, rearPresent_, ms, play);
}

void PlaybackControl::OnAligned() {
  if (phase_ == PlaybackPhase::StartingTogether) return FinishStart();
  if (phase_ != PlaybackPhase::Aligning) return;
  ApplyRate();
  std::function<void()> then = std::move(alignThen_);
  alignThen_ = nullptr;
  SetPhase(afterAlign_);
  if (then) then();
}

void PlaybackControl::ApplyRate() {
  if (frontPresent_ && p_.front.GetRate() != Rate()) p_.front.SetRate(Rate());
  if (rearPresent_ && p_.rear.GetRate() != Rate()) p_.rear.SetRate(Rate());
}

// A player that reached bytes not copied yet waits for them while the other plays on, and libvlc
// then goes on behind the other for good.
void PlaybackControl::OnDriftWatchTick() {
  if (!frontPresent_ || !rearPresent_) return StopTimer(TIMER_DRIFT_WATCH);
  const qint64 front = p_.front.GetTime();
  const qint64 rear = p_.rear.GetTime();
  const auto allowed = static_cast<qint64>(kDriftMs * std::max(Rate(), 1.0f));
  // A shorter recording coming to its end is no drift.
  const bool nearEnd = p_.front.GetLength() - front < 2 * allowed || p_.rear.GetLength() - rear < 2 * allowed;
  // One player may still stand paused (its engine did not yet take the resume) while the other plays.
  const bool running =
      p_.front.IsPlayingOrPaused() && p_.rear.IsPlayingOrPaused() &&
      (p_.front.GetState() == PlayerState::Playing || p_.rear.GetState() == PlayerState::Playing);
  if (phase_ != PlaybackPhase::Playing || !running || nearEnd || std::abs(front - rear) <= allowed) {
    driftSince_ = -1;
    return;
  }
  const qint64 now = watchClock_.elapsed();
  if (driftSince_ < 0) driftSince_ = now;
  if (now - driftSince_ < kDriftHoldMs) return;
  driftSince_ = -1;
  Align(front, true);
}

// ---- rate and volume ----

// Both players change rate back to back. While a step is pending only the value changes; the
// players get it when the step ends.
void PlaybackControl::RateUp() {
  if (rateIndex_ + 1 >= static_cast<int>(kRateLadder.size())) return;
  ++rateIndex_;
  if (!StepPending() && SomethingPlayingOrPaused()) ApplyRate();
  p_.view.RateChanged(Rate());
}

void PlaybackControl::RateDown() {
  if (rateIndex_ <= 0) return;
  --rateIndex_;
  if (!StepPending() && SomethingPlayingOrPaused()) ApplyRate();
  p_.view.RateChanged(Rate());
}

void PlaybackControl::VolumeUp() {
  if (volumeLevel_ >= 10) {
    volumeLevel_ = 10;
  } else {
    ++volumeLevel_;
    p_.front.SetVolume(volumeLevel_);
  }
  p_.view.VolumeChanged(volumeLevel_);
}

void PlaybackControl::VolumeDown() {
  if (volumeLevel_ < 1) {
    volumeLevel_ = 0;
  } else {
    --volumeLevel_;
    p_.front.SetVolume(volumeLevel_);
  }
  p_.view.VolumeChanged(volumeLevel_);
}

void PlaybackControl::SetVolumeLevel(int level) {
  volumeLevel_ = level;
  p_.front.SetVolume(volumeLevel_);
  p_.view.VolumeChanged(volumeLevel_);
}

// ---- exit ----

bool PlaybackControl::ExitSequence() {
  WriteViewerSettingInt(QLatin1String(setting::kVolume), volumeLevel_);
  StopAllTimers();
  closing_ = true;
  ++openGeneration_;
  // A copy still being written is cancelled first: a player waiting for its bytes lets go.
  p_.copies.CancelCopies();
  if (rearPresent_) p_.rear.Stop();
  if (frontPresent_) p_.front.Stop();
  alignThen_ = nullptr;
  ResetRecordingInfo(p_.info);
  p_.copies.DeleteFiles();
  FreeSortOrder();
  SetPhase(PlaybackPhase::Idle);
  return true;
}

}  // namespace kv
