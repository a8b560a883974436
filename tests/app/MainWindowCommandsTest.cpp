// Commands of the main window that open other windows, with players that need no video.
#include "FakePlayer.h"
#include "app/TarvikDlg.h"
#include "common/Messages.h"
#include "platform/Prompts.h"
#include "support/TempDir.h"
#include "ui/instruments/CarInfo.h"
#include "ui/instruments/EventDlg.h"

#include <QApplication>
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
  w.Command(1134);
  ASSERT_EQ(CarWindows().size(), 1);
  QPointer<CCarInfo> first = CarWindows().front();
  first->close();
  w.Command(1134);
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
  w.Command(2010);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(prompts.MessageTexts(), QStringList{MessageText(kMsgSearchingSdDevice, QString())});
}

}  // namespace
}  // namespace kv
