#pragma once
#include <QObject>

#include <map>

class QTimerEvent;

namespace kv {

// The program's timers by their own ids (an enum per window) over QObject's timers: starting a
// timer stops it first, stopping one that does not run does nothing.
class NamedTimers {
 public:
  explicit NamedTimers(QObject& owner) : owner_(owner) {}
  NamedTimers(const NamedTimers&) = delete;
  NamedTimers& operator=(const NamedTimers&) = delete;

  void Start(int id, int periodMs);
  void Stop(int id);
  void StopAll();
  bool Running(int id) const { return timers_.count(id) != 0; }
  // Our id of a timer event, or 0 for a timer that is not ours any more (it is killed).
  int IdOf(const QTimerEvent* event);

 private:
  QObject& owner_;
  std::map<int, int> timers_;  // our id -> Qt timer id
};

}  // namespace kv
