/*
 * Tests the play list model against scripted prompts and a temporary home folder. The covered
 * paths are opening files through a file prompt, deriving row texts from a recording's name and
 * folders, filtering and capping loaded files, deleting and renumbering, stepping the selection,
 * clearing, retranslating, and driving an attached tree view. Prompt answers are queued in the
 * ScriptedPrompts before the call that asks, and each prompt is recorded in asked in the order it
 * came. Every test runs in English and the earlier language is restored afterwards.
 */
#include "app/PlayList.h"

#include "common/Messages.h"
#include "platform/Prompts.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

// Declared in the global namespace, where QString lives, so gtest's argument-dependent lookup
// finds it and failed expectations print QString values as quoted text.
static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace kv {
namespace {

// Members are built in declaration order, so the temporary home and the prompt scope exist before
// the PlayList is constructed. They are destroyed after it.
class PlayListTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguage(kEnglish); }
  void TearDown() override { SetLanguage(language_); }

  // item() has no entry past the model's end, so callers keep row below RowCount() and column
  // below kColumnCount.
  QString Cell(int row, int column) { return list.Model()->item(row, column)->text(); }
  // Reads one column top to bottom, so a whole row order can be compared in one expectation.
  QStringList Column(int column) {
    QStringList texts;
    for (int r = 0; r < list.RowCount(); ++r) texts << Cell(r, column);
    return texts;
  }
  // The same table also holds the header words; index 8 is the file name header, as the
  // retranslation test shows.
  static QString Word(int category) { return GetText(kTextListHeaders, category); }

  test::TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scoped{prompts};
  PlayList list;

 private:
  // Initialised when the fixture is constructed, before SetUp switches to English, so TearDown
  // restores the language in effect before the test.
  int language_ = GetLanguage();
};

TEST_F(PlayListTest, OpenLoadsChosenFilesSortedAndStartsAutoplay) {
  const QStringList chosen = {
      "/media/card/Verizivi/drf0_20100101_120000.mp4",
      "/media/card/Event/drf0_20100101_130000.mp4",
      "/media/card/Verizivi/drf0_20100101_110000.mp4",
  };
  QSignalSpy loading(&list, &PlayList::LoadingStarted);
  QSignalSpy autoplay(&list, &PlayList::AutoplayRequested);
  list.AddPlayItem("/old/drf0_20090101_000000.mp4");

  // A busy list returns before any prompt, so nothing is asked and nothing is loaded.
  list.Open(true);  // busy: no dialog at all
  EXPECT_TRUE(prompts.asked.empty());

  prompts.fileAnswers = {chosen};
  list.Open(false);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, ScriptedPrompts::Asked::OpenFiles);
  EXPECT_EQ(prompts.asked[0].text, QStringLiteral("open mp4 file"));
  // With several files chosen the stored path is a folder, here the Verizivi folder that holds the
  // first and the last choice.
  EXPECT_EQ(ReadViewerSetting(setting::kOpenPath), QStringLiteral("/media/card/Verizivi"));
  EXPECT_EQ(loading.count(), 1);
  EXPECT_EQ(autoplay.count(), 1);
  // Rows are sorted by full path: "Event" sorts before "Verizivi", then 110000 before 120000,
  // which gives chosen[1], chosen[2], chosen[0].
  EXPECT_EQ(Column(PlayList::kColFileName), (QStringList{chosen[1], chosen[2], chosen[0]}));
  // The number is three spaces and a count padded to three digits; at 7000 rows the count simply
  // grows to four digits.
  EXPECT_EQ(Column(PlayList::kColNumber), (QStringList{"   001", "   002", "   003"}));
  EXPECT_EQ(list.GetSelectedItem(), 0);

  // One file: the file itself is remembered. Cancel then changes nothing at all.
  prompts.fileAnswers = {{chosen[0]}, {}};
  // A new open replaces the earlier rows rather than adding to them, so one file leaves one row.
  list.Open(false);
  EXPECT_EQ(ReadViewerSetting(setting::kOpenPath), chosen[0]);
  EXPECT_EQ(list.RowCount(), 1);
  // The empty answer acts as Cancel, so the rows, the stored path and both signal counts keep
  // their values.
  list.Open(false);
  EXPECT_EQ(ReadViewerSetting(setting::kOpenPath), chosen[0]);
  EXPECT_EQ(Column(PlayList::kColFileName), QStringList{chosen[0]});
  EXPECT_EQ(loading.count(), 2);
  EXPECT_EQ(autoplay.count(), 2);
}

// No file answer is queued, so the prompt returns nothing; the settings file must then gain no
// OPEN_PATH entry.
TEST_F(PlayListTest, CancelledOpenWritesNothing) {
  list.Open(false);
  EXPECT_EQ(prompts.asked.size(), 1u);
  EXPECT_FALSE(home.Read(home.File("Env_Setup.txt")).contains("OPEN_PATH"));
}

TEST_F(PlayListTest, RowTextsComeFromTheName) {
  struct Case {
    const char* path;
    const char* date;
    const char* time;
    // The categories are 0 Verizivi, 1 Event, 2 Parking and 3 ParkingEvent. Date and time come
    // from the name's fields: drf0_20100203_040506 gives 2010-02-03 and 04:05:06.
    int category;  // -1: no TYPE word
  };
  const Case cases[] = {
      {"/media/card/Parking/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 2},
      {"/media/card/ParkingEvent/drf0_20111231_235958.mp4", "2011-12-31", "23:59:58", 3},
      {"/media/card/Event/drf1_20100203_040506.mp4", "2010-02-03", "04:05:06", 1},
      {"/media/card/Verizivi/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 0},
      // A dot after an "e" in a folder name says nothing about the recording.
      {"/home/joe.e.smith/Verizivi/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 0},
      {"/media/e.copy/Parking/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 2},
      // The category tests are case-sensitive.
      {"/media/card/parking/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 0},
      {"/media/카드/Verizivi/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 0},
      {"/media/card/Parking/clip.mp4", "", "", -1},
      // A card mounted under a folder named like a category is typed by its own folders.
      {"/media/Parking lot/Verizivi/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 0},
      {"/media/ParkingEvent/Event/d/drf0_20100203_040506.mp4", "2010-02-03", "04:05:06", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clearing the rows each round keeps every case at row 0, numbered 001.
    list.ClearPlayList(PlayList::Clear::Rows);
    list.AddPlayItem(QString::fromUtf8(c.path));
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(Cell(0, PlayList::kColNumber), QStringLiteral("   001"));
    EXPECT_EQ(Cell(0, PlayList::kColDate), QString::fromUtf8(c.date));
    EXPECT_EQ(Cell(0, PlayList::kColTime), QString::fromUtf8(c.time));
    EXPECT_EQ(Cell(0, PlayList::kColType), c.category < 0 ? QString() : Word(c.category));
    EXPECT_EQ(list.PathAt(0), QString::fromUtf8(c.path));
  }
}

TEST_F(PlayListTest, OnlyRecordingNamesAreLoadedUpToTheTableSize) {
  QSignalSpy autoplay(&list, &PlayList::AutoplayRequested);
  // Each of these differs from drfN_YYYYMMDD_HHMMSS.mp4 with N 0 or 1: upper case, channel 2,
  // .avi, or a prefix with a seven-digit date.
  list.LoadChosenFiles({"/card/notes.txt", "/card/DRF0_20100203_040506.mp4", "/card/drf2_20100203_040506.mp4",
                        "/card/drf0_20100203_040506.avi", "/card/xdrf0_0100203_040506.mp4"});
  EXPECT_EQ(list.RowCount(), 0);
  // Without rows there is nothing to play, so no autoplay request is sent.
  EXPECT_EQ(autoplay.count(), 0);  // nothing to play

  list.LoadChosenFiles(
      {"/card/notes.txt", "/card/drf1_20100203_040506.mp4", "/card/drf0_20100203_040506.mp4"});
  EXPECT_EQ(Column(PlayList::kColFileName),
            (QStringList{"/card/drf0_20100203_040506.mp4", "/card/drf1_20100203_040506.mp4"}));
  EXPECT_EQ(autoplay.count(), 1);

  QStringList many;
  // Times run from 000000 to 007000, already in sorted order, so row i holds many[i].
  for (int i = 0; i < 7001; ++i)
    many << QStringLiteral("/card/drf0_20100101_%1.mp4").arg(i, 6, 10, QLatin1Char('0'));
  list.LoadChosenFiles(many);
  ASSERT_EQ(list.RowCount(), 7000);
  EXPECT_EQ(list.PathAt(6999), many[6999]);  // the last chosen file is the one left out
  // The table holds at most 7000 rows, so many[7000] is dropped.
  EXPECT_EQ(Cell(6999, PlayList::kColNumber), QStringLiteral("   7000"));
}

TEST_F(PlayListTest, DeletingRenumbersAndAsksBeforeClearing) {
  list.DeleteAll();
  EXPECT_TRUE(prompts.asked.empty());  // an empty list asks nothing

  for (const char* p :
       {"/c/drf0_20100101_000001.mp4", "/c/drf0_20100101_000002.mp4", "/c/drf0_20100101_000003.mp4"})
    list.AddPlayItem(p);
  list.Select(1);
  // Deleting row 1 moves the third file up and renumbers, keeping the numbers 001 to N without
  // gaps.
  list.DeleteItem();
  EXPECT_EQ(Column(PlayList::kColNumber), (QStringList{"   001", "   002"}));
  EXPECT_EQ(Column(PlayList::kColFileName),
            (QStringList{"/c/drf0_20100101_000001.mp4", "/c/drf0_20100101_000003.mp4"}));
  list.Select(-1);
  list.DeleteItem();  // nothing selected: nothing happens
  EXPECT_EQ(list.RowCount(), 2);

  // The first confirmation is answered 0, which keeps the rows; the second is answered 1, which
  // clears them.
  prompts.messageAnswers = {0, 1};
  list.DeleteAll();
  EXPECT_EQ(list.RowCount(), 2);
  list.DeleteAll();
  EXPECT_EQ(list.RowCount(), 0);
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[0].text, MessageText(kMsgRemoveAll, QString()));
  EXPECT_TRUE(prompts.asked[0].message.confirm);
}

TEST_F(PlayListTest, SelectNextStopsAtTheLastRow) {
  // Returns 1 when a row was selected and 0 when there is no row or the selection is already on
  // the last row, where it stays.
  EXPECT_EQ(list.SelectNextItem(), 0);
  list.AddPlayItem("/c/drf0_20100101_000001.mp4");
  list.AddPlayItem("/c/drf0_20100101_000002.mp4");
  EXPECT_EQ(list.GetSelectedItem(), 0);  // each added row selects the first
  list.Select(-1);
  EXPECT_EQ(list.GetSelectedItem(), -1);
  EXPECT_EQ(list.SelectNextItem(), 1);  // none selected: the first row
  EXPECT_EQ(list.GetSelectedItem(), 0);
  EXPECT_EQ(list.SelectNextItem(), 1);
  EXPECT_EQ(list.GetSelectedItem(), 1);
  EXPECT_EQ(list.SelectNextItem(), 0);
  EXPECT_EQ(list.GetSelectedItem(), 1);
}

// Clearing the folder table only emits FolderTableCleared and keeps the rows; clearing the rows
// removes them without that signal.
TEST_F(PlayListTest, ClearingFoldersAndRowsAreSeparate) {
  QSignalSpy folders(&list, &PlayList::FolderTableCleared);
  list.AddPlayItem("/c/drf0_20100101_000001.mp4");
  list.ClearPlayList(PlayList::Clear::FolderTable);
  EXPECT_EQ(folders.count(), 1);
  EXPECT_EQ(list.RowCount(), 1);
  list.ClearPlayList(PlayList::Clear::Rows);
  EXPECT_EQ(folders.count(), 1);
  EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(PlayListTest, RetranslateKeepsRowsAndSwitchesWords) {
  SetLanguage(kKorean);
  // This list is built after the switch to Korean, so its words start out Korean.
  PlayList korean;
  korean.AddPlayItem("/c/Parking/drf0_20100101_000001.mp4");
  korean.AddPlayItem("/c/notes.mp4");
  // The model pointer is kept across Retranslate, so these checks show the same model being
  // rewritten in place.
  const QStandardItemModel* model = korean.Model();
  EXPECT_EQ(model->item(0, PlayList::kColType)->text(), GetTextIn(kTextListHeaders, 2, kKorean));
  EXPECT_EQ(model->headerData(PlayList::kColFileName, Qt::Horizontal).toString(),
            GetTextIn(kTextListHeaders, 8, kKorean));

  SetLanguage(kEnglish);
  korean.Retranslate();
  ASSERT_EQ(korean.RowCount(), 2);
  EXPECT_EQ(model->item(0, PlayList::kColType)->text(), QStringLiteral("Parking"));
  // A name without the date pattern keeps an empty TYPE cell after retranslation too.
  EXPECT_EQ(model->item(1, PlayList::kColType)->text(), QString());
  EXPECT_EQ(model->item(0, PlayList::kColNumber)->text(), QStringLiteral("   001"));
  QStringList headers;
  for (int c = 0; c < PlayList::kColumnCount; ++c) headers << model->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"NO.", "DATE", "TIME", "TYPE", "FILE NAME"}));
}

TEST_F(PlayListTest, ViewPlaysOnDoubleClickAndIgnoresEnter) {
  QDialog window;
  auto* view = new QTreeView(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(view);
  // If the view let Return or Enter pass, this default button would accept the dialog and finished
  // would fire.
  auto* ok = new QPushButton(QStringLiteral("OK"), &window);  // what an unhandled Enter would press
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
  layout->addWidget(ok);
  list.AttachView(view);
  window.resize(900, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  std::vector<int> widths;
  for (int c = 0; c < PlayList::kColumnCount; ++c) widths.push_back(view->columnWidth(c));
  EXPECT_EQ(widths, (std::vector<int>{70, 75, 60, 90, 500}));
  EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(view->isSortingEnabled());

  // Rows are added out of order; with sorting off, row 1 still holds the second path added.
  list.AddPlayItem("/c/drf0_20100101_000002.mp4");
  list.AddPlayItem("/c/drf0_20100101_000001.mp4");
  EXPECT_EQ(list.PathAt(1), QStringLiteral("/c/drf0_20100101_000001.mp4"));  // the view does not sort

  QSignalSpy play(&list, &PlayList::PlayRequested);
  QSignalSpy finished(&window, &QDialog::finished);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClick(view, Qt::Key_Enter);
  // Both keys are consumed by the view without starting playback or closing the dialog.
  EXPECT_EQ(play.count(), 0);
  EXPECT_EQ(finished.count(), 0);
  EXPECT_TRUE(window.isVisible());

  // A click in the view selects through the list's own selection.
  const QRect second = view->visualRect(list.Model()->index(1, PlayList::kColDate));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(list.GetSelectedItem(), 1);
  // A double click emits PlayRequested once and leaves the selection on the clicked row.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(play.count(), 1);
  EXPECT_EQ(list.GetSelectedItem(), 1);
}

}  // namespace
}  // namespace kv
