/*
 * Checks the detail search by name bounds. DetailBoundName builds drf0_ names from a date and
 * time, DetailSearchMatches compares a file name against start and end names under two flags, and
 * RunDetailSearch walks a card folder tree and returns the matching paths in order.
 */
#include "sdcard/DetailSearch.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(DetailSearchTest, MatchRules) {
  const QString s = DetailBoundName(QDate(2010, 3, 7), QTime(9, 5, 0));
  const QString e = DetailBoundName(QDate(2010, 3, 7), QTime(23, 59, 59));
  EXPECT_EQ(s, "drf0_20100307_090500.mp4");
  struct Case {
    const char* name;
    bool start, end, match;
  };
  // With both flags the range from s to e is inclusive to the second. With only the start flag a
  // name matches only within the start's minute, with only the end flag only within the end's
  // minute, and with neither flag nothing matches.
  const Case cases[] = {
      {"drf0_20100307_090500.mp4", true, true, true},   // the start itself
      {"drf0_20100307_235959.mp4", true, true, true},   // the end itself
      {"drf0_20100307_090459.mp4", true, true, false},
      {"drf0_20100308_000000.mp4", true, true, false},
      {"drf0_20100307_090559.mp4", true, false, true},  // same minute as the start
      {"drf0_20100307_090600.mp4", true, false, false},
      {"drf0_20100307_235900.mp4", false, true, true},  // same minute as the end
      {"drf0_20100307_090500.mp4", false, true, false},
      {"drf0_20100307_090500.mp4", false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetailSearchMatches(QString::fromLatin1(c.name), s, e, c.start, c.end), c.match)
        << c.name << ' ' << c.start << c.end;
}

TEST(DetailSearchTest, SearchesTheTreeAndSortsTheMatches) {
  test::TempHome home;
  for (const char* name : {"Verizivi/b/drf0_20100307_120000.mp4", "Verizivi/drf0_20100307_000000.mp4",
                           "Event/deep/er/drf0_20100307_235959.mp4", "Verizivi/drf1_20100307_100000.mp4",
                           "Verizivi/drf0_20100306_235959.mp4", "Parking/drf0_20100307_090530.mp4"})
    home.Write(QStringLiteral("card/") + name, {});
  const QString start = DetailBoundName(QDate(2010, 3, 7), QTime(0, 0, 0));
  const QString end = DetailBoundName(QDate(2010, 3, 7), QTime(23, 59, 59));
  const DetailSearchResult day = RunDetailSearch(home.File("card"), start, end, true, true);
  EXPECT_EQ(day.found, 5);
  QStringList names;
  // right(24) keeps just the file name, which shows the matches are ordered by name across
  // folders, not by path.
  for (const QString& p : day.matches) names << p.right(24);
  EXPECT_EQ(names, (QStringList{"drf0_20100307_000000.mp4", "drf0_20100307_090530.mp4", "drf0_20100307_120000.mp4",
                                "drf0_20100307_235959.mp4"}));
  const QString at0905 = DetailBoundName(QDate(2010, 3, 7), QTime(9, 5, 0));
  // With only the start flag at 09:05, the Parking file at 09:05:30 is the one match.
  EXPECT_EQ(RunDetailSearch(home.File("card"), at0905, end, true, false).matches.size(), 1);
  const DetailSearchResult none = RunDetailSearch(home.File("nothing"), start, end, true, true);
  // A missing root gives found 0 and no matches rather than an error.
  EXPECT_EQ(none.found, 0);
  EXPECT_TRUE(none.matches.isEmpty());
}

}  // namespace
}  // namespace kv
