#pragma once
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kv::test {

// A FIFO that records whether anything opened it for reading. A reader of a FIFO waits in open()
// until a writer comes; a thread here keeps trying to become that writer (a non-blocking open for
// writing succeeds only while a reader waits), notes it, and closes at once, so the reader sees
// an empty file and goes on. A fault then fails its test instead of hanging it.
class FifoTrap {
 public:
  explicit FifoTrap(QString path) : path_(std::move(path)) {
    made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    watcher_ = std::jthread([this](std::stop_token stop) {
      const QByteArray name = QFile::encodeName(path_);
      while (!stop.stop_requested()) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          opened_ = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~FifoTrap() {
    watcher_.request_stop();
    watcher_.join();
  }
  FifoTrap(const FifoTrap&) = delete;
  FifoTrap& operator=(const FifoTrap&) = delete;

  bool Made() const { return made_; }
  const QString& Path() const { return path_; }
  // Whether a reader opened the FIFO at any time so far.
  bool Opened() const { return opened_; }

 private:
  QString path_;
  bool made_ = false;
  std::atomic<bool> opened_{false};
  std::jthread watcher_;
};

}  // namespace kv::test
