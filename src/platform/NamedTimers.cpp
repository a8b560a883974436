/*
 * Maps the caller's own timer ids onto the owner's Qt timer ids. IdOf turns a timer event back
 * into the caller's id and kills timers it no longer maps.
 */
#include "platform/NamedTimers.h"

#include <QTimerEvent>

namespace kv {

void NamedTimers::Start(int id, int periodMs) {
  Stop(id);
  timers_[id] = owner_.startTimer(periodMs);
}

void NamedTimers::Stop(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // A zero Qt id means startTimer failed, and there is nothing to kill.
  if (it->second != 0) owner_.killTimer(it->second);
  timers_.erase(it);
}

void NamedTimers::StopAll() {
  while (!timers_.empty()) Stop(timers_.begin()->first);
}

int NamedTimers::IdOf(const QTimerEvent* event) {
  for (const auto& [ours, qt] : timers_)
    if (qt == event->timerId()) return ours;
  owner_.killTimer(event->timerId());
  return 0;
}

}  // namespace kv
