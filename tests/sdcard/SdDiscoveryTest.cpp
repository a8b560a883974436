#include "sdcard/SdDiscovery.h"

#include "platform/Prompts.h"
#include "common/TextTable.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace kv {
namespace {

using test::DrivesOverride;


class SdDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguage(kEnglish); }
  void TearDown() override { SetLanguage(language_); }

  // An empty folder standing for a card.
  QString Card(const QString& name) const {
    QDir().mkpath(home.File(name));
    return home.File(name);
  }
  // A card that takes no file: its Setup is a regular file, and test.bin in its root is a folder.
  QString LockedCard(const QString& name) const {
    home.Write(name + "/Setup", "not a folder");
    QDir().mkpath(home.File(name + "/test.bin"));
    return home.File(name);
  }
  static QString Msg(int index) { return MessageText(index, QString()); }

  test::TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scoped{prompts};
  SdDiscovery sd;

 private:
  int language_ = GetLanguage();
};

TEST_F(SdDiscoveryTest, SuccessfulSearchLeavesSetupFolderAndNoProbeFile) {
  const QString e = Card("e");
  const DrivesOverride drives("E=" + e);
  sd.SearchWithWaitBox();

  EXPECT_EQ(sd.sdDrive, 'E');
  EXPECT_TRUE(QFileInfo(e + "/Setup").isDir());
  EXPECT_FALSE(QFileInfo::exists(e + "/Setup/test.bin"));
  EXPECT_FALSE(QFileInfo::exists(e + "/test.bin"));
  EXPECT_FALSE(QFileInfo::exists(e + "/driveTest.bin"));
  // The wait box has no buttons, and the search ran inside it.
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].text, Msg(kMsgSearchingSdDevice));
  EXPECT_FALSE(prompts.asked[0].message.showOk);
  EXPECT_FALSE(prompts.asked[0].message.confirm);
  EXPECT_TRUE(sd.RequireCard());
  EXPECT_EQ(prompts.asked.size(), 1u);  // no message when the card is there

  // A second search keeps the known, still writable card and leaves nothing behind.
  sd.SearchStep();
  EXPECT_EQ(sd.sdDrive, 'E');
  EXPECT_EQ(QDir(e).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Setup"});
}

TEST_F(SdDiscoveryTest, MissingCardGivesTheRightMessage) {
  struct Case {
    const char* name;
    bool lockedCard;
    int message;
  };
  for (const Case& c : {Case{"no removable drive", false, kMsgConnectSd},
                        Case{"write-protected card", true, kMsgNoSdOrWriteProtected}}) {
    SCOPED_TRACE(c.name);
    prompts.asked.clear();
    SdDiscovery fresh;
    const QString locked = LockedCard("locked");
    const DrivesOverride drives(c.lockedCard ? "F=" + locked : QString());
    fresh.SearchWithWaitBox();
    EXPECT_EQ(fresh.sdDrive, 0);
    EXPECT_FALSE(fresh.RequireCard());
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].text, Msg(c.message));
    EXPECT_TRUE(prompts.asked[1].message.showOk);
    // The locked card got no Setup folder and kept its own entries.
    EXPECT_TRUE(QFileInfo(locked + "/Setup").isFile());
    EXPECT_TRUE(QFileInfo(locked + "/test.bin").isDir());
  }
}

TEST_F(SdDiscoveryTest, ChooserOpensOnFirstDriveAndRefillKeepsCardInUse) {
  const QString e = Card("e"), g = Card("g");
  const DrivesOverride drives("E=" + e + ",G=" + g + ",H=" + LockedCard("h"));
  sd.sdDrive = 'G';

  QStringList opened, refilled;
  int openedIndex = -2, refilledIndex = -2;
  char afterOpen = 0;
  class Chooser : public ScriptedPrompts {
   public:
    std::function<void(const DriveChoiceRequest&)> run;
    std::optional<QString> ChooseDrive(const DriveChoiceRequest& request) override {
      run(request);
      return std::nullopt;  // Cancel
    }
  } chooser;
  chooser.run = [&](const DriveChoiceRequest& request) {
    EXPECT_TRUE(sd.driveChooserOpen);
    std::tie(opened, openedIndex) = request.refill();
    afterOpen = sd.sdDrive;
    sd.sdDrive = 'G';  // the card in use moved while the chooser was open
    std::tie(refilled, refilledIndex) = request.refill();
  };
  {
    const ScopedPrompts useChooser(chooser);
    EXPECT_FALSE(sd.ChooseDrive());
  }
  EXPECT_FALSE(sd.driveChooserOpen);
  EXPECT_EQ(opened, (QStringList{"E:", "G:"}));  // the locked H: is left out
  EXPECT_EQ(openedIndex, 0);
  EXPECT_EQ(afterOpen, 'E');
  EXPECT_EQ(refilled, opened);
  EXPECT_EQ(refilledIndex, 1);
  EXPECT_EQ(sd.sdDrive, 'G');  // Cancel leaves the card in use alone

  // FillDriveList on its own keeps the card in use, or falls back to the first drive.
  EXPECT_EQ(sd.FillDriveList(), (std::pair<QStringList, int>{{"E:", "G:"}, 1}));
  sd.sdDrive = 'H';
  EXPECT_EQ(sd.FillDriveList().second, 0);
  EXPECT_EQ(sd.sdDrive, 'E');
}

TEST_F(SdDiscoveryTest, ChooserOkTakesTheChosenDrive) {
  const DrivesOverride drives("E=" + Card("e") + ",G=" + Card("g"));
  prompts.driveAnswers = {1, std::nullopt};
  EXPECT_TRUE(sd.ChooseDrive());
  EXPECT_EQ(sd.sdDrive, 'G');
  EXPECT_FALSE(sd.ChooseDrive());  // Cancel: the opening still made the first drive the card
  EXPECT_EQ(sd.sdDrive, 'E');
}

TEST_F(SdDiscoveryTest, ListProbeNeverTouchesAnExistingFile) {
  const QString e = Card("e");
  const QString own = home.Write("e/test.bin", "camera data");
  const DrivesOverride drives("E=" + e);
  EXPECT_EQ(sd.FillDriveList().first, QStringList{"E:"});
  EXPECT_EQ(test::TempHome::Read(own), QByteArray("camera data"));
}

TEST_F(SdDiscoveryTest, PulledCardIsReplacedByTheNextOne) {
  const QString e = Card("e"), g = Card("g");
  const QString setting = "E=" + e + ",G=" + g;
  const DrivesOverride drives(setting);
  sd.SearchStep();
  ASSERT_EQ(sd.sdDrive, 'E');

  const DriveTable before = DriveTable::Current();
  ASSERT_TRUE(QDir(e).removeRecursively());
  bool refreshed = false;
  sd.sdWindowOpen = true;
  EXPECT_EQ(sd.OnVolumeChange([&] { refreshed = true; }), 'E');
  EXPECT_EQ(sd.sdDrive, 'G');
  EXPECT_TRUE(refreshed);
  ASSERT_FALSE(prompts.asked.empty());
  EXPECT_EQ(prompts.asked[0].text, Msg(kMsgSearchingSdMemory));
  EXPECT_TRUE(prompts.asked[0].message.autoClose);
  EXPECT_FALSE(prompts.asked[0].message.showOk);

  // With no window open there is nothing to refresh; the search step alone also moves on.
  sd.sdWindowOpen = false;
  refreshed = false;
  sd.sdDrive = 'E';
  sd.SearchStep();
  EXPECT_EQ(sd.sdDrive, 'G');
  EXPECT_EQ(sd.OnVolumeChange([&] { refreshed = true; }), 'G');
  EXPECT_FALSE(refreshed);

  EXPECT_TRUE(SdDiscovery::PathIsOnDrive(e + "/Verizivi/drf0_20100203_040506.mp4", 'E', before));
  EXPECT_TRUE(SdDiscovery::PathIsOnDrive(e + "/Verizivi/drf0_20100203_040506.mp4", 'e', before));
  EXPECT_FALSE(SdDiscovery::PathIsOnDrive("/home/joe/E:/drf0_20100203_040506.mp4", 'E', before));
  EXPECT_FALSE(SdDiscovery::PathIsOnDrive(e + "x/drf0_20100203_040506.mp4", 'E', before));
  EXPECT_FALSE(SdDiscovery::PathIsOnDrive(g + "/drf0_20100203_040506.mp4", 'E', before));
  EXPECT_FALSE(SdDiscovery::PathIsOnDrive(e + "/drf0_20100203_040506.mp4", 0, before));
  EXPECT_FALSE(SdDiscovery::PathIsOnDrive(e + "/drf0_20100203_040506.mp4", 'E', DriveTable::Current()));
}

TEST_F(SdDiscoveryTest, DriveAIsFoundButNeverListed) {
  const DrivesOverride drives("A=" + Card("a"));
  sd.SearchStep();
  EXPECT_EQ(sd.sdDrive, 'A');
  EXPECT_EQ(sd.FillDriveList(), (std::pair<QStringList, int>{{}, -1}));
  EXPECT_EQ(sd.sdDrive, 0);
}

}  // namespace
}  // namespace kv
