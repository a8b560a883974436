#include "platform/ProgressiveCopy.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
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
    if (!CopyRange(tailStart_, size_, false))
      return Finish(GetState() == State::Running ? State::Failed : GetState());
  }
  {
    std::lock_guard lock(mutex_);
    middleDone_ = headEnd_;
    tailDone_ = true;
    earlyReady_ = true;
  }
  moved_.notify_all();
  if (onEarlyPart) onEarlyPart();

  // The middle, in order.
  if (!CopyRange(headEnd_, tailStart_, true))
    return Finish(GetState() == State::Running ? State::Failed : GetState());
  Finish(State::Complete);
}

bool ProgressiveCopy::CopyRange(qint64 from, qint64 to, bool middle) {
  std::vector<char> buffer(static_cast<size_t>(kBlockBytes));
  const Clock::time_point started = Clock::now();
  qint64 copied = 0;
  for (qint64 at = from; at < to;) {
    if (GetState() != State::Running) return false;
    const qint64 n = std::min(kBlockBytes, to - at);
    if (!ReadFully(in_, buffer.data(), n, at) || !WriteFully(out_, buffer.data(), n, at)) return false;
    at += n;
    copied += n;
    done_ += n;
    lastProgress_ = Now();
    if (middle) {
      std::lock_guard lock(mutex_);
      middleDone_ = at;
    }
    moved_.notify_all();
    if (plan_.pauseMsPerBlock > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(plan_.pauseMsPerBlock));
    if (plan_.bytesPerSecond > 0) {
      const auto due = started + std::chrono::microseconds(copied * 1000000 / plan_.bytesPerSecond);
      std::this_thread::sleep_until(due);
    }
  }
  return true;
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

bool ProgressiveCopy::Available(qint64 offset) const {
  if (state_.load() == State::Complete) return true;
  if (!earlyReady_.load()) return false;
  return offset < middleDone_ || (tailDone_ && offset >= tailStart_);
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
      if (Available(offset)) break;
      moved_.wait_for(lock, std::chrono::milliseconds(50));
    }
    --waiting_;
    end = state_.load() == State::Complete || offset >= tailStart_ ? size_ : middleDone_;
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
