/*
 * Tests a process-wide table of kFileNameTableSize path slots and the sort order kept over it.
 * StoreFileName returns 1 for an index inside the table and 0 otherwise, and FileNameAt gives an
 * empty string outside it. SortFileNames(first, last) orders the slots in [first, last) by
 * recording name rather than by whole path. It clamps the range to the table and replaces any
 * earlier order, which SortOrder then reads and FreeSortOrder empties. SortStringArray must order
 * lists exactly as a neighbour-swap sort does.
 */
#include "common/FileNameTable.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

// Readable failure output for QString comparisons.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kv {
namespace {

// The table is process-wide: every test starts and ends with it empty.
class FileNameTableTest : public ::testing::Test {
 protected:
  // Slots and order outlive a test, so each test clears them before and after running.
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (QString& slot : FileNameTable) slot.clear();
    FreeSortOrder();
  }
  // Copies the order into a vector so it compares with a vector literal.
  static std::vector<int> Order() {
    const auto order = SortOrder();
    return {order.begin(), order.end()};
  }
};

TEST_F(FileNameTableTest, StoreKeepsWholePathsWithinTheTable) {
  const QString longPath = QStringLiteral("/media/card/") + QString(300, u'x') +
                           QStringLiteral("/drf0_20100102_030405.mp4");
  EXPECT_EQ(StoreFileName(0, QStringLiteral("/a")), 1);
  EXPECT_EQ(StoreFileName(kFileNameTableSize - 1, longPath), 1);
  // A path over 300 characters comes back whole.
  EXPECT_EQ(FileNameAt(kFileNameTableSize - 1), longPath);  // not cut at 260 characters

  // The index equal to the size and -1 are refused, and slot 0 stays unchanged.
  EXPECT_EQ(StoreFileName(kFileNameTableSize, QStringLiteral("/b")), 0);
  EXPECT_EQ(StoreFileName(-1, QStringLiteral("/b")), 0);
  EXPECT_EQ(FileNameAt(0), QStringLiteral("/a"));
  EXPECT_TRUE(FileNameAt(kFileNameTableSize).isEmpty());
  EXPECT_TRUE(FileNameAt(-1).isEmpty());
}

TEST_F(FileNameTableTest, SortsByRecordingNameAcrossFolders) {
  StoreFileName(0, QStringLiteral("E:/a/drf0_20100102_030405.mp4"));
  StoreFileName(1, QStringLiteral("D:/z/drf0_20100101_235959.mp4"));
  StoreFileName(2, QStringLiteral("/media/card/Event/sub/drf0_20091231_000000.mp4"));
  StoreFileName(3, QStringLiteral("/b/drf0_20100102_030404.mp4"));
  StoreFileName(4, QStringLiteral("/0/drf0_20100102_030405.mp4"));  // same name as slot 0
  // Only the file name counts: 20091231 (slot 2), 20100101_235959 (1), 030404 (3), then the equal
  // names of slots 0 and 4 in slot order.
  SortFileNames(0, 5);
  EXPECT_EQ(Order(), (std::vector<int>{2, 1, 3, 0, 4}));
}

TEST_F(FileNameTableTest, SortsOnlyTheGivenRange) {
  const char* names[] = {"drf0_20100105_000000.mp4", "drf0_20100104_000000.mp4",
                         "drf0_20100103_000000.mp4", "drf0_20100102_000000.mp4",
                         "drf0_20100101_000000.mp4"};
  for (int i = 0; i < 5; ++i) StoreFileName(i, QStringLiteral("/c/") + QLatin1String(names[i]));
  // The range is half-open, so slots 1..3 are sorted; their dates fall as the slot rises, giving
  // 3, 2, 1.
  SortFileNames(1, 4);
  EXPECT_EQ(Order(), (std::vector<int>{3, 2, 1}));
  // A new sort replaces the old order.
  SortFileNames(3, 5);
  EXPECT_EQ(Order(), (std::vector<int>{4, 3}));
  FreeSortOrder();
  EXPECT_TRUE(SortOrder().empty());
}

TEST_F(FileNameTableTest, EmptyAndBadRangesGiveAnEmptyOrClampedOrder) {
  StoreFileName(kFileNameTableSize - 1, QStringLiteral("/c/drf0_20100101_000000.mp4"));
  StoreFileName(kFileNameTableSize - 2, QStringLiteral("/c/drf0_20100102_000000.mp4"));
  // Ranges that are equal, reversed, wholly negative or far out give no order.
  const std::pair<int, int> empty[] = {{0, 0}, {5, 5}, {9, 3}, {-10, -1}, {8000, 9000}};
  for (const auto& [first, last] : empty) {
    SortFileNames(first, last);
    EXPECT_TRUE(SortOrder().empty()) << first << ".." << last;
  }
  // The end is clamped to the table; slot size-1 holds the earlier date, so it comes first.
  SortFileNames(kFileNameTableSize - 2, kFileNameTableSize + 100);
  EXPECT_EQ(Order(), (std::vector<int>{kFileNameTableSize - 1, kFileNameTableSize - 2}));
  // A negative start is clamped to 0, so every slot is ordered, empty ones included.
  SortFileNames(-5, kFileNameTableSize);
  EXPECT_EQ(SortOrder().size(), static_cast<std::size_t>(kFileNameTableSize));
}

// What the string-array sort must match: passes over neighbours until nothing swaps.
QStringList BubbleSorted(QStringList list) {
  // QString::compare is case-sensitive and compares text, not numbers, so "B" sorts before "a" and
  // "10" before "2".
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
      if (QString::compare(list[i], list[i + 1]) > 0) {
        list.swapItemsAt(i, i + 1);
        swapped = true;
      }
    }
  }
  return list;
}

TEST(SortStringArrayTest, MatchesNeighbourSwapSort) {
  const QStringList inputs[] = {
      {},
      {QStringLiteral("only")},
      {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")},
      {QStringLiteral("drf0_20100102_030405.mp4"), QStringLiteral("drf0_20100101_235959.mp4"),
       QStringLiteral("drf0_20100102_030405.mp4"), QStringLiteral("drf1_20100101_000000.mp4")},
      {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("A"),
       QString(), QStringLiteral("ab"), QStringLiteral("a b")},
      {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("10")},
  };
  // Covers an empty list, one item, duplicates, mixed case, an empty string and digits.
  for (const QStringList& input : inputs) {
    QStringList sorted = input;
    SortStringArray(sorted);
    EXPECT_EQ(sorted, BubbleSorted(input)) << input.join(u'|').toStdString();
  }
}

}  // namespace
}  // namespace kv
