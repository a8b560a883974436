#include "app/EventNavigator.h"

#include "app/PlayList.h"
#include "playback/PlaybackControl.h"
#include "recording/EventJumps.h"
#include "ui/controls/BitmapSlider.h"

#include <algorithm>
#include <cmath>

namespace kv {

EventNavigator::EventNavigator(PlaybackControl& control, PlayList& list, const EventList& events,
                               CBitmapSlider& slider, QObject* parent)
    : QObject(parent), control_(control), list_(list), events_(events), slider_(slider) {
  connect(&control_, &PlaybackControl::PhaseChanged, this, &EventNavigator::Refresh);
}

// A pair that plays or is paused, with nothing pending: a seek is taken now.
bool EventNavigator::Ready() const {
  const PlaybackPhase phase = control_.Phase();
  return (phase == PlaybackPhase::Playing || phase == PlaybackPhase::Paused) &&
         control_.Leading().IsPlayingOrPaused() && control_.Leading().GetLength() > 0;
}

void EventNavigator::Refresh() {
  const PlayerBase& lead = control_.Leading();
  slider_.SetEventMarks(lead.IsPlayingOrPaused() ? EventMarkPositions(events_, lead.GetLength())
                                                 : std::vector<int>{});
  if (pendingRow_ < 0) return;
  // Another row, a stop or a failed open ends the wait.
  if (list_.GetSelectedItem() != pendingRow_ || control_.Phase() == PlaybackPhase::Idle) {
    pendingRow_ = -1;
    return;
  }
  if (!Ready()) return;
  pendingRow_ = -1;
  if (const std::optional<qint64> first = EventJumpTarget(events_, -kEventLeadMs - 1000, true))
    SeekTo(*first);
}

void EventNavigator::Next() {
  if (!Ready()) return;
  if (const std::optional<qint64> target = EventJumpTarget(events_, control_.Leading().GetTime(), true)) {
    SeekTo(*target);
    return;
  }
  // Past the last event here: the next row that has events.
  const int current = list_.GetSelectedItem();
  if (current < 0) return;
  for (int row = current + 1; row < list_.RowCount(); ++row) {
    if (!RecordingHasEvents(list_.PathAt(row))) continue;
    list_.Select(row);
    // The stop of the pair now playing reports a stopped state: the wait starts after it.
    pendingRow_ = -1;
    control_.OnPlayRequested();
    pendingRow_ = row;
    return;
  }
}

void EventNavigator::Previous() {
  if (!Ready()) return;
  if (const std::optional<qint64> target = EventJumpTarget(events_, control_.Leading().GetTime(), false))
    SeekTo(*target);
}

void EventNavigator::SeekTo(qint64 ms) {
  // The seek bar's positions are the control's seek unit: the first one at or after the time, so
  // the time shown is never a second short of it.
  const qint64 length = control_.Leading().GetLength();
  const int pos = static_cast<int>(std::clamp<qint64>(
      static_cast<qint64>(std::ceil(static_cast<double>(ms) * 10000.0 / length)), 0, 10000));
  slider_.SetPos(pos);
  control_.OnSliderMoved(pos);
}

}  // namespace kv
