// Commands of the main window that open other windows, with players that need no video.
#include "FakePlayer.h"
#include "app/TarvikDlg.h"
#include "app/VideoArea.h"
#include "common/Messages.h"
#include "platform/Prompts.h"
#include "settings/TextTable.h"
#include "support/TempDir.h"
#include "ui/controls/Skin.h"
#include "ui/controls/SkinLayout.h"
#include "ui/instruments/CarInfo.h"
#include "ui/instruments/EventDlg.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::FakePlayer;
using test::TempHome;

class MainWindowCommandsTest : public ::testing::Test {
 protected:
  CTarvikDlg& Window() {
    if (!window) {
      window = std::make_unique<CTarvikDlg>(std::make_unique<FakePlayer>(Channel::Front, log),
                                            std::make_unique<FakePlayer>(Channel::Rear, log));
      window->show();
    }
    return *window;
  }
  QList<CCarInfo*> CarWindows() { return Window().findChildren<CCarInfo*>(); }

  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  QStringList log;
  std::unique_ptr<CTarvikDlg> window;
};

// Each OBD II press makes a new window, with its own start check; the old one goes.
TEST_F(MainWindowCommandsTest, ObdMakesANewWindowEachTime) {
  CTarvikDlg& w = Window();
  w.Command(button::kCarInfo);
  ASSERT_EQ(CarWindows().size(), 1);
  QPointer<CCarInfo> first = CarWindows().front();
  first->close();
  w.Command(button::kCarInfo);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  ASSERT_EQ(CarWindows().size(), 1);
  EXPECT_TRUE(CarWindows().front()->isVisible());
}

// The card search comes before the event window, so a card inserted since start gives its
// events at once, without Search.
TEST_F(MainWindowCommandsTest, EventLogSearchesTheCardFirst) {
  CTarvikDlg& w = Window();
  const QString card = home.File(QStringLiteral("card"));
  home.Write(QStringLiteral("card/Event/drf_20240305_100000.txt"),
             "[Event1]\r\nFile=drf0_20240305_100000.mp4\r\nDate=2024-03-05\r\nTime=10:00:07\r\n"
             "[Event2]\r\nDate=2024-03-05\r\nTime=10:00:09\r\n");
  const test::DrivesOverride drives(QStringLiteral("E=") + card);
  int rows = -1;
  // The window lists its rows as it reads them: looked at once it is done.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CEventDlg*>(QApplication::activeModalWidget());
    if (!dialog || dialog->IsLoading()) return;
    poll.stop();
    if (auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("events")))
      rows = list->topLevelItemCount();
    dialog->close();
  });
  poll.start(5);
  w.Command(button::kEventLog);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(prompts.MessageTexts(), QStringList{MessageText(kMsgSearchingSdDevice, QString())});
}

// The notice of a missing channel is for a recording that lacks it; with nothing open (at start,
// after the list played to its end) both areas are idle.
TEST_F(MainWindowCommandsTest, TheNoCameraNoticeIsOnlyForARecordingWithoutTheChannel) {
  CTarvikDlg& w = Window();
  const auto picture = [](VideoArea& area) {
    return area.grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const auto noticeOf = [](VideoArea& area, Skin::Channel channel) {
    QImage expected(area.size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter p(&expected);
    p.drawPixmap(expected.rect(), Skin::Current().ChannelNotice(channel, GetLanguage()));
    return expected;
  };
  const auto idle = [&](VideoArea& area) {
    const QImage shown = picture(area);
    for (int y = 0; y < shown.height(); y += 7)
      for (int x = 0; x < shown.width(); x += 7)
        if (shown.pixel(x, y) != QColor(Qt::black).rgb()) return false;
    return true;
  };

  EXPECT_TRUE(idle(w.FrontArea()));
  EXPECT_TRUE(idle(w.RearArea()));

  // A rear recording alone: the front area says so, the rear one waits for its pictures.
  w.ResetDashboard();
  w.ShowVideoAreas(false, true);
  EXPECT_TRUE(w.FrontArea().isVisible());
  EXPECT_EQ(picture(w.FrontArea()), noticeOf(w.FrontArea(), Skin::Channel::Front));
  EXPECT_TRUE(idle(w.RearArea()));
  w.ShowVideoAreas(true, false);
  EXPECT_TRUE(idle(w.FrontArea()));
  EXPECT_EQ(picture(w.RearArea()), noticeOf(w.RearArea(), Skin::Channel::Rear));

  // The recording stopped or ended: idle again.
  w.ResetDashboard();
  EXPECT_TRUE(idle(w.FrontArea()));
  EXPECT_TRUE(idle(w.RearArea()));
}

}  // namespace
}  // namespace kv
