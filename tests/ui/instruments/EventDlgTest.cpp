/*
 * Tests the event report window by writing camera event files into a temporary home and pointing
 * the window at a folder, either through a drive override or through the stored event-path
 * setting. The window reads asynchronously, so the tests pump the event loop until it is done.
 * They then compare the list rows, the per-axis counters, the saved report and the prompts raised.
 * Helpers find child widgets by object name ("events", "countX", "save", "search", "progress"), so
 * renaming those objects breaks these tests. ScriptedPrompts records questions and messages and
 * answers them from scripted lists, and the fixture fixes the language for texts compared
 * literally.
 */
#include "ui/instruments/EventDlg.h"

#include "common/Messages.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "common/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kv {
namespace {

using test::DrivesOverride;

// One event section's values, kept as text so that each is written into the file exactly as given,
// for example "0" or "-0.812".
struct Event {
  const char* date;
  const char* time;
  const char* x;
  const char* y;
  const char* z;
};

// An event file as the camera writes it, sections Event1, Event2, ...
QByteArray EventFileText(const std::vector<Event>& events) {
  QByteArray text;
  // Sections are numbered from 1, and only the first one gets a File= line, as a recording's own
  // event file has.
  int k = 0;
  for (const Event& e : events) {
    text += "[Event" + QByteArray::number(++k) + "]\r\n";
    if (k == 1) text += "File=drf0_20240101_100000.mp4\r\n";
    text += QByteArray("Date=") + e.date + "\r\nTime=" + e.time + "\r\nG_Sensor_X=" + e.x + "\r\nG_Sensor_Y=" + e.y +
            "\r\nG_Sensor_Z=" + e.z + "\r\n";
  }
  return text;
}


// Reads every column of an item, so it serves both the list rows and the header item.
QStringList RowTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int c = 0; c < item->columnCount(); ++c) texts << item->text(c);
  return texts;
}

std::vector<QStringList> ListRows(const CEventDlg& dlg) {
  const auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("events"));
  std::vector<QStringList> rows;
  // Without the list no rows are returned, so a comparison fails instead of dereferencing null.
  if (!list) return rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(RowTexts(list->topLevelItem(i)));
  return rows;
}

QStringList Counters(const CEventDlg& dlg) {
  QStringList texts;
  for (const char* name : {"countX", "countY", "countZ"}) {
    const auto* label = dlg.findChild<QLabel*>(QString::fromLatin1(name));
    // A label that is not found gives the text "missing", which no expected counter equals, so the
    // comparison fails instead of crashing.
    texts << (label ? label->text() : QStringLiteral("missing"));
  }
  return texts;
}

// Lets the window list what it reads; the deadline only keeps a broken load from hanging the run.
void WaitUntilLoaded(CEventDlg& dlg) {
  // Sixty seconds; each turn of the loop below waits at most 50 ms for events, so a finished load
  // is seen promptly.
  const QDeadlineTimer deadline(60000);
  while (dlg.IsLoading() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_FALSE(dlg.IsLoading());
}

void Click(CEventDlg& dlg, const char* name) {
  auto* button = dlg.findChild<QPushButton*>(QString::fromLatin1(name));
  // The button's name is streamed into the failure so it tells which object name was not found.
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

class EventDlgTest : public ::testing::Test {
 protected:
  // English is set so that headers, title and prompt texts can be compared with English literals;
  // the destructor restores the language that was set before.
  EventDlgTest() : language_(GetLanguage()) { SetLanguage(kEnglish); }
  ~EventDlgTest() override { SetLanguage(language_); }

  // Three event files, written out of their time order, and a file that is no event file.
  QString WriteThreeFiles(const QString& folder) {
    // File names carry date and time, and the files are written out of that order (the 03rd, then
    // the 01st, then the 02nd), so the expected rows prove that the list sorts by file name and
    // not by creation.
    home_.Write(folder + "/drf_20240103_080000.txt",
                EventFileText({{"2024/01/03", "08:00:10", "0.3", "-0.1", "0.2"},
                               {"2024/01/03", "08:00:40", "-0.5", "0.1", "0.2"}}));
    home_.Write(folder + "/drf_20240101_100000.txt",
                EventFileText({{"2024/01/01", "10:00:07", "-0.812", "0.812", "0.5"},
                               {"2024/01/01", "10:00:30", "0.1", "-0.9", "0.9"}}));
    // Event2 is missing: the later section is never read.
    home_.Write(folder + "/drf_20240102_120000.txt",
                EventFileText({{"2024/01/02", "12:00:01", "0", "0.1", "-1.25"}}) +
                    "[Event3]\r\nDate=2024/01/02\r\nTime=12:00:02\r\nG_Sensor_X=5\r\n");
    // Not named drf_*.txt, so it must not be listed even though it sits in the same folder.
    home_.Write(folder + "/drf0_20240101_100000.mp4", "not an event file");
    return home_.File(folder);
  }

  test::TempHome home_;
  ScriptedPrompts prompts_;
  // Declared after prompts_ because it takes a reference to it; it routes every prompt to prompts_
  // for the fixture's lifetime.
  ScopedPrompts scoped_{prompts_};
  int language_;
};

TEST_F(EventDlgTest, ListsTheCardsEventFoldersEventsInFileOrder) {
  WriteThreeFiles(QStringLiteral("card/Event"));
  // Drive 'E' maps to the card folder, so the window built with 'E' below looks in card/Event.
  const DrivesOverride drives("E=" + home_.File(QStringLiteral("card")));
  int firstFileCalls = 0;

  // The third argument is a callback; across these tests it is called once for each load that
  // finds event files, and not for an empty folder or a cancelled search.
  CEventDlg dlg('E', nullptr, [&] { ++firstFileCalls; });
  WaitUntilLoaded(dlg);

  EXPECT_EQ(dlg.Folder(), home_.File(QStringLiteral("card/Event")));
  EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("folder"))->text(), dlg.Folder());
  EXPECT_EQ(firstFileCalls, 1);
  // Numbers are right-aligned in six characters with three digits. Values show three decimals. The
  // factor is the axis with the largest absolute value, and a tie goes to the earlier axis: row 1
  // has |-0.812| = |0.812|, so X; row 2 has |-0.9| = |0.9|, so Y. That gives the counters X 3, Y
  // 1, Z 1.
  const std::vector<QStringList> expected = {
      {"   001", "2024/01/01", "10:00:07", "-0.812", "0.812", "0.500", "X"},
      {"   002", "2024/01/01", "10:00:30", "0.100", "-0.900", "0.900", "Y"},
      {"   003", "2024/01/02", "12:00:01", "0.000", "0.100", "-1.250", "Z"},
      {"   004", "2024/01/03", "08:00:10", "0.300", "-0.100", "0.200", "X"},
      {"   005", "2024/01/03", "08:00:40", "-0.500", "0.100", "0.200", "X"},
  };
  EXPECT_EQ(ListRows(dlg), expected);
  EXPECT_EQ(Counters(dlg), QStringList({"3", "1", "1"}));

  const QTreeWidgetItem* header = dlg.findChild<QTreeWidget*>(QStringLiteral("events"))->headerItem();
  EXPECT_EQ(RowTexts(header), QStringList({"NO.", "Event Date", "Event Time", "X", "Y", "Z", "Event Factor"}));
  EXPECT_EQ(dlg.windowTitle(), "Event Report");
  // A complete load of a folder that holds fewer rows than the cap raises no message.
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(EventDlgTest, StartFolderComesFromTheSettingOrTheCard) {
  QDir().mkpath(home_.File(QStringLiteral("card")));
  const DrivesOverride drives("E=" + home_.File(QStringLiteral("card")));
  // Event files in the current folder must never be taken for an event folder's.
  WriteThreeFiles(QStringLiteral("cwd"));
  const QString oldCurrent = QDir::currentPath();
  QDir::setCurrent(home_.File(QStringLiteral("cwd")));

  struct Case {
    char drive;
    const char* stored;  // null: key not stored
    QString expected;
  };
  // The stored setting wins over the drive, and with no setting a drive gives its Event folder
  // only if the override knows it ('G' is not listed).
  const Case cases[] = {
      {0, nullptr, QString("")},
      {'G', nullptr, QString("")},  // no such drive
      {'E', nullptr, home_.File(QStringLiteral("card/Event"))},
      {'E', "/srv/events", QStringLiteral("/srv/events")},
      {0, "/srv/events", QStringLiteral("/srv/events")},
  };
  for (const Case& c : cases) {
    // Removing the settings file makes each case start with nothing stored.
    QFile::remove(SettingsFilePath());
    if (c.stored) WriteViewerSetting(QLatin1String(setting::kEventPath), QString::fromLatin1(c.stored));
    int firstFileCalls = 0;
    // Checked right after construction without waiting, so the list is empty and the callback has
    // not yet been called for any case.
    CEventDlg dlg(c.drive, nullptr, [&] { ++firstFileCalls; });
    EXPECT_EQ(dlg.Folder(), c.expected) << c.drive << " " << (c.stored ? c.stored : "-");
    EXPECT_TRUE(ListRows(dlg).empty());
    EXPECT_EQ(firstFileCalls, 0);
  }
  // Restores the process's working directory, which later tests in the same run would otherwise
  // inherit.
  QDir::setCurrent(oldCurrent);
}

TEST_F(EventDlgTest, SaveWritesTheReportInTheCurrentLanguageAndNamesIt) {
  const QString folder = WriteThreeFiles(QStringLiteral("events"));
  WriteViewerSetting(QLatin1String(setting::kEventPath), folder);
  // Report files are named Event_ followed by eight digits, an underscore, six digits and .txt.
  const QRegularExpression reportName(QStringLiteral("^Event_\\d{8}_\\d{6}\\.txt$"));

  for (const int language : {kKorean, kEnglish}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    // The folder is removed so that, after the save, exactly one file can be found in it.
    QDir(EventReportFolder()).removeRecursively();  // made again by the save
    prompts_.asked.clear();
    // Drive 0, so the folder comes from the setting written above.
    CEventDlg dlg(0);
    WaitUntilLoaded(dlg);
    ASSERT_EQ(dlg.Report().rows.size(), 5u);

    Click(dlg, "save");

    const QStringList saved = QDir(EventReportFolder()).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(reportName.match(saved[0]).hasMatch()) << saved[0].toStdString();
    const QString path = QDir(EventReportFolder()).filePath(saved[0]);
    // The report's content depends on the language in force, and is compared with what
    // EventReportText gives for the same rows.
    EXPECT_EQ(test::TempHome::Read(path), EventReportText(dlg.Report(), language));
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgEventReportSaved, path)});
  }
}

TEST_F(EventDlgTest, SearchStoresTheChosenFolderAndCancelKeepsEverything) {
  const QString first = WriteThreeFiles(QStringLiteral("first"));
  home_.Write(QStringLiteral("second/drf_20240105_070000.txt"),
              EventFileText({{"2024/01/05", "07:00:03", "0.1", "0.2", "-0.25"}}));
  const QString second = home_.File(QStringLiteral("second"));
  const QString empty = home_.File(QStringLiteral("empty"));
  QDir().mkpath(empty);
  WriteViewerSetting(QLatin1String(setting::kEventPath), first);
  int firstFileCalls = 0;
  CEventDlg dlg(0, nullptr, [&] { ++firstFileCalls; });
  WaitUntilLoaded(dlg);
  ASSERT_EQ(firstFileCalls, 1);

  // The scripted answer the folder chooser returns on the next search click; once the list is used
  // up, a search acts as a cancel.
  prompts_.folderAnswers = {second};
  Click(dlg, "search");
  WaitUntilLoaded(dlg);
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].kind, ScriptedPrompts::Asked::ChooseFolder);
  EXPECT_EQ(prompts_.asked[0].text, "Please select event folder.");
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kEventPath)), second);
  EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("folder"))->text(), second);
  const std::vector<QStringList> secondRows = {{"   001", "2024/01/05", "07:00:03", "0.100", "0.200", "-0.250", "Z"}};
  EXPECT_EQ(ListRows(dlg), secondRows);
  EXPECT_EQ(Counters(dlg), QStringList({"0", "0", "1"}));
  // The second folder holds event files, so the callback runs once more for its load.
  EXPECT_EQ(firstFileCalls, 2);

  // Cancelled: the folder, the setting and the list stay, and nothing is loaded again.
  Click(dlg, "search");
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kEventPath)), second);
  EXPECT_EQ(dlg.Folder(), second);
  EXPECT_EQ(ListRows(dlg), secondRows);
  EXPECT_EQ(Counters(dlg), QStringList({"0", "0", "1"}));
  EXPECT_EQ(firstFileCalls, 2);

  // A folder without event files shows no events, not those of the folder before, and so there
  // is nothing to save.
  prompts_.folderAnswers = {empty};
  prompts_.asked.clear();
  Click(dlg, "search");
  EXPECT_EQ(ReadViewerSetting(QLatin1String(setting::kEventPath)), empty);
  EXPECT_TRUE(ListRows(dlg).empty());
  EXPECT_EQ(Counters(dlg), QStringList({"0", "0", "0"}));
  // The empty folder loads nothing, so the callback count stays at 2.
  EXPECT_EQ(firstFileCalls, 2);
  Click(dlg, "save");
  // Passes whether the report folder was never made or was made and left empty.
  EXPECT_FALSE(QDir(EventReportFolder()).exists() && !QDir(EventReportFolder()).isEmpty());
  EXPECT_TRUE(prompts_.MessageTexts().isEmpty());
}

// More event files than the report lists: every file full, three beyond the list's last row.
QString WriteFullCard(const test::TempHome& home, const QString& folder) {
  std::vector<Event> events;
  // Each file holds kMaxRecordingEvents sections, the most one file can have.
  for (int k = 0; k < kMaxRecordingEvents; ++k) events.push_back({"2024/01/01", "10:00:07", "0.1", "0.2", "0.3"});
  const QByteArray text = EventFileText(events);
  // Three files more than the report cap can hold. The test below sees 203 files and 20000 rows,
  // so here 20000 / 100 + 3 = 203.
  const int files = kMaxEventReportRows / kMaxRecordingEvents + 3;
  for (int f = 0; f < files; ++f)
    home.Write(folder + QString::asprintf("/drf_20240101_%06d.txt", f), text);
  return home.File(folder);
}

TEST_F(EventDlgTest, AFullCardIsListedAPortionAtATimeAndTheCappedNoteComesAtTheEnd) {
  WriteViewerSetting(QLatin1String(setting::kEventPath), WriteFullCard(home_, QStringLiteral("full")));

  CEventDlg dlg(0);
  auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("events"));
  auto* save = dlg.findChild<QPushButton*>(QStringLiteral("save"));
  auto* progress = dlg.findChild<QLabel*>(QStringLiteral("progress"));
  std::vector<int> portions;
  // Records the size of each batch of rows inserted into the list, to show the list fills in
  // portions rather than all at once.
  QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { portions.push_back(last - first + 1); });
  // The window is there before any file is read; a half list cannot be saved.
  ASSERT_TRUE(dlg.IsLoading());
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(progress->isHidden());
  EXPECT_EQ(progress->text(), "Reading event files: 0 of 203");

  WaitUntilLoaded(dlg);

  ASSERT_EQ(list->topLevelItemCount(), kMaxEventReportRows);
  // More than ten portions, none of 1000 rows or more, so the list is filled in many small steps.
  EXPECT_GT(portions.size(), 10u);
  EXPECT_LT(*std::max_element(portions.begin(), portions.end()), 1000);
  // In file order, numbered on across the portions.
  for (int i : {0, 99, 100, 12345, kMaxEventReportRows - 1})
    EXPECT_EQ(list->topLevelItem(i)->text(0), QString::asprintf("   %03d", i + 1));
  // Every event is 0.1, 0.2, 0.3, so Z wins each row, and all 20000 listed rows count for Z.
  EXPECT_EQ(Counters(dlg), QStringList({"0", "0", "20000"}));
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(progress->isHidden());
  // The three files beyond the cap are counted as left out, and one note about them is shown at
  // the end.
  EXPECT_EQ(dlg.Report().filesLeftOut, 3);
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{EventRowsLeftOutText(dlg.Report(), kEnglish)});
}

TEST_F(EventDlgTest, ClosingOrChoosingAnotherFolderMidwayEndsTheReading) {
  const QString full = WriteFullCard(home_, QStringLiteral("full"));
  home_.Write(QStringLiteral("other/drf_20240105_070000.txt"),
              EventFileText({{"2024/01/05", "07:00:03", "0.1", "0.2", "-0.25"}}));
  const QString other = home_.File(QStringLiteral("other"));

  for (const char* button : {"close", "search"}) {
    SCOPED_TRACE(button);
    WriteViewerSetting(QLatin1String(setting::kEventPath), full);
    prompts_.asked.clear();
    prompts_.folderAnswers = {other};
    {
      CEventDlg dlg(0);
      const auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("events"));
      while (list->topLevelItemCount() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

      Click(dlg, button);
      if (QLatin1String(button) == "close") {
        EXPECT_FALSE(dlg.IsLoading());
        // After close, the reading has already stopped, so processing pending events adds no rows
        // to reach the cap.
        QCoreApplication::processEvents();
        EXPECT_GT(list->topLevelItemCount(), 0);
        EXPECT_LT(list->topLevelItemCount(), kMaxEventReportRows);
      } else {
        // The search answers with the other folder; waiting here lets any leftover rows of the
        // full folder show up if they were still coming.
        WaitUntilLoaded(dlg);
        // Nothing of the first folder mixes in with the second one's rows.
        EXPECT_EQ(ListRows(dlg),
                  std::vector<QStringList>({{"   001", "2024/01/05", "07:00:03", "0.100", "0.200", "-0.250", "Z"}}));
        EXPECT_EQ(Counters(dlg), QStringList({"0", "0", "1"}));
      }
    }  // the window goes; its reader must already be gone
    // No note about the unread rest of an abandoned folder.
    EXPECT_TRUE(prompts_.MessageTexts().isEmpty());
  }
}

}  // namespace
}  // namespace kv
