#pragma once
#include <QtGlobal>

#include <atomic>

namespace kv {

// Bytes a player reads while they may still be arriving: a working copy that is being written
// while it already plays. Reads of bytes not yet there wait for them.
class MediaStream {
 public:
  virtual ~MediaStream() = default;
  // The size the stream will have when complete.
  virtual qint64 Size() const = 0;
  // Reads up to `max` bytes at `offset` into `buffer`, waiting while those bytes are still to come.
  // Returns the number of bytes read, 0 at the end, -1 when they will never come (the copy failed
  // or was cancelled) or when `abort` was raised while waiting. Any thread.
  virtual qint64 ReadAt(qint64 offset, char* buffer, qint64 max, const std::atomic<bool>& abort) = 0;
};

}  // namespace kv
