/*
 * Tests how recordings are found on a card tree and turned into list rows. EnumerateSdRecordings
 * takes a root ending in a slash and a category. It searches each category folder and the folders
 * one level below it. It keeps only names in the lowercase drf0_ date_time form and orders the
 * result by file name, not by path. MakeSdRow and RecordingType build a row's number, date, time
 * and type from a path. The fixture builds the tree from empty files under a temporary home.
 */
#include "sdcard/SdRecordings.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kv {
namespace {

// A card tree of empty files: listing reads names only.
class SdRecordingsTest : public ::testing::Test {
 protected:
  // home.Write creates the missing folders, so any depth of tree can be touched in one call.
  void Touch(const QString& relative) { home.Write("card/" + relative, QByteArray()); }
  // The trailing slash matters: Relative strips exactly Root().size() characters, leaving paths
  // such as "Verizivi/drf0_...mp4".
  QString Root() const { return home.File("card") + "/"; }
  QStringList Relative(const QStringList& paths) const {
    QStringList out;
    for (const QString& p : paths) out << p.mid(Root().size());
    return out;
  }
  test::TempHome home;
};

// Left out of every result: the two-levels-down file, the drf1 files, the malformed name and the
// uppercase DRF0 name. The kSdAll order interleaves folders because sorting is by time in the file
// name: 09:00 from Event/sub comes before 12:00 from Verizivi/20100101.
TEST_F(SdRecordingsTest, EachCategoryListsFrontRecordingsOneLevelDeepInNameOrder) {
  Touch("Verizivi/20100101/drf0_20100101_120000.mp4");
  Touch("Verizivi/20100101/drf1_20100101_120000.mp4");
  Touch("Verizivi/drf0_20100102_080000.mp4");
  Touch("Verizivi/a/b/drf0_20100101_110000.mp4");  // two levels down: not searched
  Touch("Verizivi/drf0_2010_bad_name.mp4");
  Touch("Verizivi/DRF0_20100101_100000.mp4");
  Touch("Event/drf0_20100101_130000.mp4");
  Touch("Event/sub/drf0_20100101_090000.mp4");
  Touch("Parking/drf0_20100101_140000.mp4");
  Touch("ParkingEvent/x/drf0_20100101_150000.mp4");
  Touch("ParkingEvent/x/drf1_20100101_150000.mp4");

  const std::pair<int, QStringList> cases[] = {
      {kSdAll,
       {"Event/sub/drf0_20100101_090000.mp4", "Verizivi/20100101/drf0_20100101_120000.mp4",
        "Event/drf0_20100101_130000.mp4", "Parking/drf0_20100101_140000.mp4",
        "ParkingEvent/x/drf0_20100101_150000.mp4", "Verizivi/drf0_20100102_080000.mp4"}},
      {kSdDriving, {"Verizivi/20100101/drf0_20100101_120000.mp4", "Verizivi/drf0_20100102_080000.mp4"}},
      {kSdEvent, {"Event/sub/drf0_20100101_090000.mp4", "Event/drf0_20100101_130000.mp4"}},
      {kSdParking, {"Parking/drf0_20100101_140000.mp4"}},
      {kSdParkingEvent, {"ParkingEvent/x/drf0_20100101_150000.mp4"}},
  };
  for (const auto& [category, expected] : cases)
    EXPECT_EQ(Relative(EnumerateSdRecordings(Root(), category)), expected) << "category " << category;
  // An empty root and a root that does not exist both give an empty list rather than an error.
  EXPECT_TRUE(EnumerateSdRecordings(QString(), kSdAll).isEmpty());
  EXPECT_TRUE(EnumerateSdRecordings(home.File("nothing") + "/", kSdAll).isEmpty());
}

TEST_F(SdRecordingsTest, RowTextsAndTypes) {
  // The number is index plus one with at least three digits after three spaces. Index 0 gives "
  // 001" and index 1233 gives "   1234". Date and time come from the name's 20100101_120000 part.
  const SdRow row = MakeSdRow(0, Root() + "Verizivi/20100101/drf0_20100101_120000.mp4");
  EXPECT_EQ(row.number, "   001");
  EXPECT_EQ(row.date, "2010-01-01");
  EXPECT_EQ(row.time, "12:00:00");
  EXPECT_EQ(row.type, 0);
  EXPECT_EQ(MakeSdRow(1233, row.path).number, "   1234");

  // Per these cases, the recording's own folder is checked first, then the folder above it, and
  // anything else is type 0. For example, "/mnt/Parking/Verizivi/Event/" gives 1 from Event, and
  // "/home/Parking/trips/day1/" gives 0.
  const std::pair<const char*, int> types[] = {
      {"/c/ParkingEvent/drf0_20100101_120000.mp4", 3},
      {"/c/Parking/drf0_20100101_120000.mp4", 2},
      {"/c/Event/drf0_20100101_120000.mp4", 1},
      {"/c/Verizivi/drf0_20100101_120000.mp4", 0},
      // A dot after an "e" elsewhere in the path says nothing about the recording.
      {"/home/joe.e./Verizivi/drf0_20100101_120000.mp4", 0},
      // Only the part below the card's root counts: the folders it is mounted under do not.
      {"/media/Parking/Verizivi/drf0_20100101_120000.mp4", 0},
      {"/media/Parking/Verizivi/sub/drf0_20100101_120000.mp4", 0},
      {"/media/ParkingEvent/Event/drf0_20100101_120000.mp4", 1},
      {"/mnt/Event copy/Parking/2010/drf0_20100101_120000.mp4", 2},
      {"/mnt/Parking/Verizivi/Event/drf0_20100101_120000.mp4", 1},
      // Outside a card's layout: the recording's folder and the one above it.
      {"/home/Event/trips/Parking/drf0_20100101_120000.mp4", 2},
      {"/home/Parking/trips/day1/drf0_20100101_120000.mp4", 0},
      {"drf0_20100101_120000.mp4", 0},
  };
  for (const auto& [path, type] : types) EXPECT_EQ(RecordingType(QString::fromLatin1(path)), type) << path;
}

// Builds 7000 driving files one minute apart from 0101 onward. For i = 1500, the day is 0101 + 1 =
// 0102 and the time is 010000.
TEST_F(SdRecordingsTest, SevenThousandRecordingsAreTheLimit) {
  QDir().mkpath(home.File("card/Verizivi/later"));
  for (int i = 0; i < 7000; ++i) {
    QFile f(home.File(QStringLiteral("card/Verizivi/drf0_2010%1_%2.mp4")
                          .arg(101 + i / 1440, 4, 10, QLatin1Char('0'))
                          .arg((i % 1440) / 60 * 10000 + (i % 60) * 100, 6, 10, QLatin1Char('0'))));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Dated 2000, this file would sort first if it were listed. The front check below therefore
  // shows the search stopped at 7000 before reaching it.
  Touch("Verizivi/later/drf0_20000101_000000.mp4");  // in a folder searched after the 7000
  const QStringList rows = EnumerateSdRecordings(Root(), kSdDriving);
  ASSERT_EQ(rows.size(), 7000);
  EXPECT_FALSE(rows.front().contains("later"));
  // The last 24 characters are exactly "drf0_YYYYMMDD_HHMMSS.mp4", so this checks order by date
  // and time alone.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const QString& a, const QString& b) { return a.right(24) < b.right(24); }));
}

}  // namespace
}  // namespace kv
