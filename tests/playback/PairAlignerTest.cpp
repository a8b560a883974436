// The alignment of the two players alone, with fake players that log every call: the order of
// the calls, what waits for what, and when the pair counts as aligned.
#include "playback/PairAligner.h"

#include "platform/DataRoot.h"
#include "playback/WorkingCopies.h"
#include "support/TempDir.h"

#include "app/FakePlayer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::FakePlayer;
using test::WaitFor;

// Each case sets which players take part, their starting states, the target time, whether to play
// after release, whether this is a start, whether the fakes report that a seek settled, and
// whether to cancel. In the "ended" case the rear is stopped and started again before the shared
// pause. Without settling, the release comes only at kAlignBoundMs. After a cancel, neither Play
// nor Aligned follows.
TEST(PairAlignerTest, BringsThePresentPlayersToOneTimeAndReleasesThemTogether) {
  const struct {
    const char* name;
    bool front, rear;
    PlayerState frontState, rearState;
    qint64 ms;
    bool play, atStart, settles, cancel;
    QStringList log;  // every call, in order, until the alignment ended (or was cancelled)
    int aligned;      // Aligned signals
  } cases[] = {
      {"start of a pair",
       true,
       true,
       PlayerState::Paused,
       PlayerState::Paused,
       0,
       true,
       true,
       true,
       false,
       {"front.Pause", "rear.Pause", "front.SetTime(0)", "rear.SetTime(0)", "front.Play", "rear.Play"},
       1},
      {"seek while playing",
       true,
       true,
       PlayerState::Playing,
       PlayerState::Playing,
       30000,
       true,
       false,
       true,
       false,
       {"front.Pause", "rear.Pause", "front.SetTime(30000)", "rear.SetTime(30000)", "front.Play",
        "rear.Play"},
       1},
      {"seek while paused stays paused",
       true,
       true,
       PlayerState::Paused,
       PlayerState::Paused,
       15000,
       false,
       false,
       true,
       false,
       {"front.Pause", "rear.Pause", "front.SetTime(15000)", "rear.SetTime(15000)"},
       1},
      {"a lone front recording",
       true,
       false,
       PlayerState::Playing,
       PlayerState::NothingSpecial,
       5000,
       true,
       false,
       true,
       false,
       {"front.Pause", "front.SetTime(5000)", "front.Play"},
       1},
      {"a rear that ended is started again first",
       true,
       true,
       PlayerState::Playing,
       PlayerState::Ended,
       20000,
       true,
       false,
       true,
       false,
       {"rear.Stop", "rear.Play", "front.Pause", "rear.Pause", "front.SetTime(20000)", "rear.SetTime(20000)",
        "front.Play", "rear.Play"},
       1},
      {"players that never show the time are released after the bound",
       true,
       true,
       PlayerState::Playing,
       PlayerState::Playing,
       10000,
       true,
       false,
       false,
       false,
       {"front.Pause", "rear.Pause", "front.SetTime(10000)", "rear.SetTime(10000)", "front.Play",
        "rear.Play"},
       1},
      {"cancelled: no release, no signal",
       true,
       true,
       PlayerState::Playing,
       PlayerState::Playing,
       10000,
       true,
       false,
       false,
       true,
       {"front.Pause", "rear.Pause", "front.SetTime(10000)", "rear.SetTime(10000)"},
       0},
  };
  // One temporary home serves every case, and each case builds new players, copies and aligner
  // inside it.
  test::TempHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList log;
    // Both fakes append to the same log, so the expected list checks the order of calls across the
    // two players, not only within each.
    FakePlayer front(Channel::Front, log), rear(Channel::Rear, log);
    // No copy is being written: the place is always there.
    WorkingCopies copies(home.File(QStringLiteral("f.dat")), home.File(QStringLiteral("r.dat")));
    PairAligner aligner(front, rear, copies);
    QSignalSpy aligned(&aligner, &PairAligner::Aligned);
    front.state = c.frontState;
    rear.state = c.rearState;
    // When settles is false, the fakes never show the new time by themselves, so only the time
    // bound can end the alignment.
    front.settles = rear.settles = c.settles;

    // The arguments are: front present, rear present, target ms, play afterwards, at start.
    aligner.Align(c.front, c.rear, c.ms, c.play, c.atStart);
    EXPECT_TRUE(aligner.Active());
    EXPECT_TRUE(aligner.Moved());  // paused players over complete copies move at once
    if (c.cancel) {
      aligner.Cancel();
      // Waiting past the bound by 200 ms gives a late release the chance to appear in the log or
      // as a signal, and the expectations below would then fail.
      QTest::qWait(kAlignBoundMs + 200);
    } else {
      // The allowance is the bound plus 3 s, so cases that end only by the bound still finish
      // inside the wait.
      ASSERT_TRUE(WaitFor([&] { return !aligner.Active(); }, kAlignBoundMs + 3000));
      QTest::qWait(50);  // nothing more follows
    }
    EXPECT_FALSE(aligner.Active());
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(aligned.size(), c.aligned);
    // After a release, each present player ends Playing if play was set and Paused otherwise.
    // Cases without an Aligned signal, and the case that starts with an ended rear, are not
    // checked here.
    if (c.aligned > 0 && c.rearState != PlayerState::Ended) {
      const PlayerState expected = c.play ? PlayerState::Playing : PlayerState::Paused;
      if (c.front) {
        EXPECT_EQ(front.state, expected);
      }
      if (c.rear) {
        EXPECT_EQ(rear.state, expected);
      }
    }
  }
}

// A player that shows the new time waits, paused, for the other; the pair is released only when
// the second one shows it.
TEST(PairAlignerTest, TheFirstToShowTheTimeWaitsForTheOther) {
  test::TempHome home;
  QStringList log;
  FakePlayer front(Channel::Front, log), rear(Channel::Rear, log);
  WorkingCopies copies(home.File(QStringLiteral("f.dat")), home.File(QStringLiteral("r.dat")));
  PairAligner aligner(front, rear, copies);
  QSignalSpy aligned(&aligner, &PairAligner::Aligned);
  front.state = rear.state = PlayerState::Playing;
  // Only the rear is kept from showing the time. After 100 ms the front is held Paused, and no
  // Aligned signal has come yet.
  rear.settles = false;
  // The at-start argument is left out here, so its default is used.
  aligner.Align(true, true, 7000, true);
  QTest::qWait(100);
  EXPECT_TRUE(aligner.Active());
  EXPECT_EQ(front.state, PlayerState::Paused);
  EXPECT_EQ(aligned.size(), 0);
  // Raising the rear's SeekSettled by hand stands in for the rear showing the time. The checks
  // follow with no wait, so the release and the Aligned signal happen while this emit is handled.
  Q_EMIT rear.SeekSettled();
  EXPECT_FALSE(aligner.Active());
  EXPECT_EQ(aligned.size(), 1);
  EXPECT_EQ(front.state, PlayerState::Playing);
  EXPECT_EQ(rear.state, PlayerState::Playing);
}

}  // namespace
}  // namespace kv
