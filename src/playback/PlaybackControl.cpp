#include "playback/PlaybackControl.h"

#include "common/FileNameTable.h"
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

constexpr float kRates[] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

}  // namespace

PlaybackControl::PlaybackControl(Parts parts, QObject* parent) : QObject(parent), p_(parts), timers_(*this) {
  connect(&p_.front, &PlayerBase::FirstPlaying, this, [this] { OnFirstPlaying(Channel::Front); });
  connect(&p_.rear, &PlayerBase::FirstPlaying, this, [this] { OnFirstPlaying(Channel::Rear); });
  connect(&p_.front, &PlayerBase::EndReached, this, [this] { OnEndReached(Channel::Front); });
  connect(&p_.rear, &PlayerBase::EndReached, this, [this] { OnEndReached(Channel::Rear); });
  connect(&p_.front, &PlayerBase::SeekSettled, this, [this] { OnSeekSettled(Channel::Front); });
  connect(&p_.rear, &PlayerBase::SeekSettled, this, [this] { OnSeekSettled(Channel::Rear); });
  watchClock_.start();
  p_.copies.SetStartPace(kStartCopyBytesPerSecond);
}

// No worker calls back into a control that is gone.
PlaybackControl::~PlaybackControl() {
  p_.copies.CancelCopies();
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

void PlaybackControl::StopAllTimers() {
  onStopAllTimers();
  for (const int id :
       {TIMER_PLAY_TIME, TIMER_GRAPH, TIMER_DASHBOARD, TIMER_OPEN_PLAYERS, TIMER_MAP_START, TIMER_MAP_UPDATE,
        TIMER_AUTOPLAY, TIMER_APPLY_RATE, TIMER_END_OF_FILE, TIMER_KEY_GUARD, TIMER_OPEN_WATCHDOG,
        TIMER_IDLE_RETRY, TIMER_ALIGN, TIMER_COPY_WATCH, TIMER_ALIGN_MOVE, TIMER_DRIFT_WATCH})
    StopTimer(id);
}

void PlaybackControl::StartPlaybackTimers() {
  StartTimer(TIMER_PLAY_TIME, 1000);
  if (mapWindowOpen() && netState == 1 && mapInterval > 0) StartTimer(TIMER_MAP_UPDATE, mapInterval);
  StartTimer(TIMER_DASHBOARD, 1000);
  StartTimer(TIMER_GRAPH, 1000);
  StartTimer(TIMER_KEY_GUARD, 2000);
  onStartPlaybackTimers();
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
    case TIMER_MAP_UPDATE:
      if (!(p_.front.IsPlayingOrPaused() && p_.info.currentLatitude != 0.0 && frontPresent &&
            mapWindowOpen()))
        StopTimer(TIMER_MAP_UPDATE);
      else
        onMapUpdate();
      break;
    case TIMER_MAP_START:
      StopTimer(TIMER_MAP_START);
      onMapStart();
      if (p_.info.currentLatitude != 0.0 && mapWindowOpen() && mapInterval > 0)
        StartTimer(TIMER_MAP_UPDATE, mapInterval);
      break;
    case TIMER_OPEN_PLAYERS:
      StopTimer(TIMER_OPEN_PLAYERS);
      if (openPending_) OnOpenPlayersTick();
      break;
    case TIMER_IDLE_RETRY:
      StopTimer(TIMER_IDLE_RETRY);
      PlayCurrent();
      break;
    case TIMER_ALIGN:
      OnAlignBound();
      break;
    case TIMER_ALIGN_MOVE:
      TryMoveForAlign();
      break;
    case TIMER_DRIFT_WATCH:
      OnDriftWatchTick();
      break;
    case TIMER_COPY_WATCH:
      OnCopyWatchTick();
      break;
    case TIMER_AUTOPLAY:
      StopTimer(TIMER_AUTOPLAY);
      ProgramStop(true);
      p_.view.FocusPlayList();
      PlayCurrent();
      break;
    case TIMER_APPLY_RATE:
      StopTimer(TIMER_APPLY_RATE);
      if (frontPresent) p_.front.SetRate(playRate);
      if (rearPresent) p_.rear.SetRate(playRate);
      loaded = true;
      playing = true;
      Q_EMIT StateChanged();
      break;
    case TIMER_END_OF_FILE:
      OnEndOfFileTick();
      break;
    case TIMER_APPLY_VOLUME:
      StopTimer(TIMER_APPLY_VOLUME);
      p_.front.SetVolume(volumeLevel);
      break;
    case TIMER_KEY_GUARD:
      StopTimer(TIMER_KEY_GUARD);
      break;
    case TIMER_NET_CHECK:
      onNetCheck();
      break;
    case TIMER_OPEN_WATCHDOG:
      StopTimer(TIMER_OPEN_WATCHDOG);
      if (startPending_) OpenFailed(frontPresent ? frontPath : rearPath, true);
      break;
    default:
      break;
  }
}

// ---- opening and starting ----

PlayerBase& PlaybackControl::Leading() const {
  return frontPresent ? p_.front : p_.rear;
}

bool PlaybackControl::SomethingPlayingOrPaused() const {
  return p_.front.IsPlayingOrPaused() || p_.rear.IsPlayingOrPaused();
}

bool PlaybackControl::PlayersIdle() const {
  return IsIdle(p_.front.GetState()) && (!rearPresent || IsIdle(p_.rear.GetState()));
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
  if (loaded) {
    if (!playing) {
      playing = true;
      if (rearPresent) p_.rear.Play();
      if (frontPresent) p_.front.Play();
      p_.view.ShowPlayButton(false);
      Q_EMIT StateChanged();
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
  if (path.indexOf(QStringLiteral("drf0"), 1) > 0) {
    frontPath = path;
    rearPath = QString(path).replace(QStringLiteral("drf0"), QStringLiteral("drf1"));
  } else {
    frontPath.clear();
    rearPath = path;
  }
  OpenCurrentPair();
}

void PlaybackControl::OpenCurrentPair() {
  p_.view.ResetDashboard();
  busy = true;
  const quint64 generation = ++openGeneration_;
  Q_EMIT StateChanged();
  // The copies call back from a worker; the call is carried to this thread and dropped when this
  // control or this open is gone by then.
  std::weak_ptr<int> alive = alive_;
  const WorkingCopies::Start start = p_.copies.BeginPrepare(frontPath, rearPath, [this, alive, generation] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, generation] {
          if (alive.lock()) OnEarlyParts(generation);
        },
        Qt::QueuedConnection);
  });
  if (start == WorkingCopies::Start::Cancelled) {
    // The user closed a password window: the play-through ends here, no next row is tried.
    busy = false;
    autoAdvance = false;
    ShowIdle();
    Q_EMIT StateChanged();
    return;
  }
  if (start == WorkingCopies::Start::Failed) {
    busy = false;
    OpenFailed(frontPath.isEmpty() ? rearPath : frontPath, false);
    return;
  }
  StartTimer(TIMER_COPY_WATCH, kCopyWatchMs);
}

// The working copies have their head and tail: the drive data can be read and the players opened.
void PlaybackControl::OnEarlyParts(quint64 generation) {
  if (generation != openGeneration_ || !busy) return;
  const bool ok = p_.copies.FinishPrepare(p_.info);
  frontPresent = p_.copies.FrontPresent();
  rearPresent = p_.copies.RearPresent();
  hasMetadata = p_.copies.HasMetadata();
  if (!ok) {
    busy = false;
    OpenFailed(frontPath.isEmpty() ? rearPath : frontPath, false);
    return;
  }
  openedThisRun = true;
  p_.view.ShowPlayButton(false);
  p_.view.SetTransportPlaying(true);
  p_.view.ShowVideoAreas(frontPresent, rearPresent);
  p_.view.DrawDashboard();
  if (hasMetadata) {
    const MetaSample* first = p_.info.samples.empty() ? nullptr : &p_.info.samples.front();
    const int start = first ? first->gps.hour * 3600 + first->gps.minute * 60 + first->gps.second : 0;
    // The events belong to the front recording's file, whether or not its drive data was read.
    LoadRecordingEvents(frontPath.isEmpty() ? rearPath : frontPath, start, p_.events);
  }
  openPending_ = true;
  // The players open once the events queued meanwhile have run (a press on the slider may still
  // cancel the open). Like every wait here, the 10 ms are only an upper bound: with Qt's coarse
  // timers they put 10 to 20 ms before every first picture.
  StartTimer(TIMER_OPEN_PLAYERS, 0);
  Q_EMIT StateChanged();
}

void PlaybackControl::OnOpenPlayersTick() {
  openPending_ = false;
  readyCount = 0;
  frontReported_ = false;
  // The players read the working copies through their streams, which wait for bytes not copied
  // yet, whether or not the copies are complete: one way of reading for every pair. libvlc read
  // a complete copy opened as a plain file with 45 MB more at its peak (1080p pair).
  // An engine that cannot open the working copy fails the pair like an illegal file.
  if (rearPresent) {
    if (!p_.rear.OpenStream(p_.copies.RearStream(), p_.copies.RearWorkPath()))
      return OpenFailed(rearPath, true);
    p_.rear.SetMute(true);
  }
  if (frontPresent && !p_.front.OpenStream(p_.copies.FrontStream(), p_.copies.FrontWorkPath()))
    return OpenFailed(frontPath, true);
  startPending_ = true;
  StartTimer(TIMER_OPEN_WATCHDOG, kOpenTimeoutMs);
  if (rearPresent) p_.rear.Play();
  if (frontPresent) p_.front.Play();
  StartTimer(TIMER_APPLY_RATE, 500);
}

void PlaybackControl::OnFirstPlaying(Channel channel) {
  if (!startPending_) return;
  ++readyCount;
  // The front player's report starts the pair; a lone rear recording has only its own report.
  if (channel == Channel::Front || !frontPresent) frontReported_ = true;
  const int needed = (frontPresent ? 1 : 0) + (rearPresent ? 1 : 0);
  if (frontReported_ && readyCount >= needed) OnBothPlaying();
}

// Both players paused themselves at their first picture, each wherever its decoder was: they are
// brought to the start together and released together.
void PlaybackControl::OnBothPlaying() {
  startPending_ = false;
  StopTimer(TIMER_OPEN_WATCHDOG);
  if (frontPresent && rearPresent) {
    Align(
        0, true, [this] { FinishStart(); }, true);
    return;
  }
  Leading().Play();
  FinishStart();
}

void PlaybackControl::FinishStart() {
  p_.copies.EndStartPace();
  ApplyRate();
  autoAdvance = true;
  busy = false;
  p_.view.DrawDashboard();
  StartPlaybackTimers();
  if (frontPresent && rearPresent) StartTimer(TIMER_APPLY_VOLUME, 1000);
  if (frontPresent && rearPresent) StartTimer(TIMER_DRIFT_WATCH, kDriftWatchMs);
  Q_EMIT StateChanged();
}

void PlaybackControl::OpenFailed(const QString& path, bool playersOpened) {
  startPending_ = false;
  openPending_ = false;
  StopTimer(TIMER_OPEN_WATCHDOG);
  ShowMessage(kMsgIllegalFile, path, false, true, true);
  // Players that hold the failed pair must be stopped whatever `loaded` says.
  if (playersOpened) loaded = true;
  ProgramStop(false);
  PlayNextRowLater();
}

// The next row is played from the event loop, so a list of many bad files never nests calls.
void PlaybackControl::PlayNextRowLater() {
  QTimer::singleShot(0, this, [this] {
    if (closing) return;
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
  if (status.readerWaiting || busy || (aligning_ && !alignMoved_))
    p_.view.CopyProgress(status.done, status.total);
  else
    p_.view.CopyProgress(status.total, status.total);
}

// The source of a working copy failed (cut short, or it stopped answering): said once, and the
// play-through ends, since the next row most likely lies on the same card.
void PlaybackControl::CopyFailed() {
  StopTimer(TIMER_COPY_WATCH);
  const QString path = frontPath.isEmpty() ? rearPath : frontPath;
  ShowMessage(kMsgCantOpenFile, path, false, true, true);
  ProgramStop(true);
  ShowIdle();
}

void PlaybackControl::CardRemoved(const QString& root) {
  if (root.isEmpty()) return;
  const QString prefix = root.endsWith(u'/') ? root : root + u'/';
  const bool onCard = (!frontPath.isEmpty() && frontPath.startsWith(prefix)) ||
                      (!rearPath.isEmpty() && rearPath.startsWith(prefix));
  if (!onCard || !(loaded || StepPending() || openPending_ || startPending_)) return;
  p_.copies.CancelCopies();
  ProgramStop(true);
  ShowIdle();
}

// ---- pause, stop, end of file ----

void PlaybackControl::Pause() {
  if (StepPending() || !loaded || !playing) return;
  playing = false;
  if (frontPresent) p_.front.Pause();
  if (rearPresent) p_.rear.Pause();
  p_.view.ShowPlayButton(true);
  Q_EMIT StateChanged();
}

// libvlc's stop returns when the player has stopped, so nothing is waited for here. An open that
// is still pending is cancelled by a stop as well.
void PlaybackControl::StopPlayback() {
  // Also in the half second between the start and TIMER_APPLY_RATE, when the pair already plays
  // but is not `loaded` yet: a STOP there must not be lost.
  if (!loaded && !StepPending() && !openPending_ && !startPending_ && !SomethingPlayingOrPaused()) return;
  stopRunning_ = true;
  ++openGeneration_;
  StopAllTimers();
  p_.copies.CancelCopies();
  PlayerBase& first = stopFrontFirst ? p_.front : p_.rear;
  PlayerBase& second = stopFrontFirst ? p_.rear : p_.front;
  first.Stop();
  second.Stop();
  ResetPlaybackState();
  if (!quietStop) {
    ShowIdle();
  }
  stopRunning_ = false;
  Q_EMIT StateChanged();
}

void PlaybackControl::ResetPlaybackState() {
  ResetRecordingInfo(p_.info);
  p_.events = EventList();
  loaded = playing = busy = false;
  frontPresent = rearPresent = false;
  readyCount = 0;
  stopFrontFirst = true;
  openPending_ = startPending_ = aligning_ = false;
  alignThen_ = nullptr;
  elapsedText = totalText = QStringLiteral("00:00");
  p_.view.SetSliderPos(0);
  p_.view.CopyProgress(0, 0);
  p_.view.ResetDashboard();
  p_.view.TimeTextsChanged();
  p_.view.Repaint();
}

void PlaybackControl::ProgramStop(bool clearAutoAdvance) {
  if (clearAutoAdvance) autoAdvance = false;
  quietStop = true;
  StopPlayback();
  quietStop = false;
}

void PlaybackControl::OnEndReached(Channel channel) {
  // The front player ends the pair; a lone rear recording ends by itself.
  const bool leading = channel == Channel::Front ? frontPresent : !frontPresent;
  if (!leading || closing || !autoAdvance) return;
  StartTimer(TIMER_END_OF_FILE, 1000);
}

void PlaybackControl::OnEndOfFileTick() {
  StopTimer(TIMER_END_OF_FILE);
  if (quietStop) return;
  ProgramStop(false);
  if (p_.list.SelectNextItem()) {
    PlayCurrent();
  } else {
    ShowIdle();
  }
}

// Another row: whatever is pending or playing ends, and the row opens.
void PlaybackControl::OnPlayRequested() {
  if (p_.list.GetSelectedItem() < 0 || stopRunning_) return;
  ProgramStop(true);
  PlayCurrent();
}

void PlaybackControl::RequestAutoplay() {
  StartTimer(TIMER_AUTOPLAY, 1000);
}

// ---- time display and seeking ----

void PlaybackControl::UpdateTimeDisplay(qint64 time, qint64 length) {
  if (length <= 0) return;
  p_.view.SetSliderPos(static_cast<int>(time * 10000 / length));
  elapsedText = ClockText(time);
  if (totalText == QStringLiteral("00:00")) totalText = ClockText(length);
  p_.view.TimeTextsChanged();
  if (p_.info.sampleCount > 0) UpdateCurrentPosition(p_.info, static_cast<int>(time / 1000));
}

// The thumb taken while a pair is being opened changes nothing: the open goes on.
void PlaybackControl::OnSliderMoving(int) {
  if (StepPending()) return;
  if (!SomethingPlayingOrPaused()) p_.view.SetSliderPos(0);
}

void PlaybackControl::OnSliderMoved(int pos) {
  if (StepPending() || !SomethingPlayingOrPaused() || !loaded) return;
  const double p = std::clamp(pos, 0, 10000);
  PlayerBase& lead = Leading();
  if (!lead.IsPlayingOrPaused()) return;
  const qint64 length = lead.GetLength();
  const qint64 target = static_cast<qint64>(static_cast<double>(length) / 10000.0 * p);
  if (length < target) {
    if (frontPresent) p_.front.Stop();
    if (rearPresent) p_.rear.Stop();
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
  if (!loaded || TimerRunning(TIMER_KEY_GUARD)) return;
  const PlayerBase& lead = Leading();
  const qint64 length = lead.GetLength();
  if (length <= 0) return;
  const qint64 c = lead.GetTime() * kGraphColumns / length;
  const qint64 x = kGraphLeft + (left ? c - 1 : c + 2);
  if (x >= kGraphLeft && x <= kGraphLeft + kGraphColumns) GraphClickSeek(static_cast<int>(x));
}

// ---- rate and volume ----

// Both players change rate back to back. While a step is pending only the value changes; the
// players get it when the step ends.
void PlaybackControl::RateUp() {
  if (playRate >= kRates[6]) return;
  playRate *= 2.0f;
  if (!StepPending() && SomethingPlayingOrPaused()) {
    if (frontPresent) p_.front.RateUp();
    if (rearPresent) p_.rear.RateUp();
  }
  p_.view.RateChanged(playRate);
}

void PlaybackControl::RateDown() {
  if (playRate <= kRates[0]) return;
  playRate /= 2.0f;
  if (!StepPending() && SomethingPlayingOrPaused()) {
    if (frontPresent) p_.front.RateDown();
    if (rearPresent) p_.rear.RateDown();
  }
  p_.view.RateChanged(playRate);
}

void PlaybackControl::VolumeUp() {
  if (volumeLevel >= 10) {
    volumeLevel = 10;
  } else {
    ++volumeLevel;
    p_.front.SetVolume(volumeLevel);
  }
  p_.view.VolumeChanged(volumeLevel);
}

void PlaybackControl::VolumeDown() {
  if (volumeLevel < 1) {
    volumeLevel = 0;
  } else {
    --volumeLevel;
    p_.front.SetVolume(volumeLevel);
  }
  p_.view.VolumeChanged(volumeLevel);
}

void PlaybackControl::SetVolumeLevel(int level) {
  volumeLevel = level;
  p_.front.SetVolume(volumeLevel);
  p_.view.VolumeChanged(volumeLevel);
}

// ---- exit ----

bool PlaybackControl::ExitSequence() {
  WriteViewerSettingInt(QLatin1String(setting::kVolume), volumeLevel);
  StopTimer(TIMER_NET_CHECK);
  StopAllTimers();
  closing = true;
  ++openGeneration_;
  // A copy still being written is cancelled first: a player waiting for its bytes lets go.
  p_.copies.CancelCopies();
  if (rearPresent) p_.rear.Stop();
  if (frontPresent) p_.front.Stop();
  busy = aligning_ = openPending_ = startPending_ = false;
  ResetRecordingInfo(p_.info);
  p_.copies.DeleteFiles();
  FreeSortOrder();
  return true;
}

}  // namespace kv
