/*
 * Finds, makes and checks the cached camsim recording pairs the playback benchmarks play, plus
 * small helpers for process figures, numbers and arguments. PairPaths derives a pair's folder from
 * every PairShape field and its two file names from one fixed start. CachedPairIfPresent accepts a
 * pair only when the marker file exists and both files are non-empty. EnsurePair makes a missing
 * pair with camsim, writes the marker after both files, and then checks again through
 * CachedPairIfPresent.
 */
#include "BenchPairs.h"

#include "camsim/CameraFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kv::bench {
namespace {

// One fixed start, so the cached files keep their names from run to run.
QDateTime PairStart() {
  // Qt::UTC keeps this moment the same whatever the machine's time zone.
  return QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0), Qt::UTC);
}

QString FolderName(const PairShape& shape) {
  // Example: kSyncPair gives "960x540_640x360_60s_30fps_coded", and kSmallPair gives
  // "1920x1080_1280x720_11s_30fps".
  return QStringLiteral("%1_%2_%3s_%4fps%5")
      .arg(SizeText(shape.front), SizeText(shape.rear))
      .arg(shape.seconds)
      .arg(shape.fps)
      .arg(shape.frameCode ? QStringLiteral("_coded") : QString());
}

// Written after both files, so a pair cut off half-way is made again.
QString MarkerPath(const QString& cacheFolder, const PairShape& shape) {
  return QDir(cacheFolder).filePath(FolderName(shape) + QStringLiteral("/complete"));
}

}  // namespace

QString DefaultCacheFolder() {
  return QStringLiteral(KV_BENCH_CACHE_DIR);
}

// Both files share the shape's folder; only the index passed to RecordingFileName (0 front, 1
// rear) tells them apart.
CachedPair PairPaths(const QString& cacheFolder, const PairShape& shape) {
  const QDir folder(QDir(cacheFolder).filePath(FolderName(shape)));
  CachedPair pair;
  pair.frontPath = folder.filePath(RecordingFileName(0, PairStart()));
  pair.rearPath = folder.filePath(RecordingFileName(1, PairStart()));
  return pair;
}

std::optional<CachedPair> CachedPairIfPresent(const QString& cacheFolder, const PairShape& shape) {
  CachedPair pair = PairPaths(cacheFolder, shape);
  pair.frontBytes = QFileInfo(pair.frontPath).size();
  pair.rearBytes = QFileInfo(pair.rearPath).size();
  // QFileInfo::size is 0 for a missing file, so this one test rejects absent files as well as
  // empty ones.
  if (!QFileInfo::exists(MarkerPath(cacheFolder, shape)) || pair.frontBytes <= 0 || pair.rearBytes <= 0)
    return std::nullopt;
  return pair;
}

std::optional<CachedPair> EnsurePair(const QString& cacheFolder, const PairShape& shape) {
  if (auto cached = CachedPairIfPresent(cacheFolder, shape)) return cached;
  if (!FfmpegAvailable()) {
    std::fprintf(stderr, "ffmpeg is needed once to make the %s pair, and it is not on the PATH\n",
                 shape.label);
    return std::nullopt;
  }
  const QString marker = MarkerPath(cacheFolder, shape);
  // Dropping any old marker first means a run that dies during writing leaves no marker beside
  // half-written files.
  QFile::remove(marker);
  std::fprintf(stderr, "making the %s pair once (%s + %s, %d s, %d fps) in %s ...\n", shape.label,
               qPrintable(SizeText(shape.front)), qPrintable(SizeText(shape.rear)), shape.seconds, shape.fps,
               qPrintable(QDir(cacheFolder).filePath(FolderName(shape))));
  PairOptions options;
  options.front = shape.front;
  options.rear = shape.rear;
  options.seconds = shape.seconds;
  options.fps = shape.fps;
  options.frameCode = shape.frameCode;
  // The folder handed to camsim is the parent of frontPath, so it is the same place that PairPaths
  // and CachedPairIfPresent look in.
  if (!WriteRecordingPair(QFileInfo(PairPaths(cacheFolder, shape).frontPath).path(), PairStart(), options)) {
    std::fprintf(stderr, "camsim could not make the %s pair: %s\n", shape.label, qPrintable(CamSimError()));
    return std::nullopt;
  }
  QFile done(marker);
  if (!done.open(QIODevice::WriteOnly) || done.write("made by camsim\n") < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(marker));
    return std::nullopt;
  }
  done.close();
  // Checking again confirms both files are non-empty and fills in their sizes.
  return CachedPairIfPresent(cacheFolder, shape);
}

void UseOffscreenUnlessDisplay() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
  // A display counts only when one of these variables is non-empty.
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
}

TemporaryHome::TemporaryHome() {
  if (qEnvironmentVariableIsSet("KESTRIVANE_HOME")) return;
  dir_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kv-bench-home-XXXXXX")));
  if (dir_->isValid()) qputenv("KESTRIVANE_HOME", QFile::encodeName(dir_->path()));
}

TemporaryHome::~TemporaryHome() {
  // dir_ is set only when this object chose the home, so a KESTRIVANE_HOME set from outside is
  // left alone.
  if (dir_) qunsetenv("KESTRIVANE_HOME");
}

Usage ProcessUsage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  // Example: 2 s and 500000 µs give 2.5 CPU seconds.
  return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_maxrss};
}

// The vector is taken by value, so sorting it leaves the caller's copy untouched. Example: {3,1,2}
// gives 2, {4,1,3,2} gives (2+3)/2 = 2.5, and an empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString MegaBytes(qint64 bytes) {
  // This uses decimal megabytes. Example: 5242880 bytes gives "5.2 MB".
  return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

QString SizeText(const QSize& size) {
  return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString ArgumentValue(int argc, char** argv, const char* name, const QString& fallback) {
  // The i + 1 < argc bound means a name given as the last argument has no value, so it yields the
  // fallback. The first match wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return QString::fromLocal8Bit(argv[i + 1]);
  return fallback;
}

bool HasArgument(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

}  // namespace kv::bench
