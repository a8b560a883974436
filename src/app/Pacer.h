#pragma once

namespace kv {

// The fixed pauses between the two players' calls (rear, 200 ms, front …) are part of how the
// pair is driven. The real pacer waits without blocking painting and video; tests record them.
class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual void Wait(int ms) = 0;
};

// Runs a local event loop that skips user input for the time given.
class EventLoopPacer final : public Pacer {
 public:
  void Wait(int ms) override;
};

}  // namespace kv
