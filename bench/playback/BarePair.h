#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct libvlc_instance_t;
struct libvlc_media_player_t;

namespace kv::bench {

// The yardstick for the viewer's own playback: the least a program does to show a front and a
// rear recording. Two libvlc engines, one media player each, frames rendered by libvlc into a
// buffer of the video area's size (437 × 328) and dropped there. No Qt, no copies, no pauses.
class BarePair {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kWidth = 437;
  static constexpr int kHeight = 328;

  // Makes the two engines: options to show no title in the picture (as the viewer's), plus the
  // words of KESTRIVANE_VLC_ARGS.
  BarePair();
  ~BarePair();
  BarePair(const BarePair&) = delete;
  BarePair& operator=(const BarePair&) = delete;

  bool HasEngines() const;
  // Opens both files and starts both players, front first; false when libvlc refused either.
  bool Play(const std::string& front, const std::string& rear);
  // Until both players delivered a picture since Play; false when `timeout` passed first.
  bool WaitFirstFrames(std::chrono::milliseconds timeout);
  // 0 front, 1 rear. The moment of the first picture since Play (epoch when none yet).
  Clock::time_point FirstFrameAt(int channel) const;
  long FramesDelivered(int channel) const;
  bool BothPlaying() const;
  void Stop();

 private:
  struct Channel;
  // libvlc's video output threads.
  static void* LockFrame(void* opaque, void** planes);
  static void DisplayFrame(void* opaque, void* picture);

  std::array<std::unique_ptr<Channel>, 2> channels_;
  std::mutex mutex_;
  std::condition_variable framed_;
};

}  // namespace kv::bench
