#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

// A test that needs a tool this machine lacks (ffmpeg, a clip camsim could not make): skipped on a
// developer's machine, but failed where CI is set, so a test run there can never go green by
// testing nothing.
#define KV_SKIP_OR_FAIL_IN_CI(why)                                \
  do {                                                            \
    if (qEnvironmentVariableIsSet("CI")) GTEST_FAIL() << (why);   \
    GTEST_SKIP() << (why);                                        \
  } while (0)

namespace kv::test {

// A temporary folder that also serves as the data root ($KESTRIVANE_HOME) while it lives.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  QString Path() const { return dir_.path(); }
  QString File(const QString& relative) const { return dir_.filePath(relative); }
  // Writes `bytes` to a file under the folder (folders made as needed) and returns its path.
  QString Write(const QString& relative, const QByteArray& bytes) const;
  static QByteArray Read(const QString& path);

 private:
  QTemporaryDir dir_;
  QByteArray oldHome_;
  bool hadHome_;
};

// Points the drive letters at test folders (KESTRIVANE_DRIVES) while it lives, then puts the old
// value back.
class DrivesOverride {
 public:
  explicit DrivesOverride(const QString& setting)
      : old_(qgetenv("KESTRIVANE_DRIVES")), had_(qEnvironmentVariableIsSet("KESTRIVANE_DRIVES")) {
    qputenv("KESTRIVANE_DRIVES", setting.toUtf8());
  }
  ~DrivesOverride() {
    if (had_)
      qputenv("KESTRIVANE_DRIVES", old_);
    else
      qunsetenv("KESTRIVANE_DRIVES");
  }
  DrivesOverride(const DrivesOverride&) = delete;
  DrivesOverride& operator=(const DrivesOverride&) = delete;

 private:
  QByteArray old_;
  bool had_;
};

// Runs the event loop until `done` holds; false when `ms` passed first.
template <typename F>
bool WaitFor(F done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace kv::test
