// The video modes, full screen and the keys of the main window, with players that need no video.
#include "FakePlayer.h"
#include "app/EventNavigator.h"
#include "app/KeyMap.h"
#include "app/PlayList.h"
#include "app/TarvikDlg.h"
#include "app/VideoArea.h"
#include "app/VideoLayout.h"
#include "platform/Prompts.h"
#include "playback/PlaybackControl.h"
#include "recording/RecordingFixture.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"
#include "ui/controls/BitmapSlider.h"
#include "ui/controls/KeyList.h"
#include "ui/controls/SkinLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::FakePlayer;
using test::TempHome;

const QRect kHome = area::kFrontVideo.united(area::kRearVideo);

// Each mode puts both pictures wholly inside the place given; side by side in the main window
// is the skin's two areas exactly; an inset lies inside the large picture, above it.
TEST(VideoLayoutRectsTest, EveryModeFitsItsPlace) {
  const QRect screen(0, 0, 1600, 1000);
  EXPECT_EQ(VideoLayoutRects(VideoMode::SideBySide, kHome).front, area::kFrontVideo);
  EXPECT_EQ(VideoLayoutRects(VideoMode::SideBySide, kHome).rear, area::kRearVideo);
  for (const QRect& bounds : {kHome, screen}) {
    for (const VideoMode mode : {VideoMode::SideBySide, VideoMode::FrontLarge, VideoMode::RearLarge}) {
      SCOPED_TRACE(static_cast<int>(mode));
      const VideoRects r = VideoLayoutRects(mode, bounds);
      EXPECT_TRUE(bounds.contains(r.front) && bounds.contains(r.rear));
      EXPECT_FALSE(r.front.isEmpty() || r.rear.isEmpty());
      if (mode == VideoMode::SideBySide) {
        EXPECT_FALSE(r.front.intersects(r.rear));
        EXPECT_EQ(r.front.size(), r.rear.size());
        continue;
      }
      const bool frontLarge = mode == VideoMode::FrontLarge;
      const QRect large = frontLarge ? r.front : r.rear;
      const QRect inset = frontLarge ? r.rear : r.front;
      EXPECT_EQ(large, bounds);
      EXPECT_EQ(r.rearOnTop, frontLarge);
      EXPECT_EQ(inset.width(), bounds.width() / 4);
      EXPECT_GT(inset.center().x(), large.center().x());  // lower right
      EXPECT_GT(inset.center().y(), large.center().y());
    }
  }
  // Out-of-range stored values are side by side; the cycle visits every mode.
  for (const int stored : {-1, 3, 99}) EXPECT_EQ(VideoModeFromSetting(stored), VideoMode::SideBySide);
  EXPECT_EQ(NextVideoMode(VideoMode::SideBySide), VideoMode::FrontLarge);
  EXPECT_EQ(NextVideoMode(VideoMode::FrontLarge), VideoMode::RearLarge);
  EXPECT_EQ(NextVideoMode(VideoMode::RearLarge), VideoMode::SideBySide);
}

TEST(KeyMapTest, KeysAndTheirActions) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool repeat;
    KeyAction action;
  };
  const Case cases[] = {
      {Qt::Key_Space, Qt::NoModifier, false, KeyAction::PlayPause},
      {Qt::Key_Space, Qt::NoModifier, true, KeyAction::None},  // held: no toggling back and forth
      {Qt::Key_Plus, Qt::ShiftModifier, false, KeyAction::RateUp},
      {Qt::Key_Plus, Qt::KeypadModifier, true, KeyAction::RateUp},
      {Qt::Key_Minus, Qt::KeypadModifier, false, KeyAction::RateDown},
      {Qt::Key_M, Qt::NoModifier, false, KeyAction::Mute},
      {Qt::Key_Up, Qt::NoModifier, true, KeyAction::VolumeUp},
      {Qt::Key_Down, Qt::NoModifier, false, KeyAction::VolumeDown},
      {Qt::Key_O, Qt::ControlModifier, false, KeyAction::Open},
      {Qt::Key_O, Qt::NoModifier, false, KeyAction::None},
      {Qt::Key_F1, Qt::NoModifier, false, KeyAction::Help},
      {Qt::Key_V, Qt::NoModifier, false, KeyAction::NextVideoMode},
      {Qt::Key_V, Qt::ControlModifier, false, KeyAction::None},
      {Qt::Key_F, Qt::NoModifier, false, KeyAction::FullScreen},
      {Qt::Key_Escape, Qt::NoModifier, false, KeyAction::LeaveFullScreen},
      {Qt::Key_M, Qt::AltModifier, false, KeyAction::None},
      {Qt::Key_Left, Qt::NoModifier, false, KeyAction::None},  // the window's own, as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
    EXPECT_EQ(ActionForKey(c.key, c.mods, c.repeat), c.action);
  }
}

class VideoModeAndKeysTest : public ::testing::Test {
 protected:
  CTarvikDlg& Window() {
    if (!window) {
      auto f = std::make_unique<FakePlayer>(Channel::Front, log);
      auto r = std::make_unique<FakePlayer>(Channel::Rear, log);
      front = f.get();
      rear = r.get();
      window = std::make_unique<CTarvikDlg>(std::move(f), std::move(r));
      window->show();
    }
    return *window;
  }
  void Reopen() {
    window.reset();
    Window();
  }
  void ExpectLaidOut(VideoMode mode, const QRect& bounds) {
    CTarvikDlg& w = Window();
    const VideoRects r = VideoLayoutRects(mode, bounds);
    EXPECT_EQ(w.Layout().Mode(), mode);
    EXPECT_EQ(w.FrontArea().geometry(), r.front);
    EXPECT_EQ(w.RearArea().geometry(), r.rear);
    EXPECT_TRUE(w.FrontArea().isVisible() && w.RearArea().isVisible());
    // The players deliver their next pictures at the areas' sizes.
    EXPECT_EQ(front->outputSize, r.front.size());
    EXPECT_EQ(rear->outputSize, r.rear.size());
  }
  // Presses a key where the focus would be: the play list.
  void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&Window().ListView(), static_cast<Qt::Key>(key), mods);
  }

  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  QStringList log;
  FakePlayer* front = nullptr;
  FakePlayer* rear = nullptr;
  std::unique_ptr<CTarvikDlg> window;
};

// VIDEO and V cycle the modes; the mode is kept in the settings file and the next start takes it.
TEST_F(VideoModeAndKeysTest, VideoModeCyclesAndIsKept) {
  CTarvikDlg& w = Window();
  ExpectLaidOut(VideoMode::SideBySide, kHome);
  w.Command(button::kVideo);
  ExpectLaidOut(VideoMode::FrontLarge, kHome);
  EXPECT_EQ(ReadViewerSettingInt(QLatin1String(setting::kVideoMode)), 1);
  Press(Qt::Key_V);
  ExpectLaidOut(VideoMode::RearLarge, kHome);
  // The inset lies above the large picture where they overlap.
  EXPECT_EQ(w.childAt(w.FrontArea().geometry().center()), &w.FrontArea());

  Reopen();
  ExpectLaidOut(VideoMode::RearLarge, kHome);
  Press(Qt::Key_V);
  ExpectLaidOut(VideoMode::SideBySide, kHome);
  EXPECT_EQ(ReadViewerSettingInt(QLatin1String(setting::kVideoMode)), 0);

  // A value the viewer does not know starts side by side.
  WriteViewerSettingInt(QLatin1String(setting::kVideoMode), 7);
  Reopen();
  ExpectLaidOut(VideoMode::SideBySide, kHome);
}

// F or a double-click on a picture fills the screen with the current layout; Escape, F or a
// double-click come back; the mode can change meanwhile.
TEST_F(VideoModeAndKeysTest, FullScreenAndBack) {
  CTarvikDlg& w = Window();
  w.Command(button::kVideo);
  Press(Qt::Key_F);
  QWidget* full = w.Layout().FullScreenWindow();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(w.FrontArea().window(), full);
  EXPECT_EQ(w.RearArea().window(), full);
  ExpectLaidOut(VideoMode::FrontLarge, full->rect());
  EXPECT_EQ(full->geometry(), w.screen()->geometry());

  // Keys work there too.
  QTest::keyClick(full, Qt::Key_V);
  ExpectLaidOut(VideoMode::RearLarge, full->rect());
  QTest::keyClick(&w.FrontArea(), Qt::Key_Escape);
  EXPECT_FALSE(w.Layout().FullScreen());
  EXPECT_EQ(w.FrontArea().window(), &w);
  ExpectLaidOut(VideoMode::RearLarge, kHome);

  QTest::mouseDClick(&w.RearArea(), Qt::LeftButton);
  ASSERT_TRUE(w.Layout().FullScreen());
  QTest::mouseDClick(&w.RearArea(), Qt::LeftButton);
  EXPECT_FALSE(w.Layout().FullScreen());
  ExpectLaidOut(VideoMode::RearLarge, kHome);
}

// The keys run the commands of their buttons; a text field keeps every key it types, and keys
// in another window are that window's.
TEST_F(VideoModeAndKeysTest, KeysRunTheirCommandsUnlessATextFieldHasThem) {
  CTarvikDlg& w = Window();
  PlaybackControl& c = w.Playback();
  Press(Qt::Key_Plus);
  EXPECT_EQ(c.Rate(), 2.0f);
  Press(Qt::Key_Minus);
  Press(Qt::Key_Minus);
  EXPECT_EQ(c.Rate(), 0.5f);
  Press(Qt::Key_Up);
  EXPECT_EQ(c.Volume(), 6);
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);
  EXPECT_EQ(c.Volume(), 4);
  Press(Qt::Key_M);
  EXPECT_TRUE(w.Muted());
  EXPECT_TRUE(front->muted);
  EXPECT_EQ(c.Volume(), 4);
  Press(Qt::Key_Up);  // a volume step brings the sound back
  EXPECT_FALSE(front->muted);
  EXPECT_EQ(c.Volume(), 5);
  Press(Qt::Key_M);
  Press(Qt::Key_M);
  EXPECT_FALSE(front->muted);

  // Space with nothing open is PLAY: it asks for a row.
  Press(Qt::Key_Space);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked.back().kind, ScriptedPrompts::Asked::Message);
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked.back().kind, ScriptedPrompts::Asked::OpenFiles);

  // A text field in the window.
  auto* field = new QLineEdit(&w);
  for (const int key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_M, Qt::Key_V, Qt::Key_F, Qt::Key_Space})
    QTest::keyClick(field, static_cast<Qt::Key>(key));
  EXPECT_EQ(field->text(), QStringLiteral("+-mvf "));
  EXPECT_EQ(c.Rate(), 0.5f);
  EXPECT_FALSE(w.Muted());
  EXPECT_EQ(w.Layout().Mode(), VideoMode::SideBySide);
  EXPECT_FALSE(w.Layout().FullScreen());

  // Another window.
  QWidget other;
  other.show();
  QTest::keyClick(&other, Qt::Key_Plus);
  QTest::keyClick(&other, Qt::Key_V);
  EXPECT_EQ(c.Rate(), 0.5f);
  EXPECT_EQ(w.Layout().Mode(), VideoMode::SideBySide);
  EXPECT_EQ(prompts.asked.size(), 2u);
}

// F1 lists every key in the language of the window.
TEST_F(VideoModeAndKeysTest, F1ListsTheKeys) {
  for (const int language : {0, 1}) {
    WriteViewerSettingInt(QLatin1String(setting::kLanguage), language);
    Window();
    QStringList keys, actions;
    QTimer::singleShot(0, [&] {
      auto* list = qobject_cast<CKeyList*>(QApplication::activeModalWidget());
      if (!list) return;
      for (int i = 0; i < list->List().topLevelItemCount(); ++i) {
        keys << list->List().topLevelItem(i)->text(0);
        actions << list->List().topLevelItem(i)->text(1);
      }
      list->accept();
    });
    Press(Qt::Key_F1);
    const std::vector<KeyListRow> rows = KeyListRows(language);
    ASSERT_EQ(keys.size(), static_cast<int>(rows.size()));
    for (const char* key : {"Space", "F1", "V", "F", "Esc", "Ctrl+O", "M"})
      EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(actions.contains(GetKeyText(kKeyPlayPause, language)));
    EXPECT_EQ(actions.contains(QStringLiteral("Play / pause")), language == 1);
    window.reset();
  }
  SetLanguage(0);
}

// A recording pair whose drive data starts at 00:00:00, with an event file holding events at
// the given seconds; returns the front path.
QString PairWithEvents(const TempHome& home, const QString& time, std::initializer_list<int> seconds) {
  test::RecordingFixture fixture;
  fixture.Fill(60);
  const QString front = home.Write(QStringLiteral("card/drf0_%1.mp4").arg(time), fixture.Build());
  home.Write(QStringLiteral("card/drf1_%1.mp4").arg(time), fixture.Build());
  QByteArray text;
  int k = 1;
  for (const int s : seconds) {
    text += QStringLiteral("[Event%1]\r\n").arg(k).toLatin1();
    if (k == 1) text += QStringLiteral("File=drf0_%1.mp4\r\n").arg(time).toLatin1();
    text += QString::asprintf("Date=2010-01-01\r\nTime=00:%02d:%02d\r\nG_Sensor_X=0.5\r\n", s / 60, s % 60)
                .toLatin1();
    ++k;
  }
  if (seconds.size() > 0) home.Write(QStringLiteral("card/drf_%1.txt").arg(time), text);
  return front;
}

// The events of the open pair are marked on the seek bar; Page Down and Page Up move both
// players to two seconds before the next or previous event; past the last event of a file, the
// next row with events opens and plays from two seconds before its first.
TEST_F(VideoModeAndKeysTest, PageKeysJumpBetweenEvents) {
  CTarvikDlg& w = Window();
  PlaybackControl& c = w.Playback();
  w.List().AddPlayItem(PairWithEvents(home, QStringLiteral("20100101_000000"), {10, 30}));
  w.List().AddPlayItem(PairWithEvents(home, QStringLiteral("20100101_000100"), {}));
  w.List().AddPlayItem(PairWithEvents(home, QStringLiteral("20100101_000200"), {5, 40}));
  w.List().Select(0);
  const auto startBoth = [&] {
    ASSERT_TRUE(test::WaitFor(
        [&] { return front->state == PlayerState::Playing && rear->state == PlayerState::Playing; }));
    rear->ReportPlaying();
    front->ReportPlaying();
    ASSERT_TRUE(test::WaitFor([&] { return c.Loaded() && !c.StepPending(); }));
  };
  c.PlayCurrent();
  startBoth();
  EXPECT_EQ(w.Slider().EventMarks(), (std::vector<int>{1666, 5000}));

  // One seek unit of a minute is 6 ms: the players land within it, both at the same time.
  const auto landsAt = [&](qint64 ms) {
    EXPECT_TRUE(test::WaitFor([&] { return !c.StepPending(); }));
    EXPECT_NEAR(static_cast<double>(front->time), static_cast<double>(ms), 6.0);
    EXPECT_EQ(rear->time, front->time);
  };
  Press(Qt::Key_PageDown);
  landsAt(8000);
  Press(Qt::Key_PageDown);
  landsAt(28000);
  Press(Qt::Key_PageUp);
  landsAt(8000);
  Press(Qt::Key_PageUp);  // none before the first: it stays
  landsAt(8000);

  Press(Qt::Key_PageDown);
  landsAt(28000);
  log.clear();
  Press(Qt::Key_PageDown);  // the second row has no events: the third opens
  EXPECT_EQ(w.List().GetSelectedItem(), 2);
  EXPECT_EQ(w.Events().PendingRow(), 2);
  startBoth();
  landsAt(3000);
  EXPECT_EQ(w.Events().PendingRow(), -1);
  EXPECT_EQ(w.Slider().EventMarks(), (std::vector<int>{833, 6666}));

  // At the last event of the last row with events, nothing moves.
  Press(Qt::Key_PageDown);
  landsAt(38000);
  Press(Qt::Key_PageDown);
  landsAt(38000);
  EXPECT_EQ(w.List().GetSelectedItem(), 2);

  // STOP takes the marks away.
  w.Command(button::kStop);
  ASSERT_TRUE(test::WaitFor([&] { return !c.Loaded(); }));
  EXPECT_TRUE(w.Slider().EventMarks().empty());
}

}  // namespace
}  // namespace kv
