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
#include <vector>

namespace kv {

// What a progressive copy writes: the whole source into a new target file, in the order that
// lets a player start early: the head first (with `head` in place of the source's first bytes,
// e.g. a deciphered header), then the tail from `tailStart` (an MP4's index and the drive data),
// then everything between, in order. A reader that waits for bytes well beyond what the copy has
// reached (a player moved ahead) has the copy go there first: it copies on from that place to the
// tail, then fills in what it left out.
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
  // While the players start, the middle is copied at most this fast (0: no limit), so the copy
  // does not take the processor from them; until EndStartPace, at most kStartPaceBoundMs. A file
  // smaller than kStartPaceMinBytes is copied at full speed: it is complete about as soon as the
  // players open it, and holding it back would only keep them waiting.
  qint64 startBytesPerSecond = 0;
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
  // Small blocks: a player's read-ahead always waits at the edge of the copy, and a player that
  // is moved meanwhile moves only when that read returns.
  static constexpr qint64 kBlockBytes = 64 * 1024;
  // How far beyond the copy a reader must wait for the copy to go there first; nearer, the copy
  // in order reaches it as soon.
  static constexpr qint64 kJumpBytes = 4 * kBlockBytes;
  static constexpr int kStartPaceBoundMs = 2000;
  static constexpr qint64 kStartPaceMinBytes = 32 * 1024 * 1024;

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
  // Asks for the bytes of [from, to) before a reader needs them (a player about to be moved
  // there): the copy goes to the first of them not copied yet as for a waiting reader. True when
  // all of them are copied already.
  bool Want(qint64 from, qint64 to);
  // True when every byte of [from, to) is copied (clamped to the file).
  bool Has(qint64 from, qint64 to) const;
  // The time since the copy last moved on; long while the source stops answering.
  std::chrono::milliseconds SinceProgress() const;

  // The players have started: the copy goes on at full speed.
  void EndStartPace() { startPaced_ = false; }

  // Ends the copy: readers get -1, the worker stops at its next block, the target is emptied.
  // `failed` marks it as a failure (the source stopped answering) rather than a cancel.
  void Cancel(bool failed = false);

 private:
  ProgressiveCopy() = default;
  void Run(std::function<void()> onEarlyPart);
  // Copies [from, to) in blocks; false on an error or an ended copy.
  bool CopyRange(qint64 from, qint64 to);
  // The middle, in order, going ahead first to where a reader waits.
  bool CopyMiddle();
  // One block of the source at `at` into the target.
  bool CopyBlock(qint64 at, qint64 n, std::vector<char>& buffer);
  // Waits as the plan's stand-in for a slow card asks; false when the copy ended meanwhile.
  bool Pace(qint64 copied);
  // Under mutex_: where the copied run holding `offset` ends, or -1 when `offset` is not copied.
  qint64 CopiedUntil(qint64 offset) const;
  // Under mutex_: the first byte of [from, to) not copied, or -1.
  qint64 FirstMissing(qint64 from, qint64 to) const;
  void UpdateDone();  // under mutex_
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
  // Copied ahead for a reader: [jumpFrom_, jumpDone_); empty when jumpFrom_ == jumpDone_.
  qint64 jumpFrom_ = 0;
  qint64 jumpDone_ = 0;
  qint64 wanted_ = -1;       // where a reader waits (or will read), -1 when none
  bool aheadFirst_ = false;  // the part ahead is copied before the middle goes on
  bool tailDone_ = false;
  Clock::time_point paceStart_;
  qint64 paced_ = 0;  // bytes copied since paceStart_
  std::atomic<State> state_{State::Running};
  std::atomic<bool> earlyReady_{false};
  std::atomic<bool> startPaced_{true};
  std::atomic<qint64> done_{0};
  std::atomic<int> waiting_{0};
  std::atomic<Clock::rep> lastProgress_{0};
};

}  // namespace kv
