#include "player/VideoPlayer.h"

#include "camsim/CameraFile.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace kv {
namespace {

// The build lists the tests by running this program before any environment is set; the player
// never needs a screen, so without a platform chosen it takes the offscreen one. Static
// initialisation runs before main creates the application object.
[[maybe_unused]] const bool kOffscreenByDefault = [] {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return true;
}();

constexpr int kWaitMs = 10000;
const QSize kClipSize{160, 90};

// Sets (or with no value, removes) an environment variable for one scope, then puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

class VideoPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("KESTRIVANE_VLC_ARGS", "--aout=dummy");
    if (!FfmpegAvailable()) return;
    home_ = new test::TempHome;
    PairOptions options;
    options.front = kClipSize;
    options.seconds = 3;
    options.fps = 10;
    options.withRear = false;
    options.driveData = DriveDataSource::None;
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 30, 0), Qt::UTC);
    if (WriteRecordingPair(home_->Path(), start, options)) clip_ = home_->File(RecordingFileName(0, start));
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
    clip_.clear();
  }

  void SetUp() override {
    if (clip_.isEmpty()) KV_SKIP_OR_FAIL_IN_CI("no test clip: " + CamSimError().toStdString());
  }

  // Open, Play, and wait for the player to have paused itself at its first Playing.
  static ::testing::AssertionResult OpenToFirstPause(CVideoPlayer& player, const QString& path,
                                                     QSignalSpy& firstPlaying) {
    const qsizetype before = firstPlaying.size();
    if (!player.Open(path)) return ::testing::AssertionFailure() << "Open failed";
    player.Play();
    if (!QTest::qWaitFor([&] { return firstPlaying.size() > before; }, kWaitMs))
      return ::testing::AssertionFailure() << "no FirstPlaying";
    if (!QTest::qWaitFor([&] { return player.GetState() == PlayerState::Paused; }, kWaitMs))
      return ::testing::AssertionFailure() << "state " << static_cast<int>(player.GetState());
    return ::testing::AssertionSuccess();
  }

  static test::TempHome* home_;
  static QString clip_;
};

test::TempHome* VideoPlayerTest::home_ = nullptr;
QString VideoPlayerTest::clip_;

TEST_F(VideoPlayerTest, PausesAtFirstPlayingThenDeliversFramesFittedToTheArea) {
  CVideoPlayer player(Channel::Front);
  ASSERT_TRUE(player.HasEngine());
  QSignalSpy firstPlaying(&player, &PlayerBase::FirstPlaying);
  QSignalSpy frames(&player, &PlayerBase::FrameReady);
  ASSERT_TRUE(player.Open(clip_));
  // Set between Open and Play, as the video area does: it must apply to this open already. The
  // 16:9 clip keeps its shape in a square area.
  player.SetOutputSize(QSize(200, 200));
  player.Play();
  ASSERT_TRUE(firstPlaying.wait(kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetState() == PlayerState::Paused; }, kWaitMs));
  EXPECT_NEAR(player.GetLength(), 3000, 200);

  // Pause toggles in libvlc: on a paused player it must not resume.
  const qint64 pausedAt = player.GetTime();
  player.Pause();
  QTest::qWait(400);
  EXPECT_EQ(player.GetState(), PlayerState::Paused);
  EXPECT_LT(player.GetTime() - pausedAt, 100);

  frames.clear();
  player.Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 5; }, kWaitMs));
  const QImage frame = frames.last().at(0).value<QImage>();
  EXPECT_EQ(frame.size(), QSize(200, 112));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.GetTime() >= pausedAt + 500; }, kWaitMs));
  EXPECT_EQ(firstPlaying.size(), 1);  // resuming is a Playing event too, but not a first one
  player.Pause();
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.GetState() == PlayerState::Paused; }, kWaitMs));
}

TEST_F(VideoPlayerTest, OutputSizeChangeWhileRenderingWaitsForTheNextOpen) {
  CVideoPlayer player(Channel::Front);
  QSignalSpy firstPlaying(&player, &PlayerBase::FirstPlaying);
  QSignalSpy frames(&player, &PlayerBase::FrameReady);
  player.SetOutputSize(QSize(160, 160));
  ASSERT_TRUE(OpenToFirstPause(player, clip_, firstPlaying));
  player.Play();
  ASSERT_TRUE(frames.wait(kWaitMs));
  // libvlc keeps rendering into the buffer it was given: it must not be swapped under it.
  player.SetOutputSize(QSize(80, 200));
  frames.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 3; }, kWaitMs));
  EXPECT_EQ(frames.last().at(0).value<QImage>().size(), QSize(160, 90));

  // The next open renders at the new size; its path has Korean letters and a blank, as a
  // user's folders may.
  const QString copy = home_->File(QStringLiteral("블랙박스 영상/") + QFileInfo(clip_).fileName());
  ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
  ASSERT_TRUE(QFile::copy(clip_, copy));
  ASSERT_TRUE(OpenToFirstPause(player, copy, firstPlaying));
  frames.clear();
  player.Play();
  ASSERT_TRUE(frames.wait(kWaitMs));
  EXPECT_EQ(frames.last().at(0).value<QImage>().size(), QSize(80, 44));
}

TEST_F(VideoPlayerTest, SeekAndRate) {
  CVideoPlayer player(Channel::Rear);
  QSignalSpy firstPlaying(&player, &PlayerBase::FirstPlaying);
  QSignalSpy settled(&player, &PlayerBase::SeekSettled);
  ASSERT_TRUE(OpenToFirstPause(player, clip_, firstPlaying));

  // A paused player shows the picture of the new time, and says so once.
  player.SetTime(1500);
  ASSERT_TRUE(settled.wait(kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(player.GetTime() - 1500) <= 500; }, kWaitMs))
      << player.GetTime();
  QTest::qWait(200);
  EXPECT_EQ(settled.size(), 1);
  EXPECT_EQ(player.GetState(), PlayerState::Paused);

  // The rate libvlc itself reports, once it has applied it.
  player.Play();
  for (const float rate : {2.0f, 0.5f, 1.0f}) {
    player.SetRate(rate);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(player.EngineRate() - rate) < 0.01f; }, kWaitMs))
        << rate << " reported " << player.EngineRate();
  }

  // Steps in quick succession each read the rate last set, not libvlc's stale one; a rate that
  // is no rate changes nothing.
  for (const float rate : {8.0f, 0.125f, 4.0f, 0.0f, -1.0f}) {
    player.SetRate(rate);
    EXPECT_FLOAT_EQ(player.GetRate(), rate > 0.0f ? rate : 4.0f) << rate;
  }
}

// The clip's bytes, of which only the first `open` can be read until the test opens the rest.
class GatedStream : public MediaStream {
 public:
  explicit GatedStream(QByteArray bytes) : bytes_(std::move(bytes)) {}
  qint64 Size() const override { return bytes_.size(); }
  qint64 ReadAt(qint64 offset, char* buffer, qint64 max, const std::atomic<bool>& abort) override {
    while (offset >= open.load() && offset < bytes_.size()) {
      waiting = true;
      if (abort.load()) return -1;
      QThread::msleep(5);
    }
    waiting = false;
    if (offset >= bytes_.size()) return 0;
    const qint64 n = std::min({max, bytes_.size() - offset, open.load() - offset});
    std::memcpy(buffer, bytes_.constData() + offset, static_cast<size_t>(n));
    return n;
  }
  std::atomic<qint64> open{0};
  std::atomic<bool> waiting{false};

 private:
  QByteArray bytes_;
};

TEST_F(VideoPlayerTest, StreamReadsWaitForTheirBytesAndAStopNeverWaitsForThem) {
  QFile file(clip_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto stream = std::make_shared<GatedStream>(file.readAll());
  CVideoPlayer player(Channel::Front);
  QSignalSpy firstPlaying(&player, &PlayerBase::FirstPlaying);

  // Nothing there yet: the player waits in its read, and Stop still returns at once.
  ASSERT_TRUE(player.OpenStream(stream));
  player.Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stream->waiting.load(); }, kWaitMs));
  QElapsedTimer clock;
  clock.start();
  player.Stop();
  EXPECT_LT(clock.elapsed(), 2000);

  // The bytes arrive while it waits: it plays.
  ASSERT_TRUE(player.OpenStream(stream));
  player.Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return stream->waiting.load(); }, kWaitMs));
  EXPECT_EQ(firstPlaying.size(), 0);
  stream->open = stream->Size();
  ASSERT_TRUE(firstPlaying.wait(kWaitMs));
  EXPECT_NEAR(player.GetLength(), 3000, 200);
}

TEST_F(VideoPlayerTest, EachOpenReportsItsOwnEventsOnce) {
  CVideoPlayer player(Channel::Front);
  QSignalSpy firstPlaying(&player, &PlayerBase::FirstPlaying);
  QSignalSpy ended(&player, &PlayerBase::EndReached);

  // First open: let it reach Playing without running the event loop, so its Playing event is
  // still queued when the second Open replaces it.
  ASSERT_TRUE(player.Open(clip_));
  player.Play();
  for (int i = 0; i < 500 && player.GetState() != PlayerState::Playing; ++i) QThread::msleep(10);
  ASSERT_EQ(player.GetState(), PlayerState::Playing);
  QThread::msleep(100);
  ASSERT_TRUE(player.Open(clip_));
  player.Play();
  ASSERT_TRUE(firstPlaying.wait(kWaitMs));
  QTest::qWait(300);
  EXPECT_EQ(firstPlaying.size(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return player.GetState() == PlayerState::Paused; }, kWaitMs));

  // A third open of the same file reports again, and plays out with one EndReached.
  ASSERT_TRUE(player.Open(clip_));
  player.Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstPlaying.size() == 2; }, kWaitMs));
  player.Play();
  ASSERT_TRUE(ended.wait(kWaitMs));
  QTest::qWait(500);
  EXPECT_EQ(ended.size(), 1);
  EXPECT_EQ(firstPlaying.size(), 2);
  EXPECT_EQ(player.GetState(), PlayerState::Ended);
}

TEST_F(VideoPlayerTest, SnapshotOnlyWhilePlayingOrPausedAtTheVideosOwnSize) {
  CVideoPlayer player(Channel::Front);
  QSignalSpy firstPlaying(&player, &PlayerBase::FirstPlaying);
  QSignalSpy frames(&player, &PlayerBase::FrameReady);
  ASSERT_TRUE(OpenToFirstPause(player, clip_, firstPlaying));
  // The self-pause may come before the first picture: play until one is shown, then pause.
  player.Play();
  ASSERT_TRUE(frames.wait(kWaitMs));
  // Shown letterboxed in the video area, saved at the video's own size.
  EXPECT_EQ(frames.first().at(0).value<QImage>().size(), QSize(436, 244));
  player.Pause();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetState() == PlayerState::Paused; }, kWaitMs));

  const QString shot = home_->File("shot.png");
  ASSERT_EQ(player.TakeSnapshot(shot), 1);
  QImageReader reader(shot);
  EXPECT_EQ(reader.format(), "png");
  EXPECT_EQ(reader.size(), kClipSize);

  EXPECT_EQ(player.Stop(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetState() == PlayerState::Stopped; }, kWaitMs));
  const QString none = home_->File("none.png");
  EXPECT_EQ(player.TakeSnapshot(none), 0);
  QTest::qWait(200);
  EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(VideoPlayerTest, NeverOpenedPlayerIsIdle) {
  CVideoPlayer player(Channel::Rear);
  EXPECT_EQ(player.Stop(), 1);
  EXPECT_EQ(player.GetState(), PlayerState::NothingSpecial);
  player.Pause();
  EXPECT_EQ(player.GetState(), PlayerState::NothingSpecial);
  EXPECT_EQ(player.TakeSnapshot(home_->File("idle.png")), 0);
  EXPECT_FALSE(QFileInfo::exists(home_->File("idle.png")));
  EXPECT_EQ(player.GetTime(), 0);
  EXPECT_EQ(player.GetLength(), 0);
}

TEST_F(VideoPlayerTest, UnplayableFilesFailWithoutTakingTheProcessDown) {
  QByteArray garbage(64 * 1024, '\0');
  for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
  struct Case {
    const char* name;
    QString path;
  };
  const Case cases[] = {
      {"missing", home_->File("missing/drf0_20240517_083000.mp4")},
      {"folder", home_->Path()},
      {"empty", home_->Write("empty/drf0_20240517_083000.mp4", {})},
      {"garbage", home_->Write("garbage/drf0_20240517_083000.mp4", garbage)},
  };
  for (const Case& c : cases) {
    CVideoPlayer player(Channel::Front);
    QSignalSpy ended(&player, &PlayerBase::EndReached);
    // As the playback control does: resume once the player has paused itself.
    QObject::connect(&player, &PlayerBase::FirstPlaying, &player, [&player] { player.Play(); });
    if (player.Open(c.path)) {
      // libvlc plays what it cannot read as an empty stream: it ends at once, in Error or
      // Ended, and in the latter case says so, so the playback control moves on.
      player.Play();
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            const PlayerState s = player.GetState();
            return s == PlayerState::Error || (s == PlayerState::Ended && !ended.isEmpty());
          },
          kWaitMs))
          << c.name << " state " << static_cast<int>(player.GetState());
    } else {
      EXPECT_EQ(player.GetState(), PlayerState::NothingSpecial) << c.name;
    }
    EXPECT_EQ(player.Stop(), 1) << c.name;
    EXPECT_EQ(player.GetTime(), 0) << c.name;
  }
  // The player stays usable for a good file after a bad one.
  CVideoPlayer player(Channel::Front);
  QSignalSpy firstPlaying(&player, &PlayerBase::FirstPlaying);
  EXPECT_FALSE(player.Open(cases[0].path));
  EXPECT_TRUE(OpenToFirstPause(player, clip_, firstPlaying));
}

TEST_F(VideoPlayerTest, DestroyingAPlayingPlayerWithFramesInFlight) {
  auto player = std::make_unique<CVideoPlayer>(Channel::Front);
  QSignalSpy firstPlaying(player.get(), &PlayerBase::FirstPlaying);
  QSignalSpy frames(player.get(), &PlayerBase::FrameReady);
  ASSERT_TRUE(OpenToFirstPause(*player, clip_, firstPlaying));
  player->Play();
  ASSERT_TRUE(frames.wait(kWaitMs));
  // Let the decoder post more frames and events without delivering them, then destroy.
  QThread::msleep(300);
  ASSERT_EQ(player->GetState(), PlayerState::Playing);
  player.reset();
  QTest::qWait(300);
}

TEST_F(VideoPlayerTest, WithoutAnEngineEveryCallIsHarmless) {
  // An option libvlc refuses makes the engine fail, as a broken installation would.
  const ScopedEnv args("KESTRIVANE_VLC_ARGS", "--aout=dummy --no-such-option-at-all");
  CVideoPlayer player(Channel::Front);
  EXPECT_FALSE(player.HasEngine());
  EXPECT_FALSE(player.Open(clip_));
  player.Play();
  player.Pause();
  player.SetTime(1000);
  player.SetRate(2.0f);
  player.SetMute(true);
  player.SetVolume(5);
  player.SetOutputSize(QSize(64, 48));
  EXPECT_EQ(player.Stop(), 1);
  EXPECT_EQ(player.GetState(), PlayerState::NothingSpecial);
  EXPECT_EQ(player.GetTime(), 0);
  EXPECT_EQ(player.GetLength(), 0);
  EXPECT_EQ(player.TakeSnapshot(home_->File("noengine.png")), 0);
}

TEST(VideoPlayerFit, FramesKeepThePicturesShapeInEvenSizes) {
  const struct {
    QSize video, area, expected;
  } cases[] = {
      {{1920, 1080}, {437, 328}, {436, 244}},  // 16:9 letterboxed in the 4:3 area
      {{1920, 1088}, {437, 328}, {436, 244}},  // the decoder's padded height is still 16:9
      {{640, 480}, {437, 328}, {436, 326}},    // 4:3 fills it, sizes made even
      {{480, 640}, {437, 328}, {246, 328}},    // upright: pillarboxed
      {{1920, 1080}, {0, 328}, {}},            // no area, no frames
      {{0, 0}, {437, 328}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CVideoPlayer::FittedSize(c.video, c.area), c.expected)
        << c.video.width() << "x" << c.video.height();
}

TEST(VideoPlayerOptions, VerboseOnlyOnRequestAndExtraWordsLast) {
  const ScopedEnv args("KESTRIVANE_VLC_ARGS", "  --aout=dummy \t --no-audio ");
  for (const bool verbose : {false, true}) {
    const ScopedEnv verboseEnv("KESTRIVANE_VLC_VERBOSE",
                               verbose ? std::optional<QByteArray>("1") : std::nullopt);
    for (const Channel channel : {Channel::Front, Channel::Rear}) {
      const std::vector<QByteArray> options = CVideoPlayer::EngineOptions(channel);
      ASSERT_GE(options.size(), 2u);
      EXPECT_EQ(options[options.size() - 2], "--aout=dummy");
      EXPECT_EQ(options.back(), "--no-audio");
      EXPECT_EQ(std::count(options.begin(), options.end(), "-vvv"), verbose ? 1 : 0);
      EXPECT_EQ(std::count(options.begin(), options.end(), "--quiet"), verbose ? 0 : 1);
      // Options libvlc 3 no longer has would warn on every engine.
      EXPECT_EQ(std::count(options.begin(), options.end(), "--no-overlay"), 0);
      EXPECT_EQ(std::count(options.begin(), options.end(), "--plugin-path=plugins"), 0);
      EXPECT_EQ(std::count(options.begin(), options.end(), "-I"), 0);
      EXPECT_EQ(std::count(options.begin(), options.end(), "--snapshot-format=png"), 1);
      // Nothing of libvlc's own is drawn over the pictures (a snapshot's preview and path).
      for (const char* off : {"--no-snapshot-preview", "--no-osd", "--no-video-title-show"})
        EXPECT_EQ(std::count(options.begin(), options.end(), off), 1) << off;
      EXPECT_EQ(std::count(options.begin(), options.end(), "--audio-replay-gain-mode=track"),
                channel == Channel::Front ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace kv
