// The playback control with fake players: the exact order and spacing of the calls to the two
// players, and the state it keeps. Real playback is tested with libvlc in PlaybackTest.cpp.
#include "app/PlayList.h"
#include "app/PlaybackControl.h"
#include "app/PlaybackView.h"
#include "crypto/WorkingCopies.h"
#include "platform/Prompts.h"
#include "recording/RecordingFixture.h"
#include "settings/TextTable.h"
#include "support/TempDir.h"

#include "app/FakePlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::WaitFor;

using test::FakePacer;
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
  void CopyProgress(qint64, qint64) override {}
  void FocusPlayList() override {}
  void Repaint() override {}

  bool playShown = true, transportPlaying = false;
  std::pair<bool, bool> areas;
  int slider = -1, graphRefreshes = 0, lastColumn = -1;
};


class PlaybackControlTest : public ::testing::Test {
 protected:
  PlaybackControlTest()
      : front(Channel::Front, pacer, log),
        rear(Channel::Rear, pacer, log),
        copies(home.File(QStringLiteral("DecodedFrontData.dat")), home.File(QStringLiteral("DecodedRearData.dat"))),
        control({front, rear, list, copies, pacer, view, info, events}) {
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
    ASSERT_TRUE(WaitFor([&] { return !control.TimerRunning(TIMER_OPEN_PLAYERS); }));
  }

  void StartBoth() {
    OpenSelected();
    log.clear();
    rear.ReportPlaying();
    front.ReportPlaying();
  }

  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  FakePacer pacer;
  QStringList log;
  FakePlayer front, rear;
  PlayList list;
  WorkingCopies copies;
  FakeView view;
  RecordingInfo info;
  EventList events;
  PlaybackControl control;
};

TEST_F(PlaybackControlTest, OpensRearThenFrontAndStartsThemTogether) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  pacer.now = 0;
  OpenSelected();
  EXPECT_EQ(log, (QStringList{"rear.Open@0", "front.Open@0", "rear.Play@0", "front.Play@200"}));
  EXPECT_TRUE(rear.muted);
  EXPECT_TRUE(control.frontPresent && control.rearPresent);
  EXPECT_EQ(view.areas, std::make_pair(true, true));
  EXPECT_FALSE(view.playShown);

  // Nothing starts until both have reported, whichever comes first.
  log.clear();
  front.ReportPlaying();
  EXPECT_TRUE(log.isEmpty());
  rear.ReportPlaying();
  EXPECT_EQ(log, (QStringList{"rear.Play@200", "front.Play@300"}));
  EXPECT_EQ(front.state, PlayerState::Playing);
  EXPECT_EQ(rear.state, PlayerState::Playing);
  EXPECT_TRUE(control.TimerRunning(TIMER_PLAY_TIME));
  EXPECT_TRUE(control.TimerRunning(TIMER_APPLY_VOLUME));
  EXPECT_TRUE(control.autoAdvance);

  // The rate and the loaded state follow half a second after the open.
  ASSERT_TRUE(WaitFor([&] { return control.loaded; }));
  EXPECT_TRUE(control.playing);
  ASSERT_TRUE(WaitFor([&] { return front.volume == 5; }, 3000));
  EXPECT_EQ(rear.volume, -1);  // only the front channel is heard
}

TEST_F(PlaybackControlTest, SeekPausesSetsFrontThenRearAndResumes) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  ASSERT_TRUE(WaitFor([&] { return control.loaded; }));
  log.clear();
  pacer.now = 0;
  control.OnSliderMoved(5000);  // 30 s of a 60-second pair
  EXPECT_EQ(log, (QStringList{"front.Pause@0", "rear.Pause@0", "front.SetTime(30000)@100", "rear.SetTime(30000)@300",
                              "front.Play@300", "rear.Play@400"}));

  // Paused: no pause or resume around the seek.
  control.Pause();
  log.clear();
  pacer.now = 0;
  control.OnSliderMoved(2500);
  EXPECT_EQ(log, (QStringList{"front.SetTime(15000)@0", "rear.SetTime(15000)@200"}));
  EXPECT_EQ(front.state, PlayerState::Paused);

  // The graph: column 162 of 325 on a 60 s pair.
  log.clear();
  pacer.now = 0;
  control.GraphClickSeek(kGraphLeft + 162);
  EXPECT_EQ(log, (QStringList{"front.SetTime(29907)@0", "rear.SetTime(29907)@200"}));
  EXPECT_EQ(view.lastColumn, 162);
}

TEST_F(PlaybackControlTest, PauseResumeAndStopKeepTheirOrder) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  ASSERT_TRUE(WaitFor([&] { return control.loaded; }));
  log.clear();
  pacer.now = 0;
  control.Pause();
  EXPECT_EQ(log, (QStringList{"front.Pause@0", "rear.Pause@0"}));
  EXPECT_TRUE(view.playShown);
  control.PlayCurrent();
  EXPECT_EQ(log.mid(2), (QStringList{"rear.Play@0", "front.Play@200"}));
  EXPECT_FALSE(view.playShown);

  log.clear();
  pacer.now = 0;
  control.StopPlayback();
  EXPECT_EQ(log, (QStringList{"front.Stop@0", "rear.Stop@500"}));
  EXPECT_FALSE(control.loaded);
  EXPECT_EQ(info.sampleCount, 0);
  EXPECT_TRUE(view.playShown);
  EXPECT_FALSE(control.TimerRunning(TIMER_PLAY_TIME));
}

TEST_F(PlaybackControlTest, RateLadderAndVolumeLimits) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  const std::pair<bool, float> steps[] = {{true, 2}, {true, 4}, {true, 8}, {true, 8},  {false, 4},     {false, 2},
                                          {false, 1}, {false, 0.5}, {false, 0.25}, {false, 0.125}, {false, 0.125}};
  for (const auto& [up, expected] : steps) {
    up ? control.RateUp() : control.RateDown();
    EXPECT_EQ(control.playRate, expected);
    EXPECT_EQ(front.rate, expected);
    EXPECT_EQ(rear.rate, expected);
  }
  log.clear();
  pacer.now = 0;
  control.RateUp();
  EXPECT_EQ(log, (QStringList{"front.SetRate(0.25)@0", "rear.SetRate(0.25)@200"}));

  control.volumeLevel = 9;
  control.VolumeUp();
  control.VolumeUp();
  EXPECT_EQ(control.volumeLevel, 10);
  control.volumeLevel = 1;
  control.VolumeDown();
  control.VolumeDown();
  EXPECT_EQ(control.volumeLevel, 0);
  EXPECT_EQ(front.volume, 0);
}

TEST_F(PlaybackControlTest, EndOfFilePlaysTheNextRowAndTheLastReturnsToIdle) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  list.AddPlayItem(Pair(QStringLiteral("20100203_040606")));
  list.Select(0);
  StartBoth();
  ASSERT_TRUE(WaitFor([&] { return control.loaded; }));
  front.ReportEnd();
  ASSERT_TRUE(WaitFor([&] { return front.opened == copies.FrontWorkPath() && front.state == PlayerState::Playing &&
                                   list.GetSelectedItem() == 1; }));
  EXPECT_TRUE(control.frontPath.endsWith(QStringLiteral("drf0_20100203_040606.mp4")));
  rear.ReportPlaying();
  front.ReportPlaying();
  ASSERT_TRUE(WaitFor([&] { return control.loaded; }));
  front.ReportEnd();
  ASSERT_TRUE(WaitFor([&] { return !control.loaded && view.playShown; }));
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
  EXPECT_TRUE(control.frontPath.endsWith(QStringLiteral("drf0_20100203_040706.mp4")));
}

TEST_F(PlaybackControlTest, ALoneRearRecordingPlaysAndEndsByItself) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506"), true));
  QFile::remove(home.File(QStringLiteral("card/drf0_20100203_040506.mp4")));
  list.ClearPlayList(false, true);
  list.AddPlayItem(home.File(QStringLiteral("card/drf1_20100203_040506.mp4")));
  control.PlayCurrent();
  ASSERT_TRUE(WaitFor([&] { return rear.state == PlayerState::Playing; }));
  EXPECT_FALSE(control.frontPresent);
  EXPECT_EQ(front.opened, QString());
  rear.ReportPlaying();
  EXPECT_EQ(rear.state, PlayerState::Playing);  // started by its own report
  ASSERT_TRUE(WaitFor([&] { return control.loaded; }));
  rear.ReportEnd();
  ASSERT_TRUE(WaitFor([&] { return !control.loaded; }));
}

TEST_F(PlaybackControlTest, PlayersThatNeverPlayFailTheOpen) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  OpenSelected();
  rear.ReportPlaying();  // the front never reports
  ASSERT_TRUE(WaitFor([&] { return !control.loaded && !control.busy && view.playShown; }, kOpenTimeoutMs + 3000));
  EXPECT_TRUE(prompts.MessageTexts().join(u'|').contains(QStringLiteral("illegal file")));
  EXPECT_EQ(front.state, PlayerState::Stopped);

  // An engine that cannot open the copy fails the same way, and the program goes on.
  prompts.asked.clear();
  front.failOpen = true;
  control.PlayCurrent();
  ASSERT_TRUE(WaitFor([&] { return prompts.MessageTexts().join(u'|').contains(QStringLiteral("illegal file")); }));
}

TEST_F(PlaybackControlTest, CloseIsRefusedWhileOpeningAndStopsRearFirst) {
  list.AddPlayItem(Pair(QStringLiteral("20100203_040506")));
  StartBoth();
  control.busy = true;
  EXPECT_FALSE(control.ExitSequence());
  control.busy = false;
  log.clear();
  pacer.now = 0;
  control.volumeLevel = 7;
  EXPECT_TRUE(control.ExitSequence());
  EXPECT_EQ(log, (QStringList{"rear.Stop@0", "front.Stop@200"}));
  EXPECT_FALSE(QFile::exists(copies.FrontWorkPath()));
  EXPECT_EQ(TempHome::Read(home.File(QStringLiteral("Env_Setup.txt"))).contains("VOLUME=7"), true);
  // An end of file arriving while closing does not advance.
  front.ReportEnd();
  EXPECT_FALSE(control.TimerRunning(TIMER_END_OF_FILE));
}

TEST_F(PlaybackControlTest, NoSelectionAsksForOne) {
  control.PlayCurrent();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("\nPlease select item in play list.\n\n")});
}

}  // namespace
}  // namespace kv
