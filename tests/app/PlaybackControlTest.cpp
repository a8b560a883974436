// The playback control with fake players: the order of the calls to the two players, the steps
// that wait for them, and the state it keeps. Real playback is tested with libvlc in
// PlaybackTest.cpp.
#include "app/PlayList.h"
#include "platform/Prompts.h"
#include "playback/PlaybackControl.h"
#include "playback/PlaybackView.h"
#include "playback/WorkingCopies.h"
#include "recording/RecordingFixture.h"
#include "settings/TextTable.h"
#include "support/TempDir.h"

#include "app/FakePlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::WaitFor;

using test::FakePlayer;
using test::TempHome;

class FakeView : public PlaybackView {
 public:
  void ShowPlayButton(bool play) override { playShown = play; }
  void SetTransportPlaying(bool playing) override { transportPlaying = playing; }
  void ShowVideoAreas(bool front, bool rear) override { areas = {front, rear}; }
  void SetSliderPos(int pos) override { slider = pos; }
  void TimeTextsChanged() override {}
  void ResetDashboard() override {}
  void DrawDashboard() override {}
  void UpdateInstruments(double) override {}
  void RefreshGraph() override { ++graphRefreshes; }
  void ShowGraphColumnValues(int column) override { lastColumn = column; }
  void RateChanged(float) override {}
  void VolumeChanged(int) override {}
  void CopyProgress(qint64 done, qint64 total) override { progress = {done, total}; }
  void FocusPlayList() override {}
  void Repaint() override {}

  bool playShown = true, transportPlaying = false;
  std::pair<bool, bool> areas;
  int slider = -1, graphRefreshes = 0, lastColumn = -1;
  std::pair<qint64, qint64> progress;
};

class PlaybackControlTest : public ::testing::Test {
 protected:
  PlaybackControlTest()
      : front(Channel::Front, log),
        rear(Channel::Rear, log),
        copies(home.File(QStringLiteral("DecodedFrontData.dat")),
               home.File(QStringLiteral("DecodedRearData.dat"))),
        control({front, rear, list, copies, view, info, events}) {
    SetLanguage(1);
  }
  ~PlaybackControlTest() override { SetLanguage(0); }

  // A front/rear pair of small valid recordings in the card folder; returns the front path.
  QString Pair(const QString& time, bool withRear = true, int samples = 60) {
    test::RecordingFixture fixture;
    fixture.Fill(samples);
    const QString frontFile = home.Write(QStringLiteral("card/drf0_%1.mp4").arg(time), fixture.Build());
    if (withRear) home.Write(QStringLiteral("card/drf1_%1.mp4").arg(time), fixture.Build());
    return frontFile;
  }

  // Opens the selected row up to the moment both players wait for their first Playing.
  void OpenSelected() {
    control.PlayCurrent();
    ASSERT_TRUE(
        WaitFor([&] { return front.state == PlayerState::Playing && rear.state == PlayerState::Playing; }));
  }

  // Opens the selected row and lets both players report; returns when the pair plays.
  void StartBoth() {
    OpenSelected();
    rear.ReportPlaying();
    front.ReportPlaying();
    ASSERT_TRUE(WaitFor([&] { return !control.Busy() && control.Loaded(); }));
    log.clear();
  }

  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  QStringList log;
  FakePlayer front, rear;
  PlayList list;
  WorkingCopies copies;
  FakeView view;
  RecordingInfo info;
  EventList events;
  PlaybackControl control;
};

TEST_F(PlaybackControlTest, OpensBothAndStartsThemTogetherAtOnePicture) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  OpenSelected();
  EXPECT_EQ(log, (QStringList{"rear.Open", "front.Open", "rear.Play", "front.Play"}));
  EXPECT_TRUE(rear.muted);
  EXPECT_TRUE(control.FrontPresent() && control.RearPresent());
  EXPECT_EQ(view.areas, std::make_pair(true, true));
  EXPECT_FALSE(view.playShown);
  EXPECT_TRUE(control.Busy());

  // Nothing starts until both have reported, whichever comes first; then both are brought to the
  // start and released together, once both show it.
  log.clear();
  front.ReportPlaying();
  EXPECT_TRUE(log.isEmpty());
  rear.ReportPlaying();
  EXPECT_EQ(log, (QStringList{"front.Pause", "rear.Pause", "front.SetTime(0)", "rear.SetTime(0)"}));
  EXPECT_TRUE(control.Busy());
  ASSERT_TRUE(WaitFor([&] { return !control.Busy(); }));
  EXPECT_EQ(log.mid(4), (QStringList{"front.Play", "rear.Play"}));
  EXPECT_EQ(front.state, PlayerState::Playing);
  EXPECT_EQ(rear.state, PlayerState::Playing);
  EXPECT_TRUE(control.TimerRunning(TIMER_PLAY_TIME));
  EXPECT_TRUE(control.TimerRunning(TIMER_APPLY_VOLUME));
  EXPECT_TRUE(control.AutoAdvance());

  // The rate and the loaded state follow half a second after the open.
  ASSERT_TRUE(WaitFor([&] { return control.Loaded(); }));
  EXPECT_TRUE(control.Playing());
  ASSERT_TRUE(WaitFor([&] { return front.volume == 5; }, 3000));
  EXPECT_EQ(rear.volume, -1);  // only the front channel is heard
}

TEST_F(PlaybackControlTest, PlayersThatNeverShowTheCommonPictureAreReleasedAfterTheBound) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  front.settles = rear.settles = false;
  OpenSelected();
  rear.ReportPlaying();
  front.ReportPlaying();
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(WaitFor([&] { return !control.Busy(); }));
  EXPECT_GE(clock.elapsed(), kAlignBoundMs * 9 / 10);  // coarse timers may fire up to 5% early
  EXPECT_EQ(front.state, PlayerState::Playing);
  EXPECT_EQ(rear.state, PlayerState::Playing);
}

TEST_F(PlaybackControlTest, SeeksBringBothToTheTargetAndResumeOnlyWhenPlaying) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  control.OnSliderMoved(5000);  // 30 s of a 60-second pair
  EXPECT_EQ(log, (QStringList{"front.Pause", "rear.Pause", "front.SetTime(30000)", "rear.SetTime(30000)"}));
  // Commands that move the players wait for nobody: while both are brought there, they are dropped.
  control.OnSliderMoved(1000);
  control.Pause();
  EXPECT_EQ(log.size(), 4);
  ASSERT_TRUE(WaitFor([&] { return !control.StepPending(); }));
  EXPECT_EQ(log.mid(4), (QStringList{"front.Play", "rear.Play"}));

  // Paused: the players stay paused at the new time.
  control.Pause();
  log.clear();
  control.OnSliderMoved(2500);
  ASSERT_TRUE(WaitFor([&] { return !control.StepPending(); }));
  EXPECT_EQ(log, (QStringList{"front.Pause", "rear.Pause", "front.SetTime(15000)", "rear.SetTime(15000)"}));
  EXPECT_EQ(front.state, PlayerState::Paused);

  // The graph: column 162 of 325 on a 60 s pair; the display follows once both show it.
  log.clear();
  control.GraphClickSeek(kGraphLeft + 162);
  EXPECT_EQ(view.lastColumn, -1);
  ASSERT_TRUE(WaitFor([&] { return view.lastColumn == 162; }));
  EXPECT_EQ(log, (QStringList{"front.Pause", "rear.Pause", "front.SetTime(29907)", "rear.SetTime(29907)"}));
  EXPECT_EQ(view.slider, 29907 * 10000 / 60000);

  // A rear recording that ended before the front is started again (libvlc needs a stop first)
  // and brought to the time with the front.
  control.PlayCurrent();
  ASSERT_EQ(front.state, PlayerState::Playing);
  rear.state = PlayerState::Ended;
  log.clear();
  control.OnSliderMoved(5000);
  EXPECT_EQ(log, (QStringList{"rear.Stop", "rear.Play", "front.Pause", "rear.Pause", "front.SetTime(30000)",
                              "rear.SetTime(30000)"}));
}

// STOP right after the pictures appear: the pair counts as loaded from the moment both are
// released, and nothing started with it brings it back.
TEST_F(PlaybackControlTest, StopRightAfterTheStartIsNotLost) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  OpenSelected();
  rear.ReportPlaying();
  front.ReportPlaying();
  ASSERT_TRUE(WaitFor([&] { return !control.Busy(); }));
  ASSERT_TRUE(control.Loaded());
  EXPECT_EQ(control.Phase(), PlaybackPhase::Playing);
  control.StopPlayback();
  EXPECT_EQ(front.state, PlayerState::Stopped);
  EXPECT_EQ(rear.state, PlayerState::Stopped);
  QTest::qWait(700);
  EXPECT_FALSE(control.Loaded());
  EXPECT_TRUE(view.playShown);
}

TEST_F(PlaybackControlTest, PauseResumeAndStopAreBackToBack) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  control.Pause();
  EXPECT_EQ(log, (QStringList{"front.Pause", "rear.Pause"}));
  EXPECT_TRUE(view.playShown);
  control.PlayCurrent();
  EXPECT_EQ(log.mid(2), (QStringList{"rear.Play", "front.Play"}));
  EXPECT_FALSE(view.playShown);

  log.clear();
  control.StopPlayback();
  EXPECT_EQ(log, (QStringList{"front.Stop", "rear.Stop"}));
  EXPECT_FALSE(control.Loaded());
  EXPECT_EQ(info.sampleCount, 0);
  EXPECT_TRUE(view.playShown);
  EXPECT_FALSE(control.TimerRunning(TIMER_PLAY_TIME));
}

TEST_F(PlaybackControlTest, RateLadderVolumeLimitsAndRateStepsBackToBack) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  const std::pair<bool, float> steps[] = {{true, 2},     {true, 4},      {true, 8},     {true, 8},
                                          {false, 4},    {false, 2},     {false, 1},    {false, 0.5},
                                          {false, 0.25}, {false, 0.125}, {false, 0.125}};
  for (const auto& [up, expected] : steps) {
    up ? control.RateUp() : control.RateDown();
    ASSERT_TRUE(WaitFor([&] { return !control.StepPending(); }));
    EXPECT_EQ(control.Rate(), expected);
    EXPECT_EQ(front.rate, expected);
    EXPECT_EQ(rear.rate, expected);
  }
  front.time = 12000;
  log.clear();
  control.RateUp();
  EXPECT_EQ(log, (QStringList{"front.SetRate(0.25)", "rear.SetRate(0.25)"}));
  // A step while another is pending (here a seek) changes the value only; the players get it
  // when the seek ends, both playing.
  control.OnSliderMoved(5000);
  ASSERT_TRUE(control.StepPending());
  control.RateUp();
  EXPECT_EQ(control.Rate(), 0.5f);
  EXPECT_EQ(front.rate, 0.25f);
  EXPECT_EQ(rear.rate, 0.25f);
  ASSERT_TRUE(WaitFor([&] { return !control.StepPending(); }));
  EXPECT_EQ(front.state, PlayerState::Playing);
  EXPECT_EQ(front.rate, 0.5f);
  EXPECT_EQ(rear.rate, 0.5f);

  control.SetVolumeLevel(9);
  control.VolumeUp();
  control.VolumeUp();
  EXPECT_EQ(control.Volume(), 10);
  control.SetVolumeLevel(1);
  control.VolumeDown();
  control.VolumeDown();
  EXPECT_EQ(control.Volume(), 0);
  EXPECT_EQ(front.volume, 0);
}

// The once-a-second timers, not the painters called by hand: the slider and the time texts follow
// the leading player.
TEST_F(PlaybackControlTest, TheTimeDisplayFollowsThePlayerThroughItsTimer) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  front.time = 30000;
  ASSERT_TRUE(WaitFor([&] { return view.slider == 5000; }, 2500));
  EXPECT_EQ(control.ElapsedText(), QStringLiteral("00:30"));
  EXPECT_EQ(control.TotalText(), QStringLiteral("01:00"));
  front.time = 61000 - 1000;
  ASSERT_TRUE(WaitFor([&] { return control.ElapsedText() == QStringLiteral("01:00"); }, 2500));
}

TEST_F(PlaybackControlTest, EndOfFilePlaysTheNextRowAndTheLastReturnsToIdle) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  list.AddPlayItem(Pair(QStringLiteral("20100203_040606")));
  list.Select(0);
  StartBoth();
  front.ReportEnd();
  ASSERT_TRUE(WaitFor([&] {
    return front.stream == copies.FrontStream() && front.state == PlayerState::Playing &&
           list.GetSelectedItem() == 1;
  }));
  EXPECT_TRUE(control.FrontPath().endsWith(QStringLiteral("drf0_20100203_040606.mp4")));
  rear.ReportPlaying();
  front.ReportPlaying();
  ASSERT_TRUE(WaitFor([&] { return control.Loaded() && !control.Busy(); }));
  front.ReportEnd();
  ASSERT_TRUE(WaitFor([&] { return !control.Loaded() && view.playShown; }));
  EXPECT_FALSE(view.transportPlaying);
}

TEST_F(PlaybackControlTest, ABrokenRowIsSkippedWithTheIllegalFileMessage) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  list.AddPlayItem(home.Write(QStringLiteral("card/drf0_20100203_040606.mp4"), "not a recording at all"));
  list.AddPlayItem(Pair(QStringLiteral("20100203_040706")));
  list.Select(1);
  control.PlayCurrent();
  ASSERT_TRUE(WaitFor([&] { return list.GetSelectedItem() == 2 && front.state == PlayerState::Playing; }));
  EXPECT_TRUE(prompts.MessageTexts().join(u'|').contains(QStringLiteral("\nThe file is illegal file.")));
  EXPECT_TRUE(control.FrontPath().endsWith(QStringLiteral("drf0_20100203_040706.mp4")));
}

TEST_F(PlaybackControlTest, ALoneRearRecordingPlaysAndEndsByItself) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506"), true));
  QFile::remove(home.File(QStringLiteral("card/drf0_20100203_040506.mp4")));
  list.ClearPlayList(PlayList::Clear::Rows);
  list.AddPlayItem(home.File(QStringLiteral("card/drf1_20100203_040506.mp4")));
  control.PlayCurrent();
  ASSERT_TRUE(WaitFor([&] { return rear.state == PlayerState::Playing; }));
  EXPECT_FALSE(control.FrontPresent());
  EXPECT_FALSE(front.stream);
  rear.ReportPlaying();
  EXPECT_EQ(rear.state, PlayerState::Playing);  // started by its own report
  ASSERT_TRUE(WaitFor([&] { return control.Loaded(); }));
  rear.ReportEnd();
  ASSERT_TRUE(WaitFor([&] { return !control.Loaded(); }));
}

TEST_F(PlaybackControlTest, PlayersThatNeverPlayFailTheOpen) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  OpenSelected();
  rear.ReportPlaying();  // the front never reports
  ASSERT_TRUE(
      WaitFor([&] { return !control.Loaded() && !control.Busy() && view.playShown; }, kOpenTimeoutMs + 3000));
  EXPECT_TRUE(prompts.MessageTexts().join(u'|').contains(QStringLiteral("illegal file")));
  EXPECT_EQ(front.state, PlayerState::Stopped);

  // An engine that cannot open the copy fails the same way, and the program goes on.
  prompts.asked.clear();
  front.failOpen = true;
  control.PlayCurrent();
  ASSERT_TRUE(
      WaitFor([&] { return prompts.MessageTexts().join(u'|').contains(QStringLiteral("illegal file")); }));
}

TEST_F(PlaybackControlTest, AVideoEngineThatCannotStartIsSaidOnce) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  list.AddPlayItem(Pair(QStringLiteral("20100203_040606")));
  front.engineReady = false;
  control.PlayCurrent();
  control.PlayCurrent();
  EXPECT_EQ(prompts.MessageTexts(),
            QStringList{QStringLiteral("\nThe video engine could not start: no plug-ins found\n")});
  EXPECT_FALSE(control.Busy());
  EXPECT_FALSE(front.stream);
}

// While a pair is being prepared: the seek bar changes nothing, another row takes over cleanly,
// and a pulled card or CLOSE cancels it.
TEST_F(PlaybackControlTest, CommandsDuringAnOpenFollowOneRule) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  list.AddPlayItem(Pair(QStringLiteral("20100203_040606")));
  list.Select(0);
  copies.SetCopyThrottle(100);
  control.PlayCurrent();
  ASSERT_TRUE(control.Busy());
  control.OnSliderMoving(3000);
  control.OnSliderMoved(3000);
  control.Pause();
  control.PlayCurrent();
  EXPECT_TRUE(control.Busy());
  ASSERT_TRUE(WaitFor([&] { return front.state == PlayerState::Playing; }));
  EXPECT_EQ(front.stream, copies.FrontStream());
  EXPECT_FALSE(view.playShown);

  // Another row while the first still opens: the first ends, the second opens, and nothing of
  // the first (its copies, its timers) acts on the second.
  list.Select(1);
  control.OnPlayRequested();
  front.ReportPlaying();  // late report of the first open
  rear.ReportPlaying();
  ASSERT_TRUE(WaitFor(
      [&] { return front.state == PlayerState::Playing && control.FrontPath().endsWith("040606.mp4"); }));
  rear.ReportPlaying();
  front.ReportPlaying();
  ASSERT_TRUE(WaitFor([&] { return control.Loaded() && !control.Busy(); }, 4000));
  ASSERT_TRUE(WaitFor([&] { return !copies.Status().running; }, 10000));
  EXPECT_EQ(TempHome::Read(copies.FrontWorkPath()), TempHome::Read(control.FrontPath()));

  // A card pulled while the next pair is prepared: the open ends at once.
  list.Select(0);
  control.OnPlayRequested();
  ASSERT_TRUE(control.Busy());
  control.CardRemoved(home.File(QStringLiteral("card")));
  EXPECT_FALSE(control.Busy());
  EXPECT_FALSE(control.Loaded());
  EXPECT_TRUE(view.playShown);
  QTest::qWait(300);
  EXPECT_NE(front.state, PlayerState::Playing);

  // CLOSE while an open is pending is not refused: the open is cancelled and the copies go.
  control.PlayCurrent();
  ASSERT_TRUE(control.Busy());
  EXPECT_TRUE(control.ExitSequence());
  EXPECT_FALSE(QFile::exists(copies.FrontWorkPath()));
}

TEST_F(PlaybackControlTest, ACopyWhoseSourceStopsAnsweringEndsThePlayThrough) {
  // Big enough for one copied block before the source "stops answering" (a long pause).
  test::RecordingFixture fixture;
  fixture.Fill(5);
  fixture.media = QByteArray(3 * 1024 * 1024, 'm');
  const QString slow = home.Write(QStringLiteral("card/drf0_20100203_040506.mp4"), fixture.Build());
  list.AddPlayItem(slow);
  list.AddPlayItem(Pair(QStringLiteral("20100203_040606")));
  list.Select(0);
  copies.SetCopyThrottle(30000);
  control.SetCopyStallTimeout(600);
  control.PlayCurrent();
  ASSERT_TRUE(WaitFor(
      [&] { return prompts.MessageTexts().join(u'|').contains(QStringLiteral("Can't open file.")); }, 5000));
  EXPECT_FALSE(control.Busy());
  EXPECT_FALSE(control.Loaded());
  EXPECT_TRUE(view.playShown);
  QTest::qWait(300);
  EXPECT_EQ(list.GetSelectedItem(), 0);  // the next row is not tried
  EXPECT_EQ(QFileInfo(copies.FrontWorkPath()).size(), 0);
}

// A pair whose copies arrive at 8 MiB a second, 16 MiB each: the players read them as they come.
QString SlowPair(TempHome& home, WorkingCopies& copies) {
  test::RecordingFixture fixture;
  fixture.Fill(60);
  fixture.media = QByteArray(16 * 1024 * 1024, 'm');
  const QByteArray bytes = fixture.Build();
  home.Write(QStringLiteral("card/drf1_20100203_040506.mp4"), bytes);
  copies.SetCopyRate(8 * 1024 * 1024);
  return home.Write(QStringLiteral("card/drf0_20100203_040506.mp4"), bytes);
}

// A move to a place the copies have not reached pauses both players and moves them only once
// both copies hold that place (the copy goes there first), then resumes both together.
TEST_F(PlaybackControlTest, AMoveBeyondTheCopiesWaitsForThemWithBothPaused) {
  list.AddPlayItem(SlowPair(home, copies));
  StartBoth();
  ASSERT_TRUE(copies.Status().running);
  control.OnSliderMoved(9000);
  EXPECT_EQ(log, (QStringList{"front.Pause", "rear.Pause"}));
  EXPECT_TRUE(control.StepPending());
  bool copiedThere = false;
  bool stillCopying = false;
  ASSERT_TRUE(WaitFor([&] {
    if (!log.contains("front.SetTime(54000)")) return false;
    copiedThere = copies.WantPart(0.9, 0.9);
    stillCopying = copies.Status().running;
    return true;
  }));
  EXPECT_TRUE(copiedThere);
  EXPECT_TRUE(stillCopying) << "the move waited for the whole copy, not for its place";
  ASSERT_TRUE(WaitFor([&] { return !control.StepPending(); }));
  EXPECT_EQ(log, (QStringList{"front.Pause", "rear.Pause", "front.SetTime(54000)", "rear.SetTime(54000)",
                              "front.Play", "rear.Play"}));
}

// While the copies are read as they arrive, players whose times stay apart beyond the allowance
// are brought back to the front player's time; a gap within it, or one that closes, is left.
TEST_F(PlaybackControlTest, PlayersThatDriftApartAreBroughtBackToOneTime) {
  list.AddPlayItem(SlowPair(home, copies));
  StartBoth();
  ASSERT_TRUE(WaitFor([&] { return control.Playing(); }));
  ASSERT_TRUE(control.TimerRunning(TIMER_DRIFT_WATCH));
  front.time = 20000;
  rear.time = 20000 + kDriftMs - 100;
  QTest::qWait(kDriftHoldMs / 2);
  rear.time = 20000 + 3 * kDriftMs;  // apart, but only for a moment
  QTest::qWait(kDriftHoldMs / 2);
  rear.time = 20000;
  QTest::qWait(kDriftHoldMs + 2 * kDriftWatchMs);
  EXPECT_FALSE(log.join(u' ').contains("SetTime")) << log.join(u' ').toStdString();

  log.clear();
  rear.time = 20000 + 3 * kDriftMs;
  ASSERT_TRUE(WaitFor([&] { return log.contains("rear.SetTime(20000)"); }));
  EXPECT_EQ(log.mid(0, 4),
            (QStringList{"front.Pause", "rear.Pause", "front.SetTime(20000)", "rear.SetTime(20000)"}));
  ASSERT_TRUE(WaitFor([&] { return !control.StepPending(); }));
  EXPECT_EQ(front.state, PlayerState::Playing);
  EXPECT_EQ(rear.state, PlayerState::Playing);
}

TEST_F(PlaybackControlTest, NoSelectionAsksForOne) {
  control.PlayCurrent();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("\nPlease select item in play list.\n\n")});
}

}  // namespace
}  // namespace kv
