// The main window with real libvlc players on small camsim recordings: what a user sees happen.
#include "app/PlayList.h"
#include "app/TarvikDlg.h"
#include "app/VideoArea.h"
#include "platform/Prompts.h"
#include "player/VideoPlayer.h"
#include "recording/DashboardGeometry.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinLayout.h"
#include "ui/instruments/Dashboard.h"

#include "camsim/CameraFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::WaitFor;

using test::TempHome;

class PlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qputenv("KESTRIVANE_VLC_ARGS", "--aout=dummy"); }

  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
      KV_SKIP_OR_FAIL_IN_CI("ffmpeg is needed");
    // The window applies the stored language when it starts.
    WriteViewerSettingInt(QStringLiteral("LANGUAGE"), 1);
    qputenv("KESTRIVANE_DRIVES", ("E=" + home.File(QStringLiteral("card"))).toUtf8());
  }
  void TearDown() override {
    window.reset();
    qunsetenv("KESTRIVANE_DRIVES");
    SetLanguage(0);
  }

  // A pair of small clips on the card; returns the front path.
  QString Pair(int minute, int second, const QByteArray& password = {}, int seconds = 3,
               const std::optional<PairOptions>& shape = std::nullopt) {
    PairOptions o;
    o.front = QSize(160, 90);
    o.rear = QSize(128, 72);
    o.fps = 10;
    if (shape) o = *shape;
    o.seconds = seconds;
    o.password = password;
    const QDateTime start(QDate(2026, 11, 14), QTime(8, minute, second), Qt::UTC);
    EXPECT_TRUE(WriteRecordingPair(home.File(QStringLiteral("card/Verizivi")), start, o));
    return home.File(QStringLiteral("card/Verizivi/drf0_20261114_08%1%2.mp4")
                         .arg(minute, 2, 10, QChar(u'0'))
                         .arg(second, 2, 10, QChar(u'0')));
  }

  CTarvikDlg& Window() {
    if (!window) {
      QDir().mkpath(home.File(QStringLiteral("card")));
      window = std::make_unique<CTarvikDlg>(std::make_unique<CVideoPlayer>(Channel::Front),
                                            std::make_unique<CVideoPlayer>(Channel::Rear));
      window->show();
    }
    return *window;
  }

  bool BothPlaying() {
    CTarvikDlg& w = Window();
    return w.FrontPlayer().GetState() == PlayerState::Playing &&
           w.RearPlayer().GetState() == PlayerState::Playing && !w.Playback().Busy();
  }

  QString Messages() const { return prompts.MessageTexts().join(u'|'); }

  // copySeconds > 0: the front copy takes about that long.
  void ExpectSameFrame(int copySeconds);

  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  std::unique_ptr<CTarvikDlg> window;
};

TEST_F(PlaybackTest, PlaysPausesSeeksAndChangesRateOnBothPlayers) {
  const QString front = Pair(15, 0, {}, 20);
  CTarvikDlg& w = Window();
  // The stored language reaches the list the window made.
  EXPECT_EQ(w.List().Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NO."));
  w.List().LoadChosenFiles({front});  // plays the first row a second later
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().Loaded(); }));
  ASSERT_TRUE(WaitFor([&] { return w.FrontArea().FramesShown() > 0 && w.RearArea().FramesShown() > 0; }));
  ASSERT_TRUE(WaitFor([&] { return w.Playback().ElapsedText() != QStringLiteral("00:00"); }, 4000));
  EXPECT_EQ(w.Playback().TotalText(), QStringLiteral("00:20"));

  w.Command(button::kPause);
  ASSERT_TRUE(WaitFor(
      [&] {
        return w.FrontPlayer().GetState() == PlayerState::Paused &&
               w.RearPlayer().GetState() == PlayerState::Paused;
      },
      3000));
  w.Command(button::kPlay);  // PLAY resumes
  ASSERT_TRUE(WaitFor([&] { return BothPlaying(); }));

  w.Playback().OnSliderMoved(5000);
  const qint64 target = w.FrontPlayer().GetLength() / 2;
  ASSERT_TRUE(WaitFor([&] { return std::abs(w.FrontPlayer().GetTime() - target) < 500; }, 3000));
  EXPECT_LT(std::abs(w.RearPlayer().GetTime() - w.FrontPlayer().GetTime()), 500);

  for (const float expected : {2.0f, 4.0f, 8.0f, 8.0f}) {
    w.Command(button::kSpeedUp);
    ASSERT_TRUE(WaitFor([&] { return !w.Playback().StepPending(); }));
    EXPECT_EQ(w.FrontPlayer().GetRate(), expected);
    EXPECT_EQ(w.RearPlayer().GetRate(), expected);
  }
  // Quick presses while the pair is brought back into step: the value follows every press, the
  // players get the last one.
  for (int i = 0; i < 7; ++i) w.Command(button::kSpeedDown);
  EXPECT_EQ(w.Playback().Rate(), 0.125f);
  ASSERT_TRUE(WaitFor([&] { return !w.Playback().StepPending(); }));
  EXPECT_EQ(w.FrontPlayer().GetRate(), 0.125f);
  EXPECT_EQ(w.RearPlayer().GetRate(), 0.125f);
}

TEST_F(PlaybackTest, TheListPlaysThroughAndSkipsABrokenFile) {
  const QString first = Pair(15, 0, {}, 2);
  const QString broken =
      home.Write(QStringLiteral("card/Verizivi/drf0_20261114_081502.mp4"), QByteArray(4096, 'x'));
  const QString last = Pair(15, 4, {}, 2);
  CTarvikDlg& w = Window();
  w.List().LoadChosenFiles({last, broken, first});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().FrontPath() == first; }));
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().FrontPath() == last; }, 20000));
  EXPECT_TRUE(Messages().contains(QStringLiteral("\nThe file is illegal file.")));
  ASSERT_TRUE(WaitFor([&] { return !w.Playback().Loaded() && w.Button(button::kPlay)->isVisible(); }, 15000));
}

TEST_F(PlaybackTest, ALoneRearRecordingPlays) {
  Pair(15, 0, {}, 3);
  const QString rear = home.File(QStringLiteral("card/Verizivi/drf1_20261114_081500.mp4"));
  QFile::remove(home.File(QStringLiteral("card/Verizivi/drf0_20261114_081500.mp4")));
  CTarvikDlg& w = Window();
  w.List().LoadChosenFiles({rear});
  ASSERT_TRUE(
      WaitFor([&] { return w.RearPlayer().GetState() == PlayerState::Playing && !w.Playback().Busy(); }));
  EXPECT_FALSE(w.Playback().FrontPresent());
  EXPECT_TRUE(w.FrontArea().Absent());
  ASSERT_TRUE(WaitFor([&] { return w.RearArea().FramesShown() > 0; }));
}

TEST_F(PlaybackTest, AnEncryptedPairAsksOnceForItsPassword) {
  const QString locked = Pair(18, 20, "1234", 2);
  const QString again = Pair(18, 22, "1234", 2);
  CTarvikDlg& w = Window();
  prompts.passwordAnswers = {QStringLiteral("0000"), QStringLiteral("1234")};
  w.List().LoadChosenFiles({locked});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying(); }));
  const auto passwordWindows = [&] {
    return std::count_if(prompts.asked.begin(), prompts.asked.end(), [](const ScriptedPrompts::Asked& a) {
      return a.kind == ScriptedPrompts::Asked::Password;
    });
  };
  EXPECT_EQ(passwordWindows(), 2);  // the input window, then the re-input window

  w.List().LoadChosenFiles({again});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().FrontPath() == again; }));
  EXPECT_EQ(passwordWindows(), 2);  // the same password is not asked again

  // A user who gives up gets no picture and no message box, and the list stops there: the next
  // row is not tried (its password would be asked for again and again).
  const QString other = Pair(18, 24, "9999", 2);
  const QString another = Pair(18, 26, "9999", 2);
  prompts.passwordAnswers = {std::nullopt, std::nullopt};
  w.List().LoadChosenFiles({other, another});
  ASSERT_TRUE(WaitFor([&] { return passwordWindows() == 4 && !w.Playback().Busy(); }));
  QTest::qWait(1500);
  EXPECT_EQ(passwordWindows(), 4);
  EXPECT_FALSE(w.Playback().Loaded());
  EXPECT_EQ(w.List().GetSelectedItem(), 0);
  EXPECT_TRUE(w.Button(button::kPlay)->isVisible());
}

TEST_F(PlaybackTest, PullingTheCardInUseStopsPlaybackOtherCardsChangeNothing) {
  const QString front = Pair(15, 0, {}, 8);
  QDir().mkpath(home.File(QStringLiteral("other")));
  qputenv("KESTRIVANE_DRIVES",
          ("E=" + home.File(QStringLiteral("card")) + ",G=" + home.File(QStringLiteral("other"))).toUtf8());
  CTarvikDlg& w = Window();
  w.List().LoadChosenFiles({front});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().Loaded(); }));

  QDir(home.File(QStringLiteral("other"))).removeRecursively();
  ASSERT_TRUE(WaitFor([&] { return Messages().contains(QStringLiteral("Searching SD memory")); }, 4000));
  EXPECT_TRUE(w.Playback().Loaded());
  EXPECT_EQ(w.List().RowCount(), 1);

  QDir(home.File(QStringLiteral("card"))).rename(QStringLiteral("Verizivi"), QStringLiteral("gone"));
  QDir(home.File(QStringLiteral("card"))).removeRecursively();
  ASSERT_TRUE(WaitFor([&] { return !w.Playback().Loaded(); }, 6000));
  EXPECT_EQ(w.List().RowCount(), 0);
  EXPECT_TRUE(w.Button(button::kPlay)->isVisible());
}

// After STOP the rows of a pulled card go as well; rows of other folders stay.
TEST_F(PlaybackTest, ThePulledCardsRowsGoWhateverIsPlaying) {
  const QString front = Pair(15, 0, {}, 3);
  const QString elsewhere =
      home.Write(QStringLiteral("kept/drf0_20261114_081500.mp4"), TempHome::Read(front));
  CTarvikDlg& w = Window();
  w.List().LoadChosenFiles({front, elsewhere});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().Loaded(); }));
  w.Command(button::kStop);
  ASSERT_FALSE(w.Playback().Loaded());
  ASSERT_EQ(w.List().RowCount(), 2);
  QDir(home.File(QStringLiteral("card"))).removeRecursively();
  ASSERT_TRUE(WaitFor([&] { return w.List().RowCount() == 1; }, 6000));
  EXPECT_EQ(w.List().PathAt(0), elsewhere);
}

// Both pictures show the same frame: each frame of these clips carries its index, read back from
// the pictures the players deliver. A loose bound (2 frames, on the median of a second's samples
// after each step), so a loaded machine, where a starved decoder drops a late picture now and
// then, cannot fail it; the benchmark measures the real figure, worst case included.
// Both pictures show the same frame after PLAY, a seek, pause and resume and a rate step, with
// complete copies and with copies still arriving (read through libvlc's stream callbacks).
void PlaybackTest::ExpectSameFrame(int copySeconds) {
  PairOptions shape;
  shape.front = copySeconds > 0 ? QSize(640, 360) : QSize(320, 180);
  shape.rear = QSize(256, 144);
  shape.fps = 30;
  shape.frameCode = true;
  const QString front = Pair(15, 0, {}, 20, shape);
  CTarvikDlg& w = Window();
  if (copySeconds > 0) w.Copies().SetCopyRate(QFileInfo(front).size() / copySeconds);
  int f = -1, r = -1;
  QObject::connect(&w.FrontPlayer(), &PlayerBase::FrameReady, &w,
                   [&](const QImage& i) { f = ReadFrameCode(i); });
  QObject::connect(&w.RearPlayer(), &PlayerBase::FrameReady, &w,
                   [&](const QImage& i) { r = ReadFrameCode(i); });
  // The median difference over `ms`, from 300 ms after the step; the worst goes into the message.
  int worst = 0;
  const auto median = [&](int ms) {
    QTest::qWait(300);
    std::vector<int> diffs;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
      QTest::qWait(15);
      if (f >= 0 && r >= 0) diffs.push_back(std::abs(f - r));
    }
    if (diffs.empty()) return 1000;
    std::sort(diffs.begin(), diffs.end());
    worst = diffs.back();
    return diffs[diffs.size() / 2];
  };
  w.List().LoadChosenFiles({front});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().Loaded(); }));
  EXPECT_LE(median(1000), 2) << "after PLAY; worst " << worst;
  w.Playback().OnSliderMoved(5000);
  ASSERT_TRUE(WaitFor([&] { return !w.Playback().StepPending(); }));
  EXPECT_LE(median(1000), 2) << "after a seek; worst " << worst;
  EXPECT_GT(f, 250);
  w.Command(button::kPause);
  QTest::qWait(300);
  EXPECT_LE(std::abs(f - r), 2) << "paused: " << f << " and " << r;
  w.Command(button::kPlay);
  EXPECT_LE(median(1000), 2) << "resumed; worst " << worst;
  w.Command(button::kSpeedUp);  // ×2
  ASSERT_TRUE(WaitFor([&] { return !w.Playback().StepPending(); }));
  EXPECT_LE(median(1000), 2 * 2) << "at ×2; worst " << worst;
  // Moved above normal speed, both pictures go on moving (libvlc may otherwise stop one for good).
  for (const int pos : {2000, 6000, 3500}) {
    w.Playback().OnSliderMoved(pos);
    ASSERT_TRUE(WaitFor([&] { return !w.Playback().StepPending(); }));
    EXPECT_LE(median(1000), 2 * 2) << "seek to " << pos << " at ×2; worst " << worst;
    // 20 s at 30 frames a second; 1.3 s at ×2 after the move the front is well past its frame.
    const int target = pos * 600 / 10000;
    EXPECT_GT(f, target + 10) << "the front picture stood still after the seek to frame " << target << ": "
                              << f;
  }
}

TEST_F(PlaybackTest, FrontAndRearShowTheSameFrame) {
  ExpectSameFrame(0);
}

TEST_F(PlaybackTest, FrontAndRearShowTheSameFrameWhileTheCopiesArrive) {
  ExpectSameFrame(10);
}

// PLAY does not wait for the copy: the pair plays while its working copies are still written,
// and they end up the same bytes as the recordings.
TEST_F(PlaybackTest, PlaysBeforeTheCopyEndsAndTheCopyEndsWhole) {
  PairOptions shape;
  shape.front = QSize(640, 360);
  shape.rear = QSize(320, 180);
  shape.fps = 30;
  const QString front = Pair(15, 0, {}, 12, shape);
  const QString rear = QString(front).replace(QStringLiteral("drf0_"), QStringLiteral("drf1_"));
  CTarvikDlg& w = Window();
  w.Copies().SetCopyRate(400 * 1024);
  w.List().LoadChosenFiles({front});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying(); }));
  EXPECT_TRUE(w.Copies().Status().running) << "the copy was already complete";
  ASSERT_TRUE(WaitFor([&] { return !w.Copies().Status().running; }, 30000));
  EXPECT_EQ(TempHome::Read(w.Copies().FrontWorkPath()), TempHome::Read(front));
  EXPECT_EQ(TempHome::Read(w.Copies().RearWorkPath()), TempHome::Read(rear));
  EXPECT_EQ(QFileInfo(w.Copies().FrontWorkPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// A card that stops answering fails the open with a message after a bounded time, and the
// window still closes at once.
TEST_F(PlaybackTest, AStalledSourceFailsTheOpenAndTheWindowStillCloses) {
  PairOptions shape;
  shape.front = QSize(1280, 720);
  shape.rear = QSize(320, 180);
  shape.fps = 30;
  const QString front = Pair(15, 0, {}, 8, shape);  // several copy blocks
  CTarvikDlg& w = Window();
  w.Copies().SetCopyThrottle(60000);
  w.Playback().SetCopyStallTimeout(800);
  w.List().LoadChosenFiles({front});
  ASSERT_TRUE(WaitFor([&] { return Messages().contains(QStringLiteral("Can't open file.")); }, 8000));
  EXPECT_FALSE(w.Playback().Busy());
  EXPECT_FALSE(w.Playback().Loaded());
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(w.close());
  EXPECT_LT(clock.elapsed(), 2000);
}

// The instruments while a recording plays: needle, cursor, labels and an event mark.
TEST_F(PlaybackTest, TheDashboardFollowsThePlayingRecording) {
  const QString front = Pair(15, 0, {}, 6);
  home.Write(QStringLiteral("card/Verizivi/drf_20261114_081500.txt"),
             "[Event1]\r\nFile=drf0_20261114_081500.mp4\r\nDate=2026-11-14\r\nTime=08:15:02\r\n"
             "G_Sensor_X=-1.2\r\nG_Sensor_Y=0.1\r\nG_Sensor_Z=0.0\r\n");
  CTarvikDlg& w = Window();
  w.List().LoadChosenFiles({front});
  ASSERT_TRUE(WaitFor([&] { return BothPlaying() && w.Playback().Loaded(); }));
  w.Command(button::kPause);  // paused, so the picture holds still for the checks
  ASSERT_TRUE(WaitFor([&] { return w.FrontPlayer().GetState() == PlayerState::Paused; }, 3000));
  const double seconds = static_cast<double>(w.FrontPlayer().GetTime()) / 1000.0 + 0.001;
  w.UpdateInstruments(seconds);
  w.RefreshGraph();
  const QImage shot = w.grab().toImage();

  const MetaSample& sample = w.Info().samples[static_cast<size_t>(SampleIndexAt(w.Info(), seconds))];
  const QPoint tip = NeedleTip(sample.gps.speed, true);
  EXPECT_EQ(shot.pixelColor(tip).rgb() & 0xFFFFFF, 0xFFFF00u)
      << "needle tip at " << tip.x() << "," << tip.y();
  const std::optional<int> cursor =
      GraphCursorX(w.FrontPlayer().GetLength() / 1000.0, w.FrontPlayer().GetTime() / 1000.0);
  ASSERT_TRUE(cursor);
  int red = 0;
  for (int y = 525; y < 620; ++y)
    for (int x = *cursor - 1; x <= *cursor + 1; ++x)
      red += (shot.pixelColor(x, y).rgb() & 0xFFFFFF) == 0xFF0000u;
  EXPECT_GT(red, 50);
  EXPECT_FALSE(w.DashLabel(1189)->text().isEmpty());
  EXPECT_FALSE(w.DashLabel(1191)->text().isEmpty());
  ASSERT_EQ(w.Playback().HasMetadata(), true);
  const std::optional<int> mark = EventMarkerX(2, w.FrontPlayer().GetLength());
  ASSERT_TRUE(mark);
  const QImage markPlace = shot.copy(*mark, 415, 18, 16);
  const QImage emptyPlace = shot.copy(*mark + 60, 415, 18, 16);
  EXPECT_NE(markPlace, emptyPlace);  // something is drawn where the event lies

  w.Command(button::kSpeed);  // the speed graph
  EXPECT_EQ(w.Dashboard().graphMode, 0);
  EXPECT_TRUE(w.Button(button::kGravity)->isVisibleTo(&w));
  EXPECT_FALSE(w.Button(button::kSpeed)->isVisibleTo(&w));
}

TEST(SingleInstanceTest, ASecondCopyEndsAtOnceWithSuccess) {
  TempHome home;
  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KESTRIVANE_HOME"), home.Path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("KESTRIVANE_VLC_ARGS"), QStringLiteral("--aout=dummy"));
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(KESTRIVANE_BINARY), {});
  ASSERT_TRUE(first.waitForStarted(5000));
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(home.File(QStringLiteral(".kestrivane.lock"))); }, 10000));

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(KESTRIVANE_BINARY), {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(5000);
}

}  // namespace
}  // namespace kv
