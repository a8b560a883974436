#include "playback/ProgressiveCopy.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace kv {
namespace {

ProgressiveCopy::Clock::rep Now() {
  return ProgressiveCopy::Clock::now().time_since_epoch().count();
}

// Whole reads and writes at an offset; false on an error or a source that ended early.
bool ReadFully(int fd, char* buffer, qint64 size, qint64 offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, buffer, static_cast<size_t>(size), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    size -= got;
    offset += got;
  }
  return true;
}

bool WriteFully(int fd, const char* buffer, qint64 size, qint64 offset) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, buffer, static_cast<size_t>(size), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    buffer += put;
    size -= put;
    offset += put;
  }
  return true;
}

}  // namespace

std::shared_ptr<ProgressiveCopy> ProgressiveCopy::Start(const CopyPlan& plan, StartError* error,
                                                        std::function<void()> onEarlyPart,
                                                        std::function<void()> onFinished) {
  StartError dummy = StartError::None;
  StartError& why = error ? *error : dummy;
  why = StartError::None;
  std::shared_ptr<ProgressiveCopy> copy(new ProgressiveCopy);
  copy->plan_ = plan;

  // Without blocking (a FIFO would wait for a writer forever) and without following a link;
  // only a regular file is a recording.
  const QByteArray source = QFile::encodeName(plan.source);
  copy->in_ = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  struct stat st {};
  if (copy->in_ < 0 || ::fstat(copy->in_, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = StartError::Source;
    return nullptr;
  }
  copy->size_ = st.st_size;
  copy->startPaced_ = plan.startBytesPerSecond > 0 && copy->size_ >= kStartPaceMinBytes;

  // A new file only we can read: it holds the user's footage. Unlinking first removes whatever
  // stood there (a link too, never what it points at); O_EXCL makes sure we made the file.
  const QByteArray target = QFile::encodeName(plan.target);
  ::unlink(target.constData());
  copy->out_ = ::open(target.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (copy->out_ < 0) {
    why = StartError::Target;
    return nullptr;
  }
  // No room for the whole copy: said before anything is written, never by filling the disk.
  const std::optional<qint64> free = FreeSpace(QFileInfo(plan.target).absolutePath());
  if (free && *free < copy->size_) {
    why = StartError::NoSpace;
    return nullptr;
  }
  // The copy has its final size from the start (the parts not yet copied read as zeros to anyone
  // who does not ask through ReadAt), so readers of the head and tail see the real sizes.
  if (::ftruncate(copy->out_, copy->size_) != 0) {
    why = StartError::Target;
    return nullptr;
  }
  copy->lastProgress_ = Now();
  std::thread([copy, early = std::move(onEarlyPart), finished = std::move(onFinished)]() mutable {
    copy->Run(std::move(early));
    if (finished) finished();
  }).detach();
  return copy;
}

ProgressiveCopy::~ProgressiveCopy() {
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

std::chrono::milliseconds ProgressiveCopy::SinceProgress() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(Now() - lastProgress_.load()));
}

void ProgressiveCopy::Cancel(bool failed) {
  {
    std::lock_guard lock(mutex_);
    State running = State::Running;
    if (!state_.compare_exchange_strong(running, failed ? State::Failed : State::Cancelled)) return;
  }
  moved_.notify_all();
  // Emptied now, and again by the worker when it sees the state (a block it was writing may have
  // landed after this); a worker stuck in a read of a card that stopped answering does so when the
  // read returns.
  (void)::ftruncate(out_, 0);
}

// Worker thread.
void ProgressiveCopy::Run(std::function<void()> onEarlyPart) {
  // The copy runs behind the players: on a busy machine they, not the copy, get the processor.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
  paceStart_ = Clock::now();
  // Head: the source's first bytes with the given head in their place.
  headEnd_ = std::min(size_, std::max<qint64>(kHeadBytes, plan_.head.size()));
  QByteArray head(static_cast<qsizetype>(headEnd_), '\0');
  if (!ReadFully(in_, head.data(), headEnd_, 0)) return Finish(State::Failed);
  std::copy_n(plan_.head.constData(), std::min<qint64>(plan_.head.size(), headEnd_), head.data());
  if (!WriteFully(out_, head.constData(), headEnd_, 0)) return Finish(State::Failed);
  done_ = headEnd_;
  lastProgress_ = Now();

  // Tail, when the caller can say where it starts.
  tailStart_ = size_;
  const qint64 tail = plan_.findTail ? plan_.findTail(head, size_) : -1;
  if (tail > headEnd_ && tail < size_) {
    tailStart_ = tail;
    if (!CopyRange(tailStart_, size_))
      return Finish(GetState() == State::Running ? State::Failed : GetState());
  }
  {
    std::lock_guard lock(mutex_);
    middleDone_ = jumpFrom_ = jumpDone_ = headEnd_;
    tailDone_ = true;
    earlyReady_ = true;
    UpdateDone();
  }
  moved_.notify_all();
  if (onEarlyPart) onEarlyPart();

  if (!CopyMiddle()) return Finish(GetState() == State::Running ? State::Failed : GetState());
  Finish(State::Complete);
}

bool ProgressiveCopy::CopyRange(qint64 from, qint64 to) {
  std::vector<char> buffer(static_cast<size_t>(kBlockBytes));
  for (qint64 at = from; at < to;) {
    const qint64 n = std::min(kBlockBytes, to - at);
    if (!CopyBlock(at, n, buffer)) return false;
    at += n;
    done_ += n;
    moved_.notify_all();
    if (!Pace(n)) return false;
  }
  return true;
}

bool ProgressiveCopy::CopyMiddle() {
  std::vector<char> buffer(static_cast<size_t>(kBlockBytes));
  for (;;) {
    qint64 at = 0;
    qint64 n = 0;
    bool ahead = false;
    {
      std::lock_guard lock(mutex_);
      const bool haveJump = jumpDone_ > jumpFrom_;
      if (wanted_ >= 0) {
        const qint64 wanted = wanted_;
        wanted_ = -1;
        if (haveJump && wanted >= jumpFrom_ && wanted < jumpDone_ + kJumpBytes) {
          aheadFirst_ = true;  // the reader follows what is copied ahead
        } else if (wanted < middleDone_ + kJumpBytes) {
          aheadFirst_ = false;  // the copy in order reaches it as soon
        } else if (wanted < tailStart_) {
          // Far beyond: the copy starts again from there. A part copied ahead earlier is given up
          // (copied again in order later).
          jumpFrom_ = jumpDone_ = wanted / kBlockBytes * kBlockBytes;
          aheadFirst_ = true;
          UpdateDone();
        }
      }
      if (aheadFirst_ && jumpDone_ < tailStart_ && (jumpDone_ > jumpFrom_ || jumpFrom_ > middleDone_)) {
        at = jumpDone_;
        n = std::min(kBlockBytes, tailStart_ - at);
        ahead = true;
      } else if (middleDone_ < tailStart_) {
        at = middleDone_;
        // In order up to the part copied ahead, never over it.
        const qint64 stop = jumpDone_ > jumpFrom_ && jumpFrom_ > at ? jumpFrom_ : tailStart_;
        n = std::min(kBlockBytes, stop - at);
      } else {
        return true;
      }
    }
    if (!CopyBlock(at, n, buffer)) return false;
    {
      std::lock_guard lock(mutex_);
      if (ahead) {
        jumpDone_ = at + n;
      } else {
        middleDone_ = at + n;
      }
      // The middle reached what was copied ahead: one run again.
      if (jumpDone_ > jumpFrom_ && middleDone_ >= jumpFrom_) {
        middleDone_ = std::max(middleDone_, jumpDone_);
        jumpFrom_ = jumpDone_ = middleDone_;
      }
      UpdateDone();
    }
    moved_.notify_all();
    if (!Pace(n)) return false;
  }
}

bool ProgressiveCopy::CopyBlock(qint64 at, qint64 n, std::vector<char>& buffer) {
  if (GetState() != State::Running) return false;
  if (!ReadFully(in_, buffer.data(), n, at) || !WriteFully(out_, buffer.data(), n, at)) return false;
  lastProgress_ = Now();
  return true;
}

// After a block was made available: the start pace and the stand-ins for a slow card wait here.
bool ProgressiveCopy::Pace(qint64 copied) {
  if (startPaced_.load() && earlyReady_.load()) {
    if (Clock::now() - paceStart_ < std::chrono::milliseconds(kStartPaceBoundMs))
      std::this_thread::sleep_for(std::chrono::microseconds(copied * 1000000 / plan_.startBytesPerSecond));
    else
      startPaced_ = false;
  }
  if (plan_.pauseMsPerBlock > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(plan_.pauseMsPerBlock));
  if (plan_.bytesPerSecond > 0) {
    paced_ += copied;
    std::this_thread::sleep_until(paceStart_ +
                                  std::chrono::microseconds(paced_ * 1000000 / plan_.bytesPerSecond));
  }
  return GetState() == State::Running;
}

void ProgressiveCopy::UpdateDone() {
  done_ = middleDone_ + (jumpDone_ - jumpFrom_) + (tailDone_ ? size_ - tailStart_ : 0);
}

void ProgressiveCopy::Finish(State state) {
  {
    std::lock_guard lock(mutex_);
    if (state == State::Complete) {
      State running = State::Running;
      state_.compare_exchange_strong(running, State::Complete);
    } else if (state_.load() == State::Running) {
      state_ = state;
    }
  }
  moved_.notify_all();
  // A copy that did not complete must never be opened as if it were the recording.
  if (GetState() != State::Complete) (void)::ftruncate(out_, 0);
}

qint64 ProgressiveCopy::CopiedUntil(qint64 offset) const {
  if (offset < 0 || offset >= size_) return -1;
  if (state_.load() == State::Complete) return size_;
  if (!earlyReady_.load()) return -1;
  if (offset < middleDone_) return middleDone_;
  if (offset >= jumpFrom_ && offset < jumpDone_) return jumpDone_;
  if (tailDone_ && offset >= tailStart_) return size_;
  return -1;
}

qint64 ProgressiveCopy::FirstMissing(qint64 from, qint64 to) const {
  from = std::max<qint64>(0, from);
  to = std::min(to, size_);
  while (from < to) {
    const qint64 until = CopiedUntil(from);
    if (until < 0) return from;
    from = until;
  }
  return -1;
}

bool ProgressiveCopy::Want(qint64 from, qint64 to) {
  std::lock_guard lock(mutex_);
  const qint64 missing = FirstMissing(from, to);
  if (missing < 0) return true;
  if (state_.load() == State::Running && earlyReady_.load()) wanted_ = missing;
  return false;
}

bool ProgressiveCopy::Has(qint64 from, qint64 to) const {
  std::lock_guard lock(mutex_);
  return FirstMissing(from, to) < 0;
}

// Any thread (libvlc's input threads).
qint64 ProgressiveCopy::ReadAt(qint64 offset, char* buffer, qint64 max, const std::atomic<bool>& abort) {
  if (offset < 0 || max < 0) return -1;
  qint64 end = 0;
  {
    std::unique_lock lock(mutex_);
    ++waiting_;
    for (;;) {
      const State state = state_.load();
      if (state == State::Failed || state == State::Cancelled || abort.load()) {
        --waiting_;
        return -1;
      }
      if (offset >= size_) {
        --waiting_;
        return 0;
      }
      end = CopiedUntil(offset);
      if (end >= 0) break;
      // The worker goes there first when it is far ahead of the copy.
      if (earlyReady_.load()) wanted_ = offset;
      moved_.wait_for(lock, std::chrono::milliseconds(50));
    }
    --waiting_;
  }
  const qint64 n = std::min(max, end - offset);
  if (n <= 0) return 0;
  for (;;) {
    const ssize_t got = ::pread(out_, buffer, static_cast<size_t>(n), offset);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : static_cast<qint64>(got);
  }
}

}  // namespace kv
