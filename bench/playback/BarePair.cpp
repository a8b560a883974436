/*
 * Plays a front and a rear file on two separate libvlc engines, each rendering RV32 frames into
 * its own buffer through LockFrame and DisplayFrame. The constructor makes both engines and
 * buffers, and Play first calls Stop to clear the previous run before it opens both players.
 * DisplayFrame counts frames, records the first frame's steady-clock time and wakes
 * WaitFirstFrames through the shared mutex and condition variable. Stop runs before any release,
 * so no callback touches a channel after its player is gone, and the destructor calls it before
 * releasing the engines.
 */
#include "BarePair.h"

#include <vlc/vlc.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace kv::bench {

// Each Channel is libvlc's opaque pointer for its callbacks, so it must stay at one address while
// its player runs; holding it by unique_ptr keeps it fixed.
struct BarePair::Channel {
  BarePair* owner = nullptr;
  libvlc_instance_t* engine = nullptr;
  libvlc_media_player_t* player = nullptr;
  // Converters may write a little past the last pixel: a spare line, as the viewer's player has.
  std::unique_ptr<unsigned char, decltype(&std::free)> buffer{nullptr, &std::free};
  // Atomic because libvlc's output thread writes it while the caller's thread reads it.
  std::atomic<long> frames{0};
  std::atomic<std::int64_t> firstFrameNs{0};  // steady clock; 0: none yet
};

BarePair::BarePair() {
  // These two options come first, then each whitespace-separated word of the variable, in order.
  std::vector<std::string> options{"--ignore-config", "--no-video-title-show"};
  if (const char* extra = std::getenv("KESTRIVANE_VLC_ARGS")) {
    std::istringstream words(extra);
    for (std::string word; words >> word;) options.push_back(word);
  }
  std::vector<const char*> argv;
  // argv points into the strings of options, which outlive the libvlc_new calls below.
  for (const std::string& o : options) argv.push_back(o.c_str());
  // One spare row plus 64 bytes: 437 × 4 × 329 + 64 = 575,156, rounded up below to 575,168, a
  // multiple of 64 as aligned_alloc requires.
  const size_t bytes = static_cast<size_t>(kWidth) * 4 * (kHeight + 1) + 64;
  for (auto& c : channels_) {
    c = std::make_unique<Channel>();
    c->owner = this;
    // A null engine or a null buffer is left as it is here; HasEngines reports either.
    c->engine = libvlc_new(static_cast<int>(argv.size()), argv.data());
    c->buffer.reset(static_cast<unsigned char*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)));
  }
}

BarePair::~BarePair() {
  Stop();
  for (auto& c : channels_)
    if (c->engine != nullptr) libvlc_release(c->engine);
}

bool BarePair::HasEngines() const {
  for (const auto& c : channels_)
    if (c->engine == nullptr || !c->buffer) return false;
  return true;
}

bool BarePair::Play(const std::string& front, const std::string& rear) {
  if (!HasEngines()) return false;
  Stop();
  const std::array<const std::string*, 2> paths{&front, &rear};
  for (size_t i = 0; i < channels_.size(); ++i) {
    Channel& c = *channels_[i];
    libvlc_media_t* media = libvlc_media_new_path(c.engine, paths[i]->c_str());
    // On a failure part-way, players already made stay set, and the next Stop or the destructor
    // releases them.
    if (media == nullptr) return false;
    c.player = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    if (c.player == nullptr) return false;
    libvlc_video_set_callbacks(c.player, &BarePair::LockFrame, nullptr, &BarePair::DisplayFrame, &c);
    // The pitch is the width times the 4 bytes of an RV32 pixel.
    libvlc_video_set_format(c.player, "RV32", kWidth, kHeight, kWidth * 4);
  }
  // Players start only after both are set up, front first.
  for (auto& c : channels_)
    if (libvlc_media_player_play(c->player) != 0) return false;
  return true;
}

bool BarePair::WaitFirstFrames(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is checked again on each wake, spurious ones included; its values are atomic,
  // and the mutex only orders the check against DisplayFrame's notify.
  return framed_.wait_for(lock, timeout, [this] {
    return channels_[0]->firstFrameNs.load() != 0 && channels_[1]->firstFrameNs.load() != 0;
  });
}

BarePair::Clock::time_point BarePair::FirstFrameAt(int channel) const {
  // A stored 0, meaning no frame yet, gives the clock's epoch.
  return Clock::time_point(
      std::chrono::nanoseconds(channels_[static_cast<size_t>(channel)]->firstFrameNs.load()));
}

long BarePair::FramesDelivered(int channel) const {
  return channels_[static_cast<size_t>(channel)]->frames.load();
}

bool BarePair::BothPlaying() const {
  for (const auto& c : channels_)
    if (c->player == nullptr || libvlc_media_player_get_state(c->player) != libvlc_Playing) return false;
  return true;
}

void BarePair::Stop() {
  for (auto& c : channels_) {
    if (c->player != nullptr) {
      // Stop joins libvlc's threads: no callback of this channel runs after it.
      libvlc_media_player_stop(c->player);
      libvlc_media_player_release(c->player);
      c->player = nullptr;
    }
    // The counters reset even for a channel with no player, so the next Play starts from none.
    c->frames = 0;
    c->firstFrameNs = 0;
  }
}

void* BarePair::LockFrame(void* opaque, void** planes) {
  // Every frame is drawn into the same buffer, and no picture handle is needed, so null is
  // returned.
  planes[0] = static_cast<Channel*>(opaque)->buffer.get();
  return nullptr;
}

void BarePair::DisplayFrame(void* opaque, void*) {
  auto* c = static_cast<Channel*>(opaque);
  // fetch_add returns the count before this frame, so only the first frame, seeing 0, records the
  // time and notifies.
  if (c->frames.fetch_add(1) != 0) return;
  c->firstFrameNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  // Under the lock, so a waiter between its check and its sleep cannot miss the wake-up.
  std::lock_guard lock(c->owner->mutex_);
  c->owner->framed_.notify_all();
}

}  // namespace kv::bench
