/*
 * Checks the car information window's timers, with ScriptedPrompts recording messages instead of
 * showing them. After the window is shown, a start check runs once. It then either tells Korean
 * users that no OBD data exists, or starts the display timers quietly when data is present.
 * StartUpdates and StopUpdates switch the value timer, and closing stops every timer and emits
 * Closed once. The fixture restores whatever language a test sets.
 */
#include "ui/instruments/CarInfo.h"

#include "common/Messages.h"
#include "platform/Prompts.h"
#include "common/TextTable.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

// These are the five display timers: none may run without OBD data, and all must run with it.
constexpr int kDisplayTimers[] = {CCarInfo::TIMER_VALUES, CCarInfo::TIMER_GAUGE_1, CCarInfo::TIMER_GAUGE_2,
                                  CCarInfo::TIMER_GAUGE_3, CCarInfo::TIMER_GAUGE_4};

class CarInfoTest : public ::testing::Test {
 protected:
  CarInfoTest() : language_(GetLanguage()) {}
  ~CarInfoTest() override { SetLanguage(language_); }

  // Opens the window as the OBD II command does and lets its start check run.
  void OpenAndCheck(CCarInfo& window) {
    window.show();
    // Showing the window arms the start check, and the test waits up to 10 s for that check to
    // finish.
    ASSERT_TRUE(window.TimerRunning(CCarInfo::TIMER_START_CHECK));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.TimerRunning(CCarInfo::TIMER_START_CHECK); }, 10000));
  }

  ScriptedPrompts prompts_;
  // scoped_ is declared after prompts_, so it is built after and destroyed before the prompts it
  // installs.
  ScopedPrompts scoped_{prompts_};
  int language_;
};

TEST_F(CarInfoTest, StartCheckWithoutObdDataTellsOnlyKoreanUsers) {
  struct Case {
    int language;
    bool message;
  };
  for (const Case c : {Case{kKorean, true}, Case{kEnglish, false}}) {
    SCOPED_TRACE(c.language);
    SetLanguage(c.language);
    prompts_.asked.clear();
    CCarInfo window;
    OpenAndCheck(window);

    // With a message expected, its text is kMsgNoObdInformation filled with a single space.
    const QStringList expected =
        c.message ? QStringList{MessageText(kMsgNoObdInformation, QStringLiteral(" "))} : QStringList{};
    EXPECT_EQ(prompts_.MessageTexts(), expected);
    for (const int id : kDisplayTimers) EXPECT_FALSE(window.TimerRunning(id)) << id;
  }
}

TEST_F(CarInfoTest, StartCheckWithObdDataStartsTheDisplayQuietly) {
  SetLanguage(kKorean);
  CCarInfo window;
  // obdPresent is replaced so that the check finds data.
  window.obdPresent = [] { return true; };
  OpenAndCheck(window);

  EXPECT_TRUE(prompts_.asked.empty());
  for (const int id : kDisplayTimers) EXPECT_TRUE(window.TimerRunning(id)) << id;
}

TEST_F(CarInfoTest, UpdatesFollowTheMainWindowAndCloseStopsEverything) {
  SetLanguage(kKorean);
  CCarInfo window;
  window.show();
  QSignalSpy closed(&window, &CCarInfo::Closed);

  window.StartUpdates();
  EXPECT_TRUE(window.TimerRunning(CCarInfo::TIMER_VALUES));
  window.StopUpdates();
  EXPECT_FALSE(window.TimerRunning(CCarInfo::TIMER_VALUES));
  window.StartUpdates();

  // Closed before its start check: no timer is left, so the check (and its message) never comes.
  auto* close = window.findChild<QPushButton*>(QStringLiteral("close"));
  ASSERT_NE(close, nullptr);
  close->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(window.TimerRunning(CCarInfo::TIMER_START_CHECK));
  EXPECT_FALSE(window.TimerRunning(CCarInfo::TIMER_VALUES));

  // A late start from the main window does not bring a closed window's update back.
  window.StartUpdates();
  EXPECT_FALSE(window.TimerRunning(CCarInfo::TIMER_VALUES));
  // A second close emits no further Closed signal.
  window.close();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(prompts_.asked.empty());
}

}  // namespace
}  // namespace kv
