#pragma once
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

// Shared pieces of the playback benchmarks: the recording pairs they play (made once by camsim and
// kept in a cache folder under the build), process figures and small helpers.
namespace kv::bench {

struct PairShape {
  const char* label;  // as tables show it
  QSize front;
  QSize rear;
  int seconds;
  int fps;
  bool frameCode = false;  // each frame carries its index (camsim --frame-code)
};

// camsim's bit rate is fixed by picture size (width × height × fps / 25), about 466 KB/s for this
// pair of sizes, so the file size is chosen through the length.
inline constexpr PairShape kSmallPair{"~5 MB", {1920, 1080}, {1280, 720}, 11, 30};
inline constexpr PairShape kLargePair{"~200 MB", {1920, 1080}, {1280, 720}, 430, 30};
// Long enough for 20 s of playback after a slow start.
inline constexpr PairShape kCpuPair{"30 s", {1920, 1080}, {1280, 720}, 30, 30};
// Front and rear in step: frames that say which they are, long enough for a minute of steps.
inline constexpr PairShape kSyncPair{"60 s coded", {960, 540}, {640, 360}, 60, 30, true};
// A second short pair, for the change of recording while one plays.
inline constexpr PairShape kNextPair{"~5 MB next", {1920, 1080}, {1280, 720}, 12, 30};

struct CachedPair {
  QString frontPath;
  QString rearPath;
  qint64 frontBytes = 0;
  qint64 rearBytes = 0;
  qint64 Bytes() const { return frontBytes + rearBytes; }
};

// The build's own cache folder, unless `--cache DIR` says otherwise.
QString DefaultCacheFolder();

// Where the pair of `shape` lives in the cache; every option is in the folder name, so a changed
// shape never reuses an old pair.
CachedPair PairPaths(const QString& cacheFolder, const PairShape& shape);

// The pair when the cache holds it whole.
std::optional<CachedPair> CachedPairIfPresent(const QString& cacheFolder, const PairShape& shape);

// Reuses the cached pair, or makes it with camsim (needs a Qt application object and ffmpeg).
// Nothing, with the reason on stderr, when it cannot be made.
std::optional<CachedPair> EnsurePair(const QString& cacheFolder, const PairShape& shape);

// Qt's offscreen platform unless a display is there (or a platform was chosen); call before the
// application object is made.
void UseOffscreenUnlessDisplay();

// The viewer writes its working copies under the data root: a run never touches a real one. Made
// and set only when KESTRIVANE_HOME is not already set; removed with the object.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

struct Usage {
  double cpuSeconds = 0;  // user + system, this process so far
  long maxRssKb = 0;      // peak resident set
};
Usage ProcessUsage();

double Median(std::vector<double> values);
QString MegaBytes(qint64 bytes);
QString SizeText(const QSize& size);

// The value after `name` among the arguments, or `fallback`.
QString ArgumentValue(int argc, char** argv, const char* name, const QString& fallback);
bool HasArgument(int argc, char** argv, const char* name);

}  // namespace kv::bench
