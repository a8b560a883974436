/*
 * Exercises the SD card dialogs (the play list, format and check window, the format window, device
 * setup and detail search) against fake drive tables and disk images. Each test maps drive letters
 * to folders, with a disk image after a colon where one is needed, through DrivesOverride. It
 * builds a window whose hook lambdas record what it would do to the player, then reads results
 * from child widgets found by object name, from the scripted prompts' message log, and from viewer
 * settings or files under the temporary home. Format and check tests make real FAT32 or exFAT
 * images with the system mkfs tools and wait for the background run to end before asserting.
 */
#include "common/Messages.h"
#include "platform/Prompts.h"
#include "sdcard/DeviceSetup.h"
#include "sdcard/FormatRules.h"
#include "sdcard/SdDiscovery.h"
#include "settings/TextTable.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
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
  // English makes captions and messages compare as literal text; TearDown puts back the language
  // captured when the fixture was built.
  void SetUp() override { SetLanguage(kEnglish); }
  void TearDown() override { SetLanguage(language_); }

  // Writes five empty recordings under home/card: two in Verizivi/d, one directly in Verizivi, one
  // in Event and one in ParkingEvent. The play list tests expect four rows from these five files.
  QString Card() {
    for (const char* name : {"Verizivi/d/drf0_20100101_120000.mp4", "Verizivi/d/drf1_20100101_120000.mp4",
                             "Verizivi/drf0_20100101_110000.mp4", "Event/drf0_20100101_113000.mp4",
                             "ParkingEvent/drf0_20100101_130000.mp4"})
      home.Write(QStringLiteral("card/") + name, {});
    return home.File("card");
  }
  // A FAT32 image behind the card folder, or one made by another tool.
  QString Image(qint64 bytes, const QString& tool = "mkfs.fat", QStringList args = {"-F", "32"}) {
    // Removing the old file first means each call starts from a fresh file of exactly `bytes`,
    // even when an earlier test left a formatted image at the same path.
    const QString path = home.File("card.img");
    QFile::remove(path);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
    f.close();
    // args is taken by value, so appending the path never alters the default; with the defaults
    // this runs `mkfs.fat -F 32 <path>`, and any nonzero exit is a test failure.
    EXPECT_EQ(QProcess::execute(DiskTools::FindTool(tool), args << path), 0);
    return path;
  }
  // Overwrites bytes at an offset to damage an image. An ASSERT failure here only returns from
  // this helper, so the calling test goes on running.
  static void Poke(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size());
  }
  // Message text for an index with an empty argument, to compare with what the prompts recorded.
  static QString Msg(int index) { return MessageText(index, QString()); }
  template <typename T>
  static T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  test::TempHome home;
  // Records every message shown and answers from scripted queues (messageAnswers, folderAnswers).
  // An empty folder queue acts as a cancelled dialog.
  ScriptedPrompts prompts;
  // Declared after prompts, so it is built after it and destroyed before it; the installed prompts
  // never outlive the object they point at.
  ScopedPrompts scoped{prompts};
  SdDiscovery sd;

 private:
  // Read when the fixture is constructed, before SetUp switches to English, so this holds the
  // caller's language.
  int language_ = GetLanguage();
};

// Texts of one column for each top-level row, in list order; column 4 holds the full file path.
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
  // Rows are numbered with right-aligned, space-padded numbers, and column 3 names the category
  // derived from the folder.
  EXPECT_EQ(Column(list, 0), (QStringList{"   001", "   002", "   003", "   004"}));
  EXPECT_EQ(Column(list, 3), (QStringList{"Driving", "Event", "Driving", "Parking Event"}));
  EXPECT_EQ(list->topLevelItem(2)->text(1), "2010-01-01");
  EXPECT_EQ(list->topLevelItem(2)->text(2), "12:00:00");
  EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);
  EXPECT_EQ(Child<QComboBox>(&window, "playDrives")->currentText(), "E:");

  // Category index 2 keeps only Event recordings; going back to index 0 restores all rows before
  // the OK checks.
  Child<QComboBox>(&window, "categories")->setCurrentIndex(2);
  EXPECT_EQ(Column(list, 4), QStringList{home.File("card") + "/Event/drf0_20100101_113000.mp4"});
  Child<QComboBox>(&window, "categories")->setCurrentIndex(0);

  // Nothing checked: the play list stays as it was.
  window.DeselectAll();
  // With no row checked, OK does not call fillPlayList, but it still stores the card root, with a
  // trailing slash, as the download folder.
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
  // Two Reverses cancel out, so OK sends all four checked paths.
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
  // Page index 1 is not the play list page, so OK closes with Accepted but neither fills the list
  // nor writes the settings file.
  Child<QTabWidget>(&window, "pages")->setCurrentIndex(1);
  window.accept();
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(QFile::exists(home.File("Env_Setup.txt")));
}

TEST_F(SdWindowsTest, NoCardListsNothingAndFormatAsksForOne) {
  // The drive letter points at a folder that does not exist, so the list is empty and Format asks
  // for a card instead of going on.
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
  // The old override is destroyed before the new one is built, so the two tables never overlap.
  drives.reset();
  drives = std::make_unique<DrivesOverride>("E=" + e + ",G=" + home.File("g"));
  sd.sdDrive = 'G';
  // With G added and chosen in sd, each of the three drive boxes must list both drives and show G.
  // The empty g folder gives no rows until the play box is switched back to E, which reloads E's
  // four rows.
  window.RefreshDriveLists();
  for (const char* name : {"playDrives", "formatDrives", "checkDrives"}) {
    auto* list = Child<QComboBox>(&window, name);
    EXPECT_EQ(list->count(), 2) << name;
    EXPECT_EQ(list->currentText(), "G:") << name;
  }
  // The rows are those of the card the box shows.
  EXPECT_EQ(Child<QTreeWidget>(&window, "sdList")->topLevelItemCount(), 0);
  EXPECT_EQ(window.DriveLetter(), 'G');
  Child<QComboBox>(&window, "playDrives")->setCurrentIndex(0);
  EXPECT_EQ(Child<QTreeWidget>(&window, "sdList")->topLevelItemCount(), 4);
  EXPECT_EQ(window.DriveLetter(), 'E');
}

TEST_F(SdWindowsTest, DriveBoxRowsAndSavedDriveAgreeWhileCardsComeAndGo) {
  const QString e = Card();
  home.Write("f/Verizivi/drf0_20110101_120000.mp4", {});
  const QString f = home.File("f");
  auto drives = std::make_unique<DrivesOverride>("E=" + e + ",F=" + f);
  sd.sdDrive = 'E';
  sd.sdWindowOpen = true;
  QStringList filled;
  CSDDownLoad::Hooks hooks;
  hooks.fillPlayList = [&](const QStringList& paths) { filled = paths; };
  CSDDownLoad window(sd, hooks);
  window.Prepare();
  // After each step, the play box, DriveLetter, RootText and every row's path must all name the
  // same drive: 4 rows for E and 1 for F.
  auto agree = [&](const char* step) {
    SCOPED_TRACE(step);
    const QString box = Child<QComboBox>(&window, "playDrives")->currentText();
    ASSERT_EQ(box, QStringLiteral("%1:").arg(QLatin1Char(window.DriveLetter())));
    const QString root = (window.DriveLetter() == 'E' ? e : f) + "/";
    EXPECT_EQ(window.RootText(), root);
    const QStringList rows = Column(Child<QTreeWidget>(&window, "sdList"), 4);
    EXPECT_EQ(rows.size(), window.DriveLetter() == 'E' ? 4 : 1);
    for (const QString& row : rows) EXPECT_TRUE(row.startsWith(root)) << row.toStdString();
  };
  agree("opened");
  const std::pair<const char*, QString> steps[] = {
      {"E pulled", "F=" + f},
      {"E back", "E=" + e + ",F=" + f},
      {"F pulled", "E=" + e},
      {"F back", "E=" + e + ",F=" + f},
  };
  // Each step replaces the drive table, then delivers the change through OnVolumeChange with a
  // callback that refreshes the window, as a real insertion or removal would.
  for (const auto& [step, table] : steps) {
    drives.reset();
    drives = std::make_unique<DrivesOverride>(table);
    sd.OnVolumeChange([&] { window.RefreshDriveLists(); });
    agree(step);
  }
  window.accept();
  // The saved download folder is the window's current root, and every path sent to the play list
  // lies under it.
  const QString saved = ReadViewerSetting(QLatin1String(setting::kDownloadSd));
  EXPECT_EQ(saved, window.RootText());
  ASSERT_FALSE(filled.isEmpty());
  for (const QString& path : filled) EXPECT_TRUE(path.startsWith(saved)) << path.toStdString();
}

TEST_F(SdWindowsTest, SpaceTurnsTheSelectedRowsChecksAndTheListOpensAtItsLeftEdge) {
  const DrivesOverride drives("E=" + Card());
  sd.sdDrive = 'E';
  CSDDownLoad window(sd, {});
  window.Prepare();
  window.show();
  auto* list = Child<QTreeWidget>(&window, "sdList");
  // Renders the check column as one character per row, x for checked and - for not, so a whole
  // state compares in one string.
  auto checks = [&] {
    QString out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      out += list->topLevelItem(i)->checkState(0) == Qt::Checked ? u'x' : u'-';
    return out;
  };
  // A click on a row's FILE NAME, a shift-click on the next row's.
  auto fileNameCell = [&](int row) {
    // A point 40 pixels into the file name cell of a row, so the clicks land on column 4 and not
    // on the check boxes.
    return list->visualRect(list->model()->index(row, 4)).topLeft() + QPoint(40, 4);
  };
  QScrollBar* sideways = list->horizontalScrollBar();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, fileNameCell(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, fileNameCell(2));
  EXPECT_EQ(list->selectedItems().size(), 2);
  // The check boxes stay in sight.
  EXPECT_EQ(sideways->value(), 0);
  EXPECT_EQ(list->currentColumn(), 0);
  list->setFocus();
  // Space toggles every selected row, taking its new state from the current row. Rows start all
  // checked, so the first press gives x--x and the second xxxx. After row 1 is unchecked by hand,
  // row 2 is still checked, so the third press clears both and gives x--x.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(checks(), "x--x");
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(checks(), "xxxx");
  list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  QTest::keyClick(list, Qt::Key_Space);  // the current row, the shift-clicked one, leads
  EXPECT_EQ(checks(), "x--x");

  // The list must be wider than its view, otherwise the return to 0 below would pass without
  // proving anything.
  ASSERT_GT(sideways->maximum(), 0);
  sideways->setValue(sideways->maximum());
  window.hide();
  window.Prepare();
  window.show();
  EXPECT_EQ(sideways->value(), 0);
}

TEST_F(SdWindowsTest, FormatIsRefusedOnceARecordingWasOpened) {
  const DrivesOverride drives("E=" + Card());
  CSDDownLoad::Hooks hooks;
  // recordingOpened reporting true is enough for Format to refuse, with only the playing message.
  hooks.recordingOpened = [] { return true; };
  CSDDownLoad window(sd, hooks);
  window.Prepare();
  window.StartFormat();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgCantFormatWhilePlaying)});
}

TEST_F(SdWindowsTest, CheckListsTheToolsLinesRefusesToCloseWhileRunningAndRunsAgain) {
  // The drive entry names the card folder and, after the colon, a 200,000,000-byte FAT32 image
  // that the check runs on.
  const DrivesOverride drives("E=" + Card() + ":" + Image(200'000'000));
  sd.sdDrive = 'E';
  CSDDownLoad window(sd, {});
  window.Prepare();
  Child<QTabWidget>(&window, "pages")->setCurrentIndex(2);
  // Page 2 is the check page, and error correction starts checked.
  EXPECT_TRUE(Child<QCheckBox>(&window, "correctErrors")->isChecked());
  for (int run = 0; run < 2; ++run) {
    window.StartCheck();
    ASSERT_TRUE(window.CheckStarted());
    // Closing is refused while the check runs, with kMsgCheckRunning shown.
    window.reject();  // refused while it runs
    EXPECT_TRUE(prompts.MessageTexts().contains(Msg(kMsgCheckRunning)));
    ASSERT_TRUE(WaitFor([&] { return !window.CheckStarted(); }, 30000));
    auto* output = Child<QListWidget>(&window, "checkOutput");
    // Once the tool ends, the output begins with the command line and holds exactly one line
    // mentioning clusters, and the percent is back at 0.
    ASSERT_GE(output->count(), 2);
    EXPECT_TRUE(output->item(0)->text().startsWith("Running: ")) << output->item(0)->text().toStdString();
    EXPECT_TRUE(output->findItems("clusters", Qt::MatchContains).size() == 1);
    EXPECT_EQ(window.CheckPercent(), 0);
    // Clearing the log lets the second run's assertions see only their own messages.
    prompts.asked.clear();
  }
  window.reject();
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_FALSE(prompts.MessageTexts().contains(Msg(kMsgCheckFailed)));
}

TEST_F(SdWindowsTest, CheckIsJudgedByTheToolsExitStatusAndRunsAsBusy) {
  // exFAT cases are skipped when mkfs.exfat cannot be found; the FAT32 cases always run.
  const bool exfat = !DiskTools::FindTool("mkfs.exfat").isEmpty();
  struct Case {
    const char* name;
    bool exfat;
    bool repair;
    int expected;  // the message shown, -1 for none
  };
  // exFAT's check asks "Fix (y/N)?" for what it repairs: a question is no serious problem.
  const Case cases[] = {
      {"exFAT repaired", true, true, -1},
      {"exFAT left", true, false, kMsgCheckImpossible},
      {"FAT32 repaired", false, true, -1},
      {"FAT32 left", false, false, kMsgCheckImpossible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exfat && !exfat) continue;
    const QString image = c.exfat ? Image(64 << 20, "mkfs.exfat", {}) : Image(200'000'000);
    if (c.exfat)
      Poke(image, 11 * 512, QByteArray(4, '\0'));  // a wrong boot region checksum
    else
      Poke(image, 0x41, QByteArray(1, '\1'));  // the FAT32 dirty bit
    const DrivesOverride drives("E=" + Card() + ":" + image);
    sd.sdDrive = 'E';
    prompts.asked.clear();
    CSDDownLoad window(sd, {});
    window.Prepare();
    Child<QCheckBox>(&window, "correctErrors")->setChecked(c.repair);
    auto* bar = Child<QProgressBar>(&window, "checkProgress");
    // Stays -1 unless a "Running:" line for fsck arrives; it then records the progress bar's
    // maximum at that moment.
    int busyWhileRunning = -1;
    auto* tools = window.findChild<DiskTools*>();
    ASSERT_NE(tools, nullptr);
    QObject::connect(tools, &DiskTools::TextLine, &window, [&](const QString& line) {
      if (line.startsWith("Running: ") && line.contains("fsck")) busyWhileRunning = bar->maximum();
    });
    window.StartCheck();
    ASSERT_TRUE(WaitFor([&] { return !window.CheckStarted(); }, 30000));
    EXPECT_EQ(busyWhileRunning, 0);  // no percent while fsck works: a busy bar
    EXPECT_EQ(bar->maximum(), 100);
    // A repaired card shows no message and a card left with errors shows kMsgCheckImpossible. The
    // last output line states which outcome it was.
    EXPECT_EQ(prompts.MessageTexts(), c.expected < 0 ? QStringList() : QStringList{Msg(c.expected)});
    auto* output = Child<QListWidget>(&window, "checkOutput");
    EXPECT_EQ(output->item(output->count() - 1)->text(),
              CheckOutcomeText(c.repair ? CheckOutcome::Corrected : CheckOutcome::ErrorsLeft));
    // A separate read-only fsck decides whether the image was really repaired: it must exit 0 only
    // in the cases where repair was chosen.
    EXPECT_EQ(QProcess::execute(DiskTools::FindTool(c.exfat ? "fsck.exfat" : "fsck.fat"), {"-n", image}) == 0,
              c.repair);
  }
}

TEST_F(SdWindowsTest, APlainFolderIsNoCardDeviceBeforeAnyWarning) {
  // A plain folder with no image after the colon counts as no card device.
  const DrivesOverride drives("E=" + Card());
  sd.sdDrive = 'E';
  CSDDownLoad window(sd, {});
  window.Prepare();
  // Format, check and the format window's own Format each give the same not-a-card message, three
  // in all, and no check starts.
  window.StartFormat();
  window.StartCheck();
  EXPECT_FALSE(window.CheckStarted());
  CDiskFormat format('E');
  // Nothing of the computer's own disk is shown as the card's.
  EXPECT_EQ(Child<QLineEdit>(&format, "capacity")->text(), "0.00 GB");
  EXPECT_EQ(Child<QLineEdit>(&format, "fileSystem")->text(), "");
  format.Format();
  EXPECT_EQ(prompts.MessageTexts(), QStringList(3, NotACardDeviceText('E')));
  EXPECT_TRUE(NotACardDeviceText('E').startsWith("E: is not a card device."));
}

TEST_F(SdWindowsTest, NoFormatWhileTheCardIsChecked) {
  const QString image = Image(200'000'000);
  const DrivesOverride drives("E=" + Card() + ":" + image);
  sd.sdDrive = 'E';
  CSDDownLoad window(sd, {});
  window.Prepare();
  CDiskFormat format('E');
  window.StartCheck();
  ASSERT_TRUE(window.CheckStarted());
  const QByteArray before = test::TempHome::Read(image).left(1 << 20);
  // Both answers would confirm, so the single recorded message shows the refusal came before the
  // format warning and not from a cancel.
  prompts.messageAnswers = {1, 1};
  format.Format();
  EXPECT_FALSE(format.Formatting());
  // Refused before the warning, in the words of the check page.
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgCheckRunning)});
  ASSERT_TRUE(WaitFor([&] { return !window.CheckStarted(); }, 30000));
  QCoreApplication::processEvents();
  // After the check ends and pending events run, the first MiB of the image is unchanged and no
  // further message has appeared.
  EXPECT_EQ(test::TempHome::Read(image).left(1 << 20), before);
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgCheckRunning)});
}

TEST_F(SdWindowsTest, ASmallFat32StaysFat32WithClustersValidForIt) {
  // 200 << 20 is 209,715,200 bytes; a FAT32 volume this size must keep a 2 KB cluster size before
  // and after each of two formats.
  const QString image = Image(200 << 20);
  const DrivesOverride drives("E=" + Card() + ":" + image);
  CDiskFormat format('E');
  EXPECT_EQ(Child<QLineEdit>(&format, "afterUnit")->text(), "2 KB");
  for (int run = 0; run < 2; ++run) {
    prompts.messageAnswers = {1, 1};
    format.Format();
    ASSERT_TRUE(WaitFor([&] { return !format.Formatting(); }, 30000));
    EXPECT_EQ(prompts.MessageTexts().last(), Msg(kMsgFormatDone));
    EXPECT_EQ(Child<QLineEdit>(&format, "fileSystem")->text(), "FAT32") << run;
    EXPECT_EQ(Child<QLineEdit>(&format, "currentUnit")->text(), "2 KB") << run;
    EXPECT_EQ(Child<QLineEdit>(&format, "afterUnit")->text(), "2 KB") << run;
  }
  QProcess fsck;
  fsck.start(DiskTools::FindTool("fsck.fat"), {"-n", image});
  ASSERT_TRUE(fsck.waitForFinished(30000));
  const QString said = QString::fromUtf8(fsck.readAll());
  EXPECT_EQ(fsck.exitCode(), 0) << said.toStdString();
  // A read-only fsck must accept the result, and its output must not contain the word "minimum".
  EXPECT_FALSE(said.contains("minimum")) << said.toStdString();
}

TEST_F(SdWindowsTest, AnSdNameTheToolCannotTakeIsRefusedBeforeTheWarning) {
  const QString image = Image(100 << 20);
  const DrivesOverride drives("E=" + Card() + ":" + image);
  const QByteArray before = test::TempHome::Read(image).left(1 << 20);
  CDiskFormat format('E');
  // A name containing '*' is refused with a single message before any warning, and the first MiB
  // of the image is unchanged.
  Child<QLineEdit>(&format, "sdName")->setText("A*B");
  format.Format();
  ASSERT_EQ(prompts.MessageTexts().size(), 1);
  EXPECT_TRUE(prompts.MessageTexts().first().startsWith("This SD name cannot be written on the card."));
  EXPECT_FALSE(format.Formatting());
  EXPECT_EQ(test::TempHome::Read(image).left(1 << 20), before);

  // exFAT takes a Korean name.
  if (DiskTools::FindTool("mkfs.exfat").isEmpty()) return;
  // The exFAT image replaces the file at card.img, the same path the drive table already names, so
  // the new window formats the exFAT volume.
  const QString exfat = Image(64 << 20, "mkfs.exfat", {});
  CDiskFormat again('E');
  prompts.asked.clear();
  prompts.messageAnswers = {1, 1};
  Child<QLineEdit>(&again, "sdName")->setText(QStringLiteral("블랙박스"));
  again.Format();
  ASSERT_TRUE(WaitFor([&] { return !again.Formatting(); }, 30000));
  // The name is accepted, so the usual warning and done messages appear and the field keeps the
  // name afterwards.
  EXPECT_EQ(prompts.MessageTexts(), (QStringList{Msg(kMsgFormatWarning), Msg(kMsgFormatDone)}));
  EXPECT_EQ(Child<QLineEdit>(&again, "sdName")->text(), QStringLiteral("블랙박스"));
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

  // Answer 0 at the warning cancels: only the warning is recorded and no format starts.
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
  // Format runs in the background, so Formatting is already true and Close is disabled when Format
  // returns; Close is enabled again once it ends.
  EXPECT_TRUE(format.Formatting());
  EXPECT_FALSE(Child<QPushButton>(&format, "close")->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !format.Formatting(); }, 30000));
  EXPECT_EQ(prompts.MessageTexts(), (QStringList{Msg(kMsgFormatWarning), Msg(kMsgFormatDone)}));
  EXPECT_EQ(Child<QLineEdit>(&format, "sdName")->text(), "DASHCAM");
  EXPECT_TRUE(Child<QPushButton>(&format, "close")->isEnabled());
}

TEST_F(SdWindowsTest, DeviceSettingsSaveAndSaveTime) {
  const DrivesOverride drives("E=" + Card());
  // Drive E is given directly, so the drive picker in the second argument is not needed here.
  CUserSetup setup('E', [] { return char(0); });
  EXPECT_EQ(setup.SetupFolder(), home.File("card") + "/Setup");
  EXPECT_EQ(Child<QComboBox>(&setup, "fps")->currentText(), "30 fps");
  EXPECT_TRUE(Child<QRadioButton>(&setup, "buzzerOn")->isChecked());
  Child<QRadioButton>(&setup, "buzzerOff")->setChecked(true);
  Child<QComboBox>(&setup, "timeZone")->setCurrentIndex(22);
  Child<QLineEdit>(&setup, "driver")->setText(QStringLiteral("홍길동"));
  setup.now = [] { return QDateTime(QDate(2010, 3, 7), QTime(9, 5, 0)); };
  setup.SaveTime();
  // SaveTime writes the fixed clock as space-separated unpadded numbers: year, month, day, hour,
  // minute, second.
  EXPECT_EQ(test::TempHome::Read(home.File("card/Setup/date.txt")), "2010 3 7 9 5 0");
  setup.Save();
  // SaveTime and Save each confirm with kMsgUserInfoSaved, and Save closes the dialog as Accepted.
  EXPECT_EQ(prompts.MessageTexts(), (QStringList{Msg(kMsgUserInfoSaved), Msg(kMsgUserInfoSaved)}));
  EXPECT_EQ(setup.result(), QDialog::Accepted);
  const QByteArray ini = test::TempHome::Read(home.File("card/Setup/setup.ini"));
  // Keys are written with CRLF line ends. Time zone index 22 is stored as -5.75, and the driver
  // name is checked as the exact six bytes shown.
  EXPECT_TRUE(ini.contains("\r\nBUZZER_OFF=1\r\n"));
  EXPECT_TRUE(ini.contains("\r\nTIME_ZONE=-5.75\r\n"));
  EXPECT_TRUE(ini.contains("DRIVER=\xC8\xAB\xB1\xE6\xB5\xBF\r\n"));
  // ClockText uses unpadded fields and appends the weekday name.
  EXPECT_EQ(CUserSetup::ClockText(QDateTime(QDate(2010, 3, 7), QTime(9, 5, 0))), "2010-3-7, 9:5:0, Sunday");
}

TEST_F(SdWindowsTest, DeviceSettingsRefuseLettersTheCameraCannotHold) {
  const DrivesOverride drives("E=" + Card());
  CUserSetup setup('E', [] { return char(0); });
  Child<QLineEdit>(&setup, "carNo")->setText(QStringLiteral("Müller 1"));
  setup.Save();
  // The message names the first character that cannot be stored, here ü. The dialog stays open and
  // no setup.ini is written.
  EXPECT_EQ(prompts.MessageTexts(), QStringList{AnsiCannotHoldText(QStringLiteral("ü"))});
  EXPECT_NE(setup.result(), QDialog::Accepted);
  EXPECT_FALSE(QFile::exists(home.File("card/Setup/setup.ini")));
  // A Korean plate is accepted and written as the exact bytes shown.
  Child<QLineEdit>(&setup, "carNo")->setText(QStringLiteral("12가 3456"));
  setup.Save();
  EXPECT_EQ(prompts.MessageTexts().last(), Msg(kMsgUserInfoSaved));
  EXPECT_TRUE(test::TempHome::Read(home.File("card/Setup/setup.ini")).contains("CAR_NO=12\xB0\xA1 3456\r\n"));
}

TEST_F(SdWindowsTest, DeviceSettingsWithoutACardStayOpen) {
  const DrivesOverride drives("E=" + Card());
  // With drive 0 there is no setup folder, so Save and SaveTime each ask for a card. OpenDrive
  // takes the letter from the picker.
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
  // The range 11:30 to 12:00 keeps the Event recording at 11:30 and drf0 at 12:00, which shows the
  // end is inclusive. The 11:00 and 13:00 recordings and drf1 are left out, and the play order is
  // by time.
  EXPECT_EQ(played, (QStringList{home.File("card") + "/Event/drf0_20100101_113000.mp4",
                                 home.File("card") + "/Verizivi/d/drf0_20100101_120000.mp4"}));
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kSearchStartTime)), "113000");
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kSearchEndDate)), "20100101");

  // The next opening shows the stored range; nothing in it: message 24, and the window stays.
  played.clear();
  CDetailSearch again('E', hooks);
  EXPECT_EQ(Child<QTimeEdit>(&again, "startTime")->time(), QTime(11, 30, 0));
  Child<QCheckBox>(&again, "useEnd")->setChecked(false);
  // With no end and a start at 14:00, no recording qualifies, since the latest starts at 13:00.
  Child<QTimeEdit>(&again, "startTime")->setTime(QTime(14, 0, 0));
  again.Search();
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgNoSearchedFile)});
  EXPECT_TRUE(played.isEmpty());
  EXPECT_EQ(ReadViewerSettingInt(QLatin1String(setting::kSearchEndCheck)), 0);
}

TEST_F(SdWindowsTest, CancellingTheDetailSearchsFolderChooserChangesNothing) {
  const DrivesOverride drives("E=" + Card());
  CDetailSearch search('E', {});
  // The folder queue is empty, so the chooser counts as cancelled: the folder and the stored
  // search path stay as they were.
  search.ChooseFolder();  // cancelled: no answer
  EXPECT_EQ(search.Folder(), home.File("card"));
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kSearchPath)), "");
  prompts.folderAnswers = {home.File("card/Event")};
  search.ChooseFolder();
  EXPECT_EQ(search.Folder(), home.File("card/Event"));
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kSearchPath)), home.File("card/Event"));
}

TEST_F(SdWindowsTest, DetailSearchInAnEmptyFolderLeavesThePlayList) {
  QDir().mkpath(home.File("empty"));
  // With drive 0, the search folder comes from the stored search path.
  WriteViewerSetting(QLatin1String(setting::kSearchPath), home.File("empty"));
  int cleared = 0;
  CDetailSearch::Hooks hooks;
  hooks.clearPlayList = [&] { ++cleared; };
  CDetailSearch search(0, hooks);
  search.Search();
  // Finding nothing must not clear the play list.
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(prompts.MessageTexts(), QStringList{Msg(kMsgNoSearchedFile)});
}

}  // namespace
}  // namespace kv
