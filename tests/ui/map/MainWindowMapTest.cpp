#include "app/FakePlayer.h"
#include "app/TarvikDlg.h"
#include "common/Messages.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "settings/BIniFile.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"
#include "ui/controls/SkinLayout.h"
#include "ui/map/MapDlg.h"
#include "ui/map/Router.h"
#include "ui/map/WebBrowser20.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::FakePlayer;
using test::TempHome;
using test::WaitFor;

// Sets KESTRIVANE_ONLINE for a scope.
class OnlineOverride {
 public:
  explicit OnlineOverride(bool online) : old_(qgetenv("KESTRIVANE_ONLINE")) { Set(online); }
  ~OnlineOverride() { qputenv("KESTRIVANE_ONLINE", old_); }
  void Set(bool online) { qputenv("KESTRIVANE_ONLINE", online ? "1" : "0"); }

 private:
  QByteArray old_;
};

// The main window with fake players: MAP, DRIVE and the map timers' steps.
class MainWindowMapTest : public ::testing::Test {
 protected:
  MainWindowMapTest() {
    // No tiles from the net in tests.
    CBIniFile(SettingsFilePath()).WriteString(kServicesSection, service::kTileUrl, QString(""));
    auto front = std::make_unique<FakePlayer>(Channel::Front, log_);
    front_ = front.get();
    window_ =
        std::make_unique<CTarvikDlg>(std::move(front), std::make_unique<FakePlayer>(Channel::Rear, log_));
  }

  QString CallLogText() {
    std::optional<QString> text;
    window_->MapWindow()->Page().CallScript(QStringLiteral("call_log"), QStringList{},
                                            [&](bool, const QVariant& v) { text = v.toString(); });
    EXPECT_TRUE(WaitFor([&] { return text.has_value(); }));
    return text.value_or(QString());
  }

  TempHome home_;
  ScriptedPrompts prompts_;
  ScopedPrompts scoped_{prompts_};
  QStringList log_;
  FakePlayer* front_ = nullptr;
  std::unique_ptr<CTarvikDlg> window_;
};

TEST_F(MainWindowMapTest, MapWindowFollowsTheNetworkAndThePlayingPosition) {
  OnlineOverride online(false);
  MapFollower& c = window_->MapFollow();
  using Online = MapFollower::Online;
  EXPECT_EQ(window_->MapWindow(), nullptr);  // no web engine until the map is asked for
  window_->Command(button::kMap);
  CMapDlg* map = window_->MapWindow();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(window_->MapWindowOpen());
  QSignalSpy attached(map, &CMapDlg::PageAttached);
  ASSERT_TRUE(WaitFor([&] { return attached.count() >= 1; }, 30000));

  // Nothing plays: off line, the map shows its offline picture all the same; back on line it
  // shows the map, and the page is only reloaded for a recording that plays.
  c.NetCheck();
  EXPECT_EQ(c.State(), Online::No);
  EXPECT_TRUE(map->BrowserHidden());
  online.Set(true);
  c.NetCheck();
  EXPECT_EQ(c.State(), Online::Yes);
  EXPECT_FALSE(map->BrowserHidden());
  EXPECT_FALSE(c.TimerRunning(MapFollower::TIMER_MAP_START));

  online.Set(false);
  front_->state = PlayerState::Playing;
  c.NetCheck();
  EXPECT_EQ(c.State(), Online::No);
  EXPECT_TRUE(map->BrowserHidden());

  online.Set(true);
  c.NetCheck();
  EXPECT_EQ(c.State(), Online::Yes);
  EXPECT_FALSE(map->BrowserHidden());
  EXPECT_TRUE(c.TimerRunning(MapFollower::TIMER_MAP_START));
  // TIMER_MAP_START reloads the page and, with a position, starts the position ticks.
  window_->Info().currentLatitude = 37.585390;
  window_->Info().currentLongitude = 127.041982;
  attached.clear();
  ASSERT_TRUE(WaitFor([&] { return !c.TimerRunning(MapFollower::TIMER_MAP_START); }, 5000));
  EXPECT_TRUE(c.TimerRunning(MapFollower::TIMER_MAP_UPDATE));
  ASSERT_TRUE(WaitFor([&] { return attached.count() >= 1; }, 30000));
  c.UpdatePosition();
  EXPECT_TRUE(CallLogText().contains(
      QStringLiteral("\"on_set_route\",\"args\":[\"127.0419820000\",\"37.5853900000\"]")))
      << CallLogText().toStdString();

  // Closed: the ticks stop; opened again it is the same window, and the next check starts anew.
  map->close();
  EXPECT_FALSE(window_->MapWindowOpen());
  EXPECT_FALSE(c.TimerRunning(MapFollower::TIMER_MAP_UPDATE));
  EXPECT_EQ(c.State(), Online::Unknown);
  window_->Command(button::kMap);
  EXPECT_EQ(window_->MapWindow(), map);
  EXPECT_TRUE(map->isVisible());
  c.NetCheck();
  EXPECT_TRUE(c.TimerRunning(MapFollower::TIMER_MAP_START));
}

TEST_F(MainWindowMapTest, DriveOpensTheRouteWindowAndItsCloseOnlyPlaysWhatCanPlay) {
  window_->Command(button::kDrive);
  CRouter* router = window_->RouteWindow();
  ASSERT_NE(router, nullptr);
  EXPECT_TRUE(router->isVisible());
  const qsizetype asked = prompts_.MessageTexts().size();
  router->Button(1012)->click();
  EXPECT_FALSE(router->isVisible());
  // Nothing loaded and no row chosen: PLAY would only ask for a row, so it is not run.
  EXPECT_EQ(prompts_.MessageTexts().size(), asked) << prompts_.MessageTexts().join(u'|').toStdString();
  window_->Command(button::kDrive);
  EXPECT_EQ(window_->RouteWindow(), router);
  EXPECT_TRUE(router->isVisible());
}

// DRIVE looks for the card as the other card commands do (the wait box, then a word when there
// is none), notices a card pulled since it was found, and opens the window in any case.
TEST_F(MainWindowMapTest, DriveLooksForTheCardFirst) {
  const QString searching = MessageText(kMsgSearchingSdDevice, QString());
  const QString connect = MessageText(kMsgConnectSd, QString());
  const test::DrivesOverride noCard{QString()};
  window_->Command(button::kDrive);
  EXPECT_EQ(prompts_.MessageTexts(), (QStringList{searching, connect}));
  ASSERT_NE(window_->RouteWindow(), nullptr);
  EXPECT_TRUE(window_->RouteWindow()->isVisible());
  window_->RouteWindow()->Button(1012)->click();

  // A card found, then pulled: the next DRIVE no longer counts on it.
  const QString card = home_.File(QStringLiteral("card"));
  ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/Setup")));
  {
    const test::DrivesOverride inserted(QStringLiteral("E=") + card);
    prompts_.asked.clear();
    window_->Command(button::kDrive);
    EXPECT_EQ(window_->Sd().sdDrive, 'E');
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{searching});
    window_->RouteWindow()->Button(1012)->click();
  }
  prompts_.asked.clear();
  window_->Command(button::kDrive);
  EXPECT_EQ(window_->Sd().sdDrive, 0);
  EXPECT_EQ(prompts_.MessageTexts(), (QStringList{searching, connect}));
}

// Back to the main window: the open map and route windows come back with it.
TEST_F(MainWindowMapTest, MapAndRouteWindowsComeBackWithTheMainWindow) {
  window_->Command(button::kMap);
  window_->Command(button::kDrive);
  CMapDlg* map = window_->MapWindow();
  CRouter* router = window_->RouteWindow();
  ASSERT_TRUE(map && router);
  map->hide();
  router->hide();
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(window_.get(), &activate);
  EXPECT_TRUE(map->isVisible());
  EXPECT_TRUE(router->isVisible());

  // Closed ones stay closed.
  map->close();
  router->Button(1012)->click();
  QCoreApplication::sendEvent(window_.get(), &activate);
  EXPECT_FALSE(map->isVisible());
  EXPECT_FALSE(router->isVisible());
}

}  // namespace
}  // namespace kv
