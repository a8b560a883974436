#include "common/Messages.h"
#include "platform/Prompts.h"
#include "sdcard/SdDiscovery.h"
#include "common/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"
#include "ui/sdcard/DetailSearch.h"
#include "ui/sdcard/DiskFormat.h"
#include "ui/sdcard/SDDownLoad.h"
#include "ui/sdcard/UserSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using test::DrivesOverride;
using test::WaitFor;

class SdWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguage(kEnglish); }
  void TearDown() override { SetLanguage(language_); }

  QString Card() {
    for (const char* name : {"Verizivi/d/drf0_20100101_120000.mp4", "Verizivi/d/drf1_20100101_120000.mp4",
                             "Verizivi/drf0_20100101_110000.mp4", "Event/drf0_20100101_113000.mp4",
                             "ParkingEvent/drf0_20100101_130000.mp4"})
      home.Write(QStringLiteral("card/") + name, {});
    return home.File("card");
  }
  // A FAT32 image behind the card folder.
  QString Image(qint64 bytes) {
    const QString path = home.File("card.img");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
    f.close();
    EXPECT_EQ(QProcess::execute(DiskTools::FindTool("mkfs.fat"), {"-F", "32", path}), 0);
    return path;
  }
  static QString Msg(int index) { return MessageText(index, QString()); }
  template <typename T>
  static T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  test::TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scoped{prompts};
  SdDiscovery sd;

 private:
  int language_ = GetLanguage();
};

QStringList Column(QTreeWidget* list, int column) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
  return out;
}

TEST_F(SdWindowsTest, PlayListPageListsByCategoryAndOkFillsWithTheCheckedRows) {
  const DrivesOverride drives("E=" + Card());
  sd.sdDrive = 'E';
  QStringList filled;
  int fills = 0;
  CSDDownLoad::Hooks hooks;
  hooks.fillPlayList = [&](const QStringList& paths) {
    filled = paths;
    ++fills;
  };
  CSDDownLoad window(sd, hooks);
  window.Prepare();
  auto* list = Child<QTreeWidget>(&window, "sdList");
  EXPECT_EQ(window.windowTitle(), "Make play list,SD format and check");
  EXPECT_EQ(Column(list, 0), (QStringList{"   001", "   002", "   003", "   004"}));
  EXPECT_EQ(Column(list, 3), (QStringList{"Driving", "Event", "Driving", "Parking Event"}));
  EXPECT_EQ(list->topLevelItem(2)->text(1), "2010-01-01");
  EXPECT_EQ(list->topLevelItem(2)->text(2), "12:00:00");
  EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);
  EXPECT_EQ(Child<QComboBox>(&window, "playDrives")->currentText(), "E:");

  Child<QComboBox>(&window, "categories")->setCurrentIndex(2);
  EXPECT_EQ(Column(list, 4), QStringList{home.File("card") + "/Event/drf0_20100101_113000.mp4"});
  Child<QComboBox>(&window, "categories")->setCurrentIndex(0);

  // Nothing checked: the play list stays as it was.
  window.DeselectAll();
  window.accept();
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kDownloadSd)), home.File("card") + "/");

  // Only the third row checked replaces the play list with that one recording.
  window.Prepare();
  window.Reverse();  // all off
  list->topLevelItem(2)->setCheckState(0, Qt::Checked);
  window.accept();
  EXPECT_EQ(filled, QStringList{home.File("card") + "/Verizivi/d/drf0_20100101_120000.mp4"});

  window.Prepare();
  window.SelectAll();
  window.Reverse();
  window.Reverse();
  window.accept();
  EXPECT_EQ(filled.size(), 4);
}

TEST_F(SdWindowsTest, OkOnAnotherPageClosesWithoutTouchingAnything) {
  const DrivesOverride drives("E=" + Card());
  sd.sdDrive = 'E';
  int fills = 0;
  CSDDownLoad::Hooks hooks;
  hooks.fillPlayList = [&](const QStringList&) { ++fills; };
  CSDDownLoad window(sd, hooks);
  window.Prepare();
  Child<QTabWidget>(&window, "pages")->setCurrentIndex(1);
  window.accept();
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(QFile::exists(home.File("Env_Setup.txt")));
}

TEST_F(SdWindowsTest, NoCardListsNothingAndFormatAsksForOne) {
  const DrivesOverride drives("E=" + home.File("absent"));
  CSDDownLoad window(sd, {});
  window.Prepare();
  EXPECT_EQ(Child<QTreeWidget>(&window, "sdList")->topLevelItemCount(), 0);
  window.StartFormat();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgConnectSd)});
}

TEST_F(SdWindowsTest, AVolumeChangeRefillsAllThreeDriveLists) {
  const QString e = Card();
  QDir().mkpath(home.File("g"));
  auto drives = std::make_unique<DrivesOverride>("E=" + e);
  sd.sdDrive = 'E';
  CSDDownLoad window(sd, {});
  window.Prepare();
  drives.reset();
  drives = std::make_unique<DrivesOverride>("E=" + e + ",G=" + home.File("g"));
  sd.sdDrive = 'G';
  window.RefreshDriveLists();
  for (const char* name : {"playDrives", "formatDrives", "checkDrives"}) {
    auto* list = Child<QComboBox>(&window, name);
    EXPECT_EQ(list->count(), 2) << name;
    EXPECT_EQ(list->currentText(), "G:") << name;
  }
  // The listed recordings stay those of the card the page shows until another one is picked.
  EXPECT_EQ(Child<QTreeWidget>(&window, "sdList")->topLevelItemCount(), 4);
  Child<QComboBox>(&window, "playDrives")->setCurrentIndex(0);
  Child<QComboBox>(&window, "playDrives")->setCurrentIndex(1);
  EXPECT_EQ(Child<QTreeWidget>(&window, "sdList")->topLevelItemCount(), 0);
  EXPECT_EQ(window.DriveLetter(), 'G');
}

TEST_F(SdWindowsTest, FormatIsRefusedOnceARecordingWasOpened) {
  const DrivesOverride drives("E=" + Card());
  CSDDownLoad::Hooks hooks;
  hooks.recordingOpened = [] { return true; };
  CSDDownLoad window(sd, hooks);
  window.Prepare();
  window.StartFormat();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgCantFormatWhilePlaying)});
}

TEST_F(SdWindowsTest, CheckListsTheToolsLinesRefusesToCloseWhileRunningAndRunsAgain) {
  const DrivesOverride drives("E=" + Card() + ":" + Image(200'000'000));
  sd.sdDrive = 'E';
  CSDDownLoad window(sd, {});
  window.Prepare();
  Child<QTabWidget>(&window, "pages")->setCurrentIndex(2);
  EXPECT_TRUE(Child<QCheckBox>(&window, "correctErrors")->isChecked());
  for (int run = 0; run < 2; ++run) {
    window.StartCheck();
    ASSERT_TRUE(window.CheckStarted());
    window.reject();  // refused while it runs
    EXPECT_TRUE(prompts.MessageTexts().contains(Msg(kMsgCheckRunning)));
    ASSERT_TRUE(WaitFor([&] { return !window.CheckStarted(); }, 30000));
    auto* output = Child<QListWidget>(&window, "checkOutput");
    ASSERT_GE(output->count(), 2);
    EXPECT_TRUE(output->item(0)->text().startsWith("Running: ")) << output->item(0)->text().toStdString();
    EXPECT_TRUE(output->findItems("clusters", Qt::MatchContains).size() == 1);
    EXPECT_EQ(window.CheckPercent(), 0);
    prompts.asked.clear();
  }
  window.reject();
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_FALSE(prompts.MessageTexts().contains(Msg(kMsgCheckFailed)));
}

TEST_F(SdWindowsTest, FormatWindowShowsTheCardAndCancelAtTheWarningFormatsNothing) {
  const QString image = Image(300'000'000);
  const DrivesOverride drives("E=" + Card() + ":" + image);
  const QByteArray before = test::TempHome::Read(image).left(1 << 20);
  CDiskFormat format('E');
  EXPECT_EQ(format.windowTitle(), "SD format(E:)");
  EXPECT_EQ(Child<QLineEdit>(&format, "fileSystem")->text(), "FAT32");
  EXPECT_EQ(Child<QLineEdit>(&format, "capacity")->text(), "0.29 GB");
  EXPECT_EQ(Child<QLineEdit>(&format, "afterUnit")->text(), "4 KB");
  EXPECT_EQ(Child<QLineEdit>(&format, "sdName")->text(), "Kestrivane");

  prompts.messageAnswers = {0};  // Cancel at the warning
  format.Format();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgFormatWarning)});
  EXPECT_FALSE(format.Formatting());
  QCoreApplication::processEvents();
  EXPECT_EQ(test::TempHome::Read(image).left(1 << 20), before);

  prompts.asked.clear();
  prompts.messageAnswers = {1, 1};
  Child<QLineEdit>(&format, "sdName")->setText("DASHCAM");
  format.Format();
  EXPECT_TRUE(format.Formatting());
  EXPECT_FALSE(Child<QPushButton>(&format, "close")->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !format.Formatting(); }, 30000));
  EXPECT_EQ(prompts.MessageTexts(), (QStringList{Msg(kMsgFormatWarning), Msg(kMsgFormatDone)}));
  EXPECT_EQ(Child<QLineEdit>(&format, "sdName")->text(), "DASHCAM");
  EXPECT_TRUE(Child<QPushButton>(&format, "close")->isEnabled());
}

TEST_F(SdWindowsTest, DeviceSettingsSaveAndSaveTime) {
  const DrivesOverride drives("E=" + Card());
  CUserSetup setup('E', [] { return char(0); });
  EXPECT_EQ(setup.SetupFolder(), home.File("card") + "/Setup");
  EXPECT_EQ(Child<QComboBox>(&setup, "fps")->currentText(), "30 fps");
  EXPECT_TRUE(Child<QRadioButton>(&setup, "buzzerOn")->isChecked());
  Child<QRadioButton>(&setup, "buzzerOff")->setChecked(true);
  Child<QComboBox>(&setup, "timeZone")->setCurrentIndex(22);
  Child<QLineEdit>(&setup, "driver")->setText(QStringLiteral("홍길동"));
  setup.now = [] { return QDateTime(QDate(2010, 3, 7), QTime(9, 5, 0)); };
  setup.SaveTime();
  EXPECT_EQ(test::TempHome::Read(home.File("card/Setup/date.txt")), "2010 3 7 9 5 0");
  setup.Save();
  EXPECT_EQ(prompts.MessageTexts(), (QStringList{Msg(kMsgUserInfoSaved), Msg(kMsgUserInfoSaved)}));
  EXPECT_EQ(setup.result(), QDialog::Accepted);
  const QByteArray ini = test::TempHome::Read(home.File("card/Setup/setup.ini"));
  EXPECT_TRUE(ini.contains("\r\nBUZZER_OFF=1\r\n"));
  EXPECT_TRUE(ini.contains("\r\nTIME_ZONE=-5.75\r\n"));
  EXPECT_TRUE(ini.contains("DRIVER=\xC8\xAB\xB1\xE6\xB5\xBF\r\n"));
  EXPECT_EQ(CUserSetup::ClockText(QDateTime(QDate(2010, 3, 7), QTime(9, 5, 0))), "2010-3-7, 9:5:0, Sunday");
}

TEST_F(SdWindowsTest, DeviceSettingsWithoutACardStayOpen) {
  const DrivesOverride drives("E=" + Card());
  CUserSetup setup(0, [] { return 'E'; });
  EXPECT_EQ(setup.SetupFolder(), "");
  Child<QLineEdit>(&setup, "carNo")->setText("12A");
  setup.Save();
  setup.SaveTime();
  EXPECT_EQ(prompts.MessageTexts(), (QStringList{Msg(kMsgConnectSd), Msg(kMsgConnectSd)}));
  // Open picks the card and keeps what was typed.
  setup.OpenDrive();
  EXPECT_EQ(setup.SetupFolder(), home.File("card") + "/Setup");
  EXPECT_EQ(Child<QLineEdit>(&setup, "carNo")->text(), "12A");
}

TEST_F(SdWindowsTest, DetailSearchPlaysTheRangeAndRemembersIt) {
  const DrivesOverride drives("E=" + Card());
  int cleared = 0;
  QStringList played;
  CDetailSearch::Hooks hooks;
  hooks.clearPlayList = [&] { ++cleared; };
  hooks.play = [&](const QStringList& paths) { played = paths; };
  {
    CDetailSearch search('E', hooks);
    EXPECT_EQ(search.Folder(), home.File("card"));
    Child<QCheckBox>(&search, "useStart")->setChecked(true);
    Child<QCheckBox>(&search, "useEnd")->setChecked(true);
    Child<QDateEdit>(&search, "startDate")->setDate(QDate(2010, 1, 1));
    Child<QTimeEdit>(&search, "startTime")->setTime(QTime(11, 30, 0));
    Child<QDateEdit>(&search, "endDate")->setDate(QDate(2010, 1, 1));
    Child<QTimeEdit>(&search, "endTime")->setTime(QTime(12, 0, 0));
    search.Search();
    EXPECT_EQ(search.result(), QDialog::Accepted);
  }
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(played, (QStringList{home.File("card") + "/Event/drf0_20100101_113000.mp4",
                                 home.File("card") + "/Verizivi/d/drf0_20100101_120000.mp4"}));
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kSearchStartTime)), "113000");
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kSearchEndDate)), "20100101");

  // The next opening shows the stored range; nothing in it: message 24, and the window stays.
  played.clear();
  CDetailSearch again('E', hooks);
  EXPECT_EQ(Child<QTimeEdit>(&again, "startTime")->time(), QTime(11, 30, 0));
  Child<QCheckBox>(&again, "useEnd")->setChecked(false);
  Child<QTimeEdit>(&again, "startTime")->setTime(QTime(14, 0, 0));
  again.Search();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgNoSearchedFile)});
  EXPECT_TRUE(played.isEmpty());
  EXPECT_EQ(ReadViewerSettingInt(QLatin1String(setting::kSearchEndCheck)), 0);
}

TEST_F(SdWindowsTest, DetailSearchInAnEmptyFolderLeavesThePlayList) {
  QDir().mkpath(home.File("empty"));
  WriteViewerSetting(QLatin1String(setting::kSearchPath), home.File("empty"));
  int cleared = 0;
  CDetailSearch::Hooks hooks;
  hooks.clearPlayList = [&] { ++cleared; };
  CDetailSearch search(0, hooks);
  search.Search();
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgNoSearchedFile)});
}

}  // namespace
}  // namespace kv
