#pragma once

namespace kv {

// The fixed pauses between the two players' calls (rear, 200 ms, front …) are part of how the
// pair is driven. The real pacer sleeps; tests record the pauses instead.
class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual void Wait(int ms) = 0;
};

// Sleeps on the calling thread. The pauses are short (at most half a second each), and a sleep
// keeps every sequence whole: no timer or player event can run in the middle of a seek or a stop.
class SleepPacer final : public Pacer {
 public:
  void Wait(int ms) override;
};

}  // namespace kv
