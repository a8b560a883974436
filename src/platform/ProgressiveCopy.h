#pragma once
#include "platform/MediaStream.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kv {

// What a progressive copy writes: the whole source into a new target file, in the order that
// lets a player start early: the head first (with `head` in place of the source's first bytes,
// e.g. a deciphered header), then the tail from `tailStart` (an MP4's index and the drive data),
// then everything between, in order.
struct CopyPlan {
  QString source;
  QString target;
  QByteArray head;  // replaces the source's first head.size() bytes; may be empty
  // Given the head as written (at most kHeadBytes) and the whole size, where the tail starts;
  // -1 (or no function) copies everything in order. Runs on the worker.
  std::function<qint64(const QByteArray& head, qint64 size)> findTail;
  // Stand-ins for a slow card, for tests and benchmarks: a pause after each block, or a rate.
  int pauseMsPerBlock = 0;
  qint64 bytesPerSecond = 0;
};

// Copies a file on a worker thread while others already read what has arrived (MediaStream).
// The target is made new (mode 0600, never through a link someone put there) and written only
// through the descriptor that made it. When the copy does not complete, the target is emptied,
// so a partial copy is never taken for the recording.
class ProgressiveCopy final : public MediaStream, public std::enable_shared_from_this<ProgressiveCopy> {
 public:
  enum class State { Running, Complete, Failed, Cancelled };
  enum class StartError { None, Source, Target, NoSpace };
  using Clock = std::chrono::steady_clock;
  static constexpr qint64 kHeadBytes = 64 * 1024;
  static constexpr qint64 kBlockBytes = 1024 * 1024;

  // Starts the copy; null with `error` set when the source cannot be read as a regular file, the
  // target cannot be made, or the target's disk has no room for it. `onEarlyPart` runs (on the
  // worker) once the head and the tail are written, `onFinished` when the copy ends either way.
  static std::shared_ptr<ProgressiveCopy> Start(const CopyPlan& plan, StartError* error,
                                                std::function<void()> onEarlyPart = {},
                                                std::function<void()> onFinished = {});
  ~ProgressiveCopy() override;
  ProgressiveCopy(const ProgressiveCopy&) = delete;
  ProgressiveCopy& operator=(const ProgressiveCopy&) = delete;

  qint64 Size() const override { return size_; }
  qint64 ReadAt(qint64 offset, char* buffer, qint64 max, const std::atomic<bool>& abort) override;

  State GetState() const { return state_.load(); }
  bool EarlyPartReady() const { return earlyReady_.load(); }
  // Bytes written so far (head, tail and the middle's copied part).
  qint64 BytesDone() const { return done_.load(); }
  // True while a reader waits for bytes not yet copied.
  bool ReaderWaiting() const { return waiting_.load() > 0; }
  // The time since the copy last moved on; long while the source stops answering.
  std::chrono::milliseconds SinceProgress() const;

  // Ends the copy: readers get -1, the worker stops at its next block, the target is emptied.
  // `failed` marks it as a failure (the source stopped answering) rather than a cancel.
  void Cancel(bool failed = false);

 private:
  ProgressiveCopy() = default;
  void Run(std::function<void()> onEarlyPart);
  bool CopyRange(qint64 from, qint64 to, bool middle);
  bool Available(qint64 offset) const;  // under mutex_
  void Finish(State state);

  CopyPlan plan_;
  int in_ = -1;   // the source, read only by the worker
  int out_ = -1;  // the target, read and written through this one descriptor
  qint64 size_ = 0;
  qint64 headEnd_ = 0;
  qint64 tailStart_ = 0;  // == size_ when there is no tail part

  mutable std::mutex mutex_;
  std::condition_variable moved_;
  qint64 middleDone_ = 0;  // the middle [headEnd_, middleDone_) is copied
  bool tailDone_ = false;
  std::atomic<State> state_{State::Running};
  std::atomic<bool> earlyReady_{false};
  std::atomic<qint64> done_{0};
  std::atomic<int> waiting_{0};
  std::atomic<Clock::rep> lastProgress_{0};
};

}  // namespace kv
