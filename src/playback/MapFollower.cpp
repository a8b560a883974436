/*
 * Drives the map window from a connection check and playback phases, through three named timers.
 * TIMER_NET_CHECK runs every 3 s and calls NetCheck; on a change to online it shows the map and,
 * while something plays, starts TIMER_MAP_START. That single-shot timer loads the page and starts
 * TIMER_MAP_UPDATE, whose ticks move the marker. Phase changes of the playback control stop the
 * map timers at Idle and restart the marker ticks when a start phase ends.
 */
#include "playback/MapFollower.h"

#include "common/Internet.h"
#include "recording/RecordingInfo.h"

#include <QTimerEvent>

namespace kv {

MapFollower::MapFollower(const PlaybackControl& control, const RecordingInfo& info, MapView& view,
                         QObject* parent)
    : QObject(parent), control_(control), info_(info), view_(view), timers_(*this) {
  connect(&control_, &PlaybackControl::PhaseChanged, this, &MapFollower::OnPhaseChanged);
  timers_.Start(TIMER_NET_CHECK, 3000);
}

void MapFollower::SetInterval(int ms) {
  interval_ = ms;
  // A stopped marker timer is not started here; the new interval takes effect on its next start.
  if (timers_.Running(TIMER_MAP_UPDATE) && interval_ > 0) timers_.Start(TIMER_MAP_UPDATE, interval_);
}

void MapFollower::MapClosed() {
  timers_.Stop(TIMER_MAP_UPDATE);
  // With the state Unknown, the next NetCheck counts as a change whichever way the connection
  // stands.
  online_ = Online::Unknown;
}

void MapFollower::Stop() {
  timers_.StopAll();
}

void MapFollower::OnPhaseChanged(PlaybackPhase from, PlaybackPhase to) {
  if (to == PlaybackPhase::Idle) {
    timers_.Stop(TIMER_MAP_START);
    timers_.Stop(TIMER_MAP_UPDATE);
  } else if (IsStartPhase(from) && !IsStartPhase(to)) {
    // The marker ticks restart only when the map is shown, the connection is known to be there and
    // an interval is set.
    if (view_.MapShown() && online_ == Online::Yes && interval_ > 0)
      timers_.Start(TIMER_MAP_UPDATE, interval_);
  }
}

// The off-line picture shows whether or not something plays; the page reload and the position
// ticks only matter while something does (the start of a pair starts the ticks).
void MapFollower::NetCheck() {
  if (!view_.MapShown()) return;
  if (IsInternetConnected()) {
    // Only a change of state acts, so the page is not reloaded every 3 s while the connection
    // stays.
    if (online_ != Online::Yes) {
      online_ = Online::Yes;
      view_.ShowMapOnline(true);
      if (control_.SomethingPlayingOrPaused()) timers_.Start(TIMER_MAP_START, 1000);
    }
  } else if (online_ != Online::No) {
    timers_.Stop(TIMER_MAP_UPDATE);
    online_ = Online::No;
    view_.ShowMapOnline(false);
  }
}

void MapFollower::UpdatePosition() {
  if (view_.MapShown()) view_.ShowMapPosition();
}

void MapFollower::timerEvent(QTimerEvent* event) {
  switch (timers_.IdOf(event)) {
    case TIMER_MAP_UPDATE:
      // The ticks stop themselves once there is no front recording, the leading player neither
      // plays nor pauses, there is no latitude yet (0.0) or the map is closed.
      if (!(control_.FrontPresent() && control_.Leading().IsPlayingOrPaused() &&
            info_.currentLatitude != 0.0 && view_.MapShown()))
        timers_.Stop(TIMER_MAP_UPDATE);
      else
        UpdatePosition();
      break;
    case TIMER_MAP_START:
      // Stopped first, so the page loads once per start.
      timers_.Stop(TIMER_MAP_START);
      if (view_.MapShown()) view_.LoadMapPage();
      if (info_.currentLatitude != 0.0 && view_.MapShown() && interval_ > 0)
        timers_.Start(TIMER_MAP_UPDATE, interval_);
      break;
    case TIMER_NET_CHECK:
      NetCheck();
      break;
    default:
      break;
  }
}

}  // namespace kv
