/*
 * Drives a pair of players, front and rear, as one recording. PlayCurrent resumes a paused pair or
 * picks the selected row's paths. OpenCurrentPair prepares working copies while busy is set.
 * TIMER_OPEN_PLAYERS then opens and starts the players and arms a watchdog, and OnFirstPlaying
 * counts the players' reports until OnBothPlaying starts the playback timers. A failed open stops
 * the pair and plays the next row from the event loop. An end of file stops the pair and moves on
 * after a one-second timer. The flags loaded, playing, busy, frontPresent and rearPresent gate
 * every command, and the Pacer supplies the fixed pauses between the two players' calls.
 */
#include "app/PlaybackControl.h"

#include "app/Pacer.h"
#include "app/PlayList.h"
#include "app/PlaybackView.h"
#include "common/FileNameTable.h"
#include "common/Messages.h"
#include "crypto/WorkingCopies.h"
#include "settings/ViewerSettings.h"

#include <QTimer>
#include <QTimerEvent>

#include <cmath>

namespace kv {
namespace {

// A player counts as idle when it is not in the middle of something: PLAY waits for that.
bool IsIdle(PlayerState s) {
  // Error is not idle, so PlayCurrent waits, then gives up, while a player reports an error.
  return s == PlayerState::NothingSpecial || s == PlayerState::Paused || s == PlayerState::Stopped ||
         s == PlayerState::Ended;
}

// A stop is complete when the player is stopped, at its end, or never had anything open.
bool IsStopped(PlayerState s) {
  // Error counts as stopped, so WaitUntilStopped does not wait out its full time on a failed
  // player.
  return s == PlayerState::Stopped || s == PlayerState::Ended || s == PlayerState::NothingSpecial ||
         s == PlayerState::Error;
}

QString ClockText(qint64 ms) {
  const qint64 s = ms / 1000;
  // Shows minutes within the hour and seconds: 125000 ms is 125 s, shown as "02:05". Hours are not
  // shown, so 3725000 ms also shows "02:05".
  return QString::asprintf("%02d:%02d", static_cast<int>(s % 3600 / 60), static_cast<int>(s % 60));
}

// Each rate step doubles or halves playRate. Only the first and last entries are read, as its
// bounds 0.125 and 8.0.
constexpr float kRates[] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

}  // namespace

PlaybackControl::PlaybackControl(Parts parts, QObject* parent) : QObject(parent), p_(parts), timers_(*this) {
  // Each lambda tags the signal with its channel, so one handler serves both players.
  connect(&p_.front, &PlayerBase::FirstPlaying, this, [this] { OnFirstPlaying(Channel::Front); });
  connect(&p_.rear, &PlayerBase::FirstPlaying, this, [this] { OnFirstPlaying(Channel::Rear); });
  connect(&p_.front, &PlayerBase::EndReached, this, [this] { OnEndReached(Channel::Front); });
  connect(&p_.rear, &PlayerBase::EndReached, this, [this] { OnEndReached(Channel::Rear); });
}

PlaybackControl::~PlaybackControl() = default;

// ---- timers ----

void PlaybackControl::StartTimer(int id, int periodMs) { timers_.Start(id, periodMs); }

void PlaybackControl::StopTimer(int id) { timers_.Stop(id); }

bool PlaybackControl::TimerRunning(int id) const { return timers_.Running(id); }

void PlaybackControl::StopAllTimers() {
  // The hook runs before the timers listed below are stopped.
  onStopAllTimers();
  // TIMER_NET_CHECK is not in this list; ExitSequence stops it on its own.
  for (const int id : {TIMER_PLAY_TIME, TIMER_GRAPH, TIMER_DASHBOARD, TIMER_OPEN_PLAYERS, TIMER_MAP_START,
                       TIMER_MAP_UPDATE, TIMER_AUTOPLAY, TIMER_APPLY_RATE, TIMER_END_OF_FILE, TIMER_KEY_GUARD,
                       TIMER_OPEN_WATCHDOG})
    StopTimer(id);
}

void PlaybackControl::StartPlaybackTimers() {
  StartTimer(TIMER_PLAY_TIME, 1000);
  // Map updates run only with the map window open, netState 1 and a positive interval.
  if (mapWindowOpen() && netState == 1 && mapInterval > 0) StartTimer(TIMER_MAP_UPDATE, mapInterval);
  StartTimer(TIMER_DASHBOARD, 1000);
  StartTimer(TIMER_GRAPH, 1000);
  StartTimer(TIMER_KEY_GUARD, 2000);
  onStartPlaybackTimers();
}

void PlaybackControl::timerEvent(QTimerEvent* event) {
  const int id = timers_.IdOf(event);
  // An id of 0 is ignored.
  if (id == 0) return;
  PlayerBase& lead = Leading();
  switch (id) {
    // Each periodic display timer stops itself once the leading player is neither playing nor
    // paused.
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
      // Map updates stop when the front player is idle, no latitude is known (0.0), there is no
      // front recording, or the map window is closed.
      if (!(p_.front.IsPlayingOrPaused() && p_.info.currentLatitude != 0.0 && frontPresent && mapWindowOpen()))
        StopTimer(TIMER_MAP_UPDATE);
      else
        onMapUpdate();
      break;
    case TIMER_MAP_START:
      StopTimer(TIMER_MAP_START);
      onMapStart();
      if (p_.info.currentLatitude != 0.0 && mapWindowOpen() && mapInterval > 0) StartTimer(TIMER_MAP_UPDATE, mapInterval);
      break;
    case TIMER_OPEN_PLAYERS:
      if (!busy) OnOpenPlayersTick();
      break;
    case TIMER_AUTOPLAY:
      // Autoplay fires once. It stops any pair quietly and clears autoAdvance, which OnBothPlaying
      // sets again, then plays the selected row.
      StopTimer(TIMER_AUTOPLAY);
      ProgramStop(true);
      p_.view.FocusPlayList();
      PlayCurrent();
      break;
    case TIMER_APPLY_RATE:
      StopTimer(TIMER_APPLY_RATE);
      if (frontPresent) p_.front.SetRate(playRate);
      p_.pacer.Wait(100);
      if (rearPresent) p_.rear.SetRate(playRate);
      // loaded and playing become true only here, 500 ms after the players start. Before this,
      // Pause and StopPlayback do nothing.
      loaded = true;
      playing = true;
      Q_EMIT StateChanged();
      break;
    case TIMER_END_OF_FILE:
      OnEndOfFileTick();
      break;
    case TIMER_APPLY_VOLUME:
      StopTimer(TIMER_APPLY_VOLUME);
      // Only the front player's volume is set; the rear player is muted when opened.
      p_.front.SetVolume(volumeLevel);
      break;
    case TIMER_KEY_GUARD:
      // A one-shot guard that runs for 2 s from the start of playback timers; ArrowKey is ignored
      // while it runs.
      StopTimer(TIMER_KEY_GUARD);
      break;
    case TIMER_NET_CHECK:
      onNetCheck();
      break;
    case TIMER_OPEN_WATCHDOG:
      StopTimer(TIMER_OPEN_WATCHDOG);
      // Fires only if neither OnBothPlaying nor OpenFailed cleared startPending_ within
      // kOpenTimeoutMs. It reports the front path, or the rear path when there is no front.
      if (startPending_) OpenFailed(frontPresent ? frontPath : rearPath, true);
      break;
    default:
      break;
  }
}

// ---- opening and starting ----

PlayerBase& PlaybackControl::Leading() const { return frontPresent ? p_.front : p_.rear; }

bool PlaybackControl::SomethingPlayingOrPaused() const {
  return p_.front.IsPlayingOrPaused() || p_.rear.IsPlayingOrPaused();
}

bool PlaybackControl::PlayersIdle() const {
  // The rear player's state counts only when a rear recording is present.
  return IsIdle(p_.front.GetState()) && (!rearPresent || IsIdle(p_.rear.GetState()));
}

void PlaybackControl::PlayCurrent() {
  if (busy) return;
  // Up to 10 looks with 300 ms between them, about 3 s. After that, PlayCurrent returns without a
  // message.
  for (int look = 0; !PlayersIdle(); ++look) {
    if (look == 10) return;
    p_.pacer.Wait(300);
  }
  // A loaded pair is resumed, rear first and front 200 ms later. A loaded pair that is already
  // playing is left alone.
  if (loaded) {
    if (!playing) {
      playing = true;
      if (rearPresent) p_.rear.Play();
      p_.pacer.Wait(200);
      if (frontPresent) p_.front.Play();
      p_.view.ShowPlayButton(false);
      Q_EMIT StateChanged();
    }
    return;
  }
  const int row = p_.list.GetSelectedItem();
  if (row < 0) {
    ShowMessage(kMsgSelectPlayListItem);
    return;
  }
  const QString path = p_.list.PathAt(row);
  // A "drf0" anywhere after the first character marks a front recording. Its rear path replaces
  // every "drf0" with "drf1". Any other path is played as rear only.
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
  // busy blocks PlayCurrent, Pause, sliders and exit while PrepareWorkingCopies runs on this
  // thread, reporting progress through the callback.
  busy = true;
  Q_EMIT StateChanged();
  const bool ok = p_.copies.PrepareWorkingCopies(
      frontPath, rearPath, p_.info, [this](qint64 done, qint64 total) { p_.view.CopyProgress(done, total); });
  busy = false;
  // The presence flags are taken from the copies even on failure, so the path reported below uses
  // the paths chosen in PlayCurrent.
  frontPresent = p_.copies.FrontPresent();
  rearPresent = p_.copies.RearPresent();
  hasMetadata = p_.copies.HasMetadata();
  if (!ok) {
    // playersOpened is false, so loaded stays as it was and ProgramStop does nothing for an
    // unloaded pair.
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
    // Start time in seconds from the first sample's GPS clock: 1:02:03 gives 3723. Without
    // samples, it is 0.
    const int start = first ? first->gps.hour * 3600 + first->gps.minute * 60 + first->gps.second : 0;
    // The events belong to the front recording's file, whether or not its drive data was read.
    LoadRecordingEvents(frontPath.isEmpty() ? rearPath : frontPath, start, p_.events);
  }
  // Returns to the event loop; the players are opened 10 ms later in OnOpenPlayersTick.
  StartTimer(TIMER_OPEN_PLAYERS, 10);
  Q_EMIT StateChanged();
}

void PlaybackControl::OnOpenPlayersTick() {
  StopTimer(TIMER_OPEN_PLAYERS);
  // Report counting starts fresh for this open.
  readyCount = 0;
  frontReported_ = false;
  // An engine that cannot open the working copy fails the pair like an illegal file.
  if (rearPresent) {
    // The rear player is opened first; if it fails, the front one is never opened.
    if (!p_.rear.Open(p_.copies.RearWorkPath())) return OpenFailed(rearPath, true);
    p_.rear.SetMute(true);
  }
  if (frontPresent && !p_.front.Open(p_.copies.FrontWorkPath())) return OpenFailed(frontPath, true);
  // Set before Play so the FirstPlaying reports from these calls are counted.
  startPending_ = true;
  StartTimer(TIMER_OPEN_WATCHDOG, kOpenTimeoutMs);
  if (rearPresent) p_.rear.Play();
  p_.pacer.Wait(200);
  if (frontPresent) p_.front.Play();
  // Rate, loaded and playing are applied 500 ms later by TIMER_APPLY_RATE.
  StartTimer(TIMER_APPLY_RATE, 500);
}

void PlaybackControl::OnFirstPlaying(Channel channel) {
  // Reports that arrive outside an open are ignored.
  if (!startPending_) return;
  ++readyCount;
  // The front player's report starts the pair; a lone rear recording has only its own report.
  if (channel == Channel::Front || !frontPresent) frontReported_ = true;
  // With both present, needed is 2. A rear report alone gives a count of 1 with frontReported_
  // false; the front report then makes 2 and true, and the pair starts. A rear-only pair needs 1,
  // and its own report sets frontReported_.
  const int needed = (frontPresent ? 1 : 0) + (rearPresent ? 1 : 0);
  if (frontReported_ && readyCount >= needed) OnBothPlaying();
}

void PlaybackControl::OnBothPlaying() {
  startPending_ = false;
  StopTimer(TIMER_OPEN_WATCHDOG);
  // Play is issued again in the same rear-then-front order, with 100 ms pauses.
  if (frontPresent && rearPresent) {
    p_.rear.Play();
    p_.pacer.Wait(100);
    p_.front.Play();
    p_.pacer.Wait(100);
  } else if (frontPresent) {
    p_.front.Play();
  } else {
    p_.rear.Play();
  }
  autoAdvance = true;
  busy = false;
  p_.view.DrawDashboard();
  StartPlaybackTimers();
  // Volume goes to the front player 1 s later, and only for a two-channel pair.
  if (frontPresent && rearPresent) StartTimer(TIMER_APPLY_VOLUME, 1000);
  Q_EMIT StateChanged();
}

void PlaybackControl::OpenFailed(const QString& path, bool playersOpened) {
  startPending_ = false;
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
    // Set by ExitSequence; a deferred call that runs after exit starts does nothing.
    if (closing) return;
    // SelectNextItem returns 0 on the last row, so the chain of bad files ends there with the play
    // button shown.
    if (p_.list.SelectNextItem()) {
      PlayCurrent();
    } else {
      p_.view.ShowPlayButton(true);
      p_.view.SetTransportPlaying(false);
    }
  });
}

// ---- pause, stop, end of file ----

void PlaybackControl::Pause() {
  if (busy || !loaded || !playing) return;
  playing = false;
  if (frontPresent) p_.front.Pause();
  if (rearPresent) p_.rear.Pause();
  p_.view.ShowPlayButton(true);
  Q_EMIT StateChanged();
}

void PlaybackControl::StopPlayback() {
  // Does nothing until TIMER_APPLY_RATE has set loaded, or OpenFailed has forced it.
  if (!loaded) return;
  stopRunning_ = true;
  StopAllTimers();
  // Front first unless stopFrontFirst is false; ResetPlaybackState sets it back to true.
  PlayerBase& first = stopFrontFirst ? p_.front : p_.rear;
  PlayerBase& second = stopFrontFirst ? p_.rear : p_.front;
  first.Stop();
  // Both stops together take 1 s of pauses, plus up to kOpenTimeoutMs in WaitUntilStopped.
  p_.pacer.Wait(500);
  second.Stop();
  p_.pacer.Wait(500);
  WaitUntilStopped();
  ResetPlaybackState();
  // A quiet stop leaves the play and transport buttons to its caller.
  if (!quietStop) {
    p_.view.ShowPlayButton(true);
    p_.view.SetTransportPlaying(false);
  }
  stopRunning_ = false;
  Q_EMIT StateChanged();
}

// In steps of 100 ms, at most as long as an open may take: a player that never reports a stop
// must not hold the window.
void PlaybackControl::WaitUntilStopped() {
  // Both players' states are checked, whichever recordings are present.
  for (int waited = 0; waited < kOpenTimeoutMs; waited += 100) {
    if (IsStopped(p_.front.GetState()) && IsStopped(p_.rear.GetState())) return;
    p_.pacer.Wait(100);
  }
}

void PlaybackControl::ResetPlaybackState() {
  ResetRecordingInfo(p_.info);
  p_.events = EventList();
  loaded = playing = busy = false;
  frontPresent = rearPresent = false;
  readyCount = 0;
  // Also clears startPending_, so a late FirstPlaying report from the stopped pair is ignored.
  stopFrontFirst = true;
  startPending_ = false;
  elapsedText = totalText = QStringLiteral("00:00");
  p_.view.SetSliderPos(0);
  p_.view.ResetDashboard();
  p_.view.TimeTextsChanged();
  p_.view.Repaint();
}

void PlaybackControl::ProgramStop(bool clearAutoAdvance) {
  if (clearAutoAdvance) autoAdvance = false;
  // quietStop also makes a pending OnEndOfFileTick return without moving to the next row.
  quietStop = true;
  StopPlayback();
  quietStop = false;
}

void PlaybackControl::OnEndReached(Channel channel) {
  // The front player ends the pair; a lone rear recording ends by itself.
  const bool leading = channel == Channel::Front ? frontPresent : !frontPresent;
  if (!leading || closing || !autoAdvance) return;
  // The stop and move to the next row happen 1 s later, in OnEndOfFileTick.
  StartTimer(TIMER_END_OF_FILE, 1000);
}

void PlaybackControl::OnEndOfFileTick() {
  StopTimer(TIMER_END_OF_FILE);
  if (quietStop) return;
  ProgramStop(false);
  if (p_.list.SelectNextItem()) {
    PlayCurrent();
  } else {
    p_.view.ShowPlayButton(true);
    p_.view.SetTransportPlaying(false);
  }
}

void PlaybackControl::OnPlayRequested() {
  // Ignored with no selection, during a stop, or while copies are being prepared.
  if (p_.list.GetSelectedItem() < 0 || stopRunning_ || busy) return;
  ProgramStop(true);
  PlayCurrent();
}

void PlaybackControl::RequestAutoplay() { StartTimer(TIMER_AUTOPLAY, 1000); }

// ---- time display and seeking ----

void PlaybackControl::UpdateTimeDisplay(qint64 time, qint64 length) {
  // A zero or unknown length would divide by zero, so nothing is updated.
  if (length <= 0) return;
  // The slider runs 0–10000: 30000 ms of 120000 gives 2500.
  p_.view.SetSliderPos(static_cast<int>(time * 10000 / length));
  elapsedText = ClockText(time);
  // The total is set once per recording. ResetPlaybackState puts it back to "00:00".
  if (totalText == QStringLiteral("00:00")) totalText = ClockText(length);
  p_.view.TimeTextsChanged();
  // The drive-data position moves in whole seconds.
  if (p_.info.sampleCount > 0) UpdateCurrentPosition(p_.info, static_cast<int>(time / 1000));
}

void PlaybackControl::OnSliderMoving(int) {
  if (busy) return;
  if (!SomethingPlayingOrPaused()) p_.view.SetSliderPos(0);
  StopTimer(TIMER_OPEN_PLAYERS);
}

void PlaybackControl::OnSliderMoved(int pos) {
  if (busy || !SomethingPlayingOrPaused() || !loaded) return;
  // Position 5000 of a 120000 ms front recording gives a target of 60000 ms.
  const double p = std::clamp(pos, 0, 10000);
  if (frontPresent) {
    if (!p_.front.IsPlayingOrPaused()) return;
    const qint64 length = p_.front.GetLength();
    const qint64 target = static_cast<qint64>(static_cast<double>(length) / 10000.0 * p);
    if (length < target) {
      p_.front.Stop();
      p_.pacer.Wait(100);
      if (rearPresent) p_.rear.Stop();
      return;
    }
    // Only a playing pair is paused around the seek. The front player moves first, then the rear
    // 200 ms later, and a paused pair stays paused.
    const bool wasPlaying = p_.front.GetState() == PlayerState::Playing;
    if (wasPlaying) {
      p_.front.Pause();
      if (rearPresent) p_.rear.Pause();
      p_.pacer.Wait(100);
    }
    p_.front.SetTime(target);
    p_.pacer.Wait(200);
    if (rearPresent) p_.rear.SetTime(target);
    if (wasPlaying) {
      p_.front.Play();
      p_.pacer.Wait(100);
      if (rearPresent) p_.rear.Play();
    }
  } else if (p_.rear.IsPlayingOrPaused()) {
    const qint64 length = p_.rear.GetLength();
    const qint64 target = static_cast<qint64>(static_cast<double>(length) / 10000.0 * p);
    if (length < target)
      p_.rear.Stop();
    else
      p_.rear.SetTime(target);
  }
}

void PlaybackControl::GraphClickSeek(int x) {
  PlayerBase& lead = Leading();
  const PlayerState state = lead.GetState();
  if (state != PlayerState::Playing && state != PlayerState::Paused) return;
  const qint64 length = lead.GetLength();
  if (length <= 0) return;
  // target is (x − kGraphLeft) × length / kGraphColumns, truncated, so kGraphLeft gives 0 ms.
  const qint64 target = static_cast<qint64>(std::trunc((x - kGraphLeft) / (static_cast<double>(kGraphColumns) / length)));
  if (frontPresent && rearPresent) {
    const bool wasPlaying = state == PlayerState::Playing;
    if (wasPlaying) {
      p_.front.Pause();
      p_.rear.Pause();
      p_.pacer.Wait(100);
    }
    p_.front.SetTime(target);
    p_.pacer.Wait(200);
    p_.rear.SetTime(target);
    if (wasPlaying) {
      p_.pacer.Wait(100);
      p_.front.Play();
      p_.pacer.Wait(100);
      p_.rear.Play();
    }
  } else {
    lead.SetTime(target);
  }
  const qint64 time = lead.GetTime();
  // A paused player gets no further ticks that move the time texts forward, so they are updated
  // here.
  if (lead.GetState() == PlayerState::Paused) UpdateTimeDisplay(time, lead.GetLength());
  p_.view.RefreshGraph();
  p_.view.UpdateInstruments(static_cast<double>(time) / 1000.0);
  p_.view.ShowGraphColumnValues(x - kGraphLeft);
}

void PlaybackControl::ArrowKey(bool left) {
  if (!loaded || TimerRunning(TIMER_KEY_GUARD)) return;
  const PlayerBase& lead = Leading();
  const qint64 length = lead.GetLength();
  if (length <= 0) return;
  // c is the current graph column. Left aims at column c−1 and right at c+2: with c at 10, the
  // seek goes to 9 or 12. Aims outside the graph do nothing.
  const qint64 c = lead.GetTime() * kGraphColumns / length;
  const qint64 x = kGraphLeft + (left ? c - 1 : c + 2);
  if (x >= kGraphLeft && x <= kGraphLeft + kGraphColumns) GraphClickSeek(static_cast<int>(x));
}

// ---- rate and volume ----

void PlaybackControl::RateUp() {
  // Stops at 8.0. The players are stepped only when something is playing or paused; otherwise only
  // playRate changes, and TIMER_APPLY_RATE applies it at the next open.
  if (playRate >= kRates[6]) return;
  if (SomethingPlayingOrPaused()) {
    if (frontPresent) p_.front.RateUp();
    p_.pacer.Wait(200);
    if (rearPresent) p_.rear.RateUp();
  }
  playRate *= 2.0f;
  p_.view.RateChanged(playRate);
}

void PlaybackControl::RateDown() {
  if (playRate <= kRates[0]) return;
  if (SomethingPlayingOrPaused()) {
    if (frontPresent) p_.front.RateDown();
    p_.pacer.Wait(200);
    if (rearPresent) p_.rear.RateDown();
  }
  playRate /= 2.0f;
  p_.view.RateChanged(playRate);
}

void PlaybackControl::VolumeUp() {
  // The level stays within 0–10, and only the front player is told.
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
  // The level is applied as given, to the front player only.
  p_.front.SetVolume(volumeLevel);
  p_.view.VolumeChanged(volumeLevel);
}

// ---- exit ----

bool PlaybackControl::ExitSequence() {
  // Returns false while copies are being prepared.
  if (busy) return false;
  WriteViewerSettingInt(QLatin1String(setting::kVolume), volumeLevel);
  StopTimer(TIMER_NET_CHECK);
  StopAllTimers();
  // Set after the timers stop, so a deferred next-row call or a late end report does nothing.
  closing = true;
  if (rearPresent) p_.rear.Stop();
  p_.pacer.Wait(200);
  if (frontPresent) p_.front.Stop();
  ResetRecordingInfo(p_.info);
  // The working copies are deleted only after both players were told to stop.
  p_.copies.DeleteFiles();
  p_.pacer.Wait(300);
  FreeSortOrder();
  return true;
}

}  // namespace kv
