#pragma once
#include "recording/EventFiles.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace kv {

// A jump to an event lands this long before it, so the moment leading up to it is seen.
inline constexpr qint64 kEventLeadMs = 2000;

// Where a jump to the next (`forward`) or the previous event goes from the playing time `nowMs`:
// kEventLeadMs before the event, never before 0. Forward takes the first such time ahead of now
// (a moment ahead: the one just jumped to is behind); back takes the last one more than a
// moment and a half before now, so pressing it right after a jump goes one event further back.
// Nothing when there is no event that way.
std::optional<qint64> EventJumpTarget(const EventList& list, qint64 nowMs, bool forward);

// The seek bar positions (0–10000 over `lengthMs`) of the events; none without a length. Events
// past the end (a file cut short) are left out.
std::vector<int> EventMarkPositions(const EventList& list, qint64 lengthMs);

// Whether the recording's event file names it and holds at least one event.
bool RecordingHasEvents(const QString& recordingPath);

}  // namespace kv
