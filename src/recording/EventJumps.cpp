/*
 * Turns the open recording's event list into seek targets for next and previous jumps and into
 * time-bar marks scaled 0 to 10000. It also tells whether a recording's event file lists any
 * event. Both list functions sort their results, so the order of events in the file does not
 * matter.
 */
#include "recording/EventJumps.h"

#include <algorithm>

namespace kv {
namespace {

// A forward jump passes over targets up to 250 ms ahead: at 10000 ms, a target at 10200 is
// skipped.
constexpr qint64 kAheadSlackMs = 250;
// A backward jump passes over targets less than 1500 ms behind, so pressing it right after a jump
// reaches the earlier event.
constexpr qint64 kBackSlackMs = 1500;

}  // namespace

std::optional<qint64> EventJumpTarget(const EventList& list, qint64 nowMs, bool forward) {
  std::vector<qint64> targets;
  for (const RecordingEvent& e : list.events)
    targets.push_back(std::max<qint64>(0, e.second * 1000LL - kEventLeadMs));
  std::sort(targets.begin(), targets.end());
  if (forward) {
    const auto it = std::upper_bound(targets.begin(), targets.end(), nowMs + kAheadSlackMs);
    if (it == targets.end()) return std::nullopt;
    return *it;
  }
  const auto it = std::lower_bound(targets.begin(), targets.end(), nowMs - kBackSlackMs);
  if (it == targets.begin()) return std::nullopt;
  return *std::prev(it);
}

std::vector<int> EventMarkPositions(const EventList& list, qint64 lengthMs) {
  std::vector<int> marks;
  if (lengthMs <= 0) return marks;
  for (const RecordingEvent& e : list.events) {
    const qint64 ms = e.second * 1000LL;
    if (ms > lengthMs) continue;
    // Ten-thousandths of the length: an event at 30 s in 120000 ms gives 2500.
    marks.push_back(static_cast<int>(ms * 10000 / lengthMs));
  }
  std::sort(marks.begin(), marks.end());
  return marks;
}

bool RecordingHasEvents(const QString& recordingPath) {
  // Counted from midnight, no event is before the recording's start: only presence matters here.
  EventList events;
  LoadRecordingEvents(recordingPath, 0, events);
  return !events.events.empty();
}

}  // namespace kv
