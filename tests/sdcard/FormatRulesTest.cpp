/*
 * Tests the pure rules behind formatting and checking a card. A byte count becomes a gigabyte
 * figure and its text, and that figure picks a default cluster size, which is turned into text. A
 * volume size and file system then narrow the cluster to one that system can hold, and a check
 * tool's exit status plus a repaired flag become an outcome. Each test loops over a table of cases
 * and streams the input into the failure message.
 */
#include "sdcard/FormatRules.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(FormatRulesTest, AllocationUnitFollowsCapacity) {
  // The 10000 MiB and 9990 MiB rows sit on either side of the first step: 10.00 GB gets 8 KB, 9.99
  // GB gets 4 KB. The 20.00 GB row shows the next step to 16 KB is also taken at the value itself.
  const std::tuple<quint64, const char*, int, const char*> cases[] = {
      {16'000'000'000ULL, "15.26 GB", 8192, "8 KB"},
      {8'000'000'000ULL, "7.63 GB", 4096, "4 KB"},
      {10'485'760'000ULL, "10.00 GB", 8192, "8 KB"},  // exactly 10000 MiB
      {10'475'274'240ULL, "9.99 GB", 4096, "4 KB"},   // 9990 MiB
      {20'971'520'000ULL, "20.00 GB", 16384, "16 KB"},
      {64'000'000'000ULL, "61.03 GB", 16384, "16 KB"},
      {0, "0.00 GB", 4096, "4 KB"},
  };
  for (const auto& [bytes, capacity, cluster, shown] : cases) {
    const double gb = CapacityGb(bytes);
    EXPECT_EQ(CapacityText(gb), QString::fromLatin1(capacity)) << bytes;
    EXPECT_EQ(ClusterSizeForCapacity(gb), cluster) << bytes;
    EXPECT_EQ(AllocationUnitText(cluster), QString::fromLatin1(shown)) << bytes;
  }
  // The text is the byte count over 1024 as a whole number, so a 512-byte unit shows as 0 KB.
  EXPECT_EQ(AllocationUnitText(32768), "32 KB");
  EXPECT_EQ(AllocationUnitText(512), "0 KB");
}

TEST(FormatRulesTest, NamesAndCheckLines) {
  EXPECT_EQ(DefaultSdName(QString()), "Kestrivane");
  EXPECT_EQ(DefaultSdName("CARD"), "CARD");
  EXPECT_EQ(CheckOutputLine("  Dirty bit is set.\r\n"), "Dirty bit is set.");
  // Each carriage return or line feed inside the text becomes one space. Leading spaces and a
  // trailing CR LF are trimmed away.
  EXPECT_EQ(CheckOutputLine("a\nb\rc"), "a b c");
  // A 600-character line is cut to 512.
  EXPECT_EQ(CheckOutputLine(QString(600, u'x')).size(), 512);
}

// Worked numbers: 200 MB at 4096 gives 51200 clusters, short of FAT32's 65525, while 2048 gives
// 102400. For FAT16, 1000 MB at 16384 gives 64000, within 65524. For FAT12, 30 MB at 8192 gives
// 3840, within 4084. The third argument, 512, is the same in every case.
TEST(FormatRulesTest, AllocationUnitKeepsTheFileSystemValid) {
  constexpr quint64 MB = 1 << 20;
  const std::tuple<quint64, const char*, int> cases[] = {
      // The capacity's unit where it makes a valid volume.
      {16'000'000'000ULL, "FAT32", 8192},
      {8'000'000'000ULL, "FAT32", 4096},
      {300 * MB, "FAT32", 4096},
      {8'000'000'000ULL, "exFAT", 4096},
      {100 * MB, "exFAT", 4096},
      // A FAT32 needs 65525 clusters: a small card gets smaller ones.
      {200 * MB, "FAT32", 2048},
      {100 * MB, "FAT32", 1024},
      {40 * MB, "FAT32", 512},
      // A FAT16 holds at most 65524 clusters, a FAT12 4084: larger ones then.
      {1000 * MB, "FAT16", 16384},
      {2000 * MB, "FAT16", 32768},
      {100 * MB, "FAT16", 4096},
      {8 * MB, "FAT16", 1024},
      {30 * MB, "FAT12", 8192},
      {2 * MB, "FAT12", 4096},
  };
  for (const auto& [bytes, fs, cluster] : cases)
    EXPECT_EQ(ClusterSizeForVolume(bytes, QString::fromLatin1(fs), 512), cluster)
        << bytes / MB << " MB " << fs;
}

// Per the table, exit 0 is Clean and 1 is Corrected only when repaired is true, otherwise
// ErrorsLeft. For exFAT, 4 is ErrorsLeft either way and 8 is Failed. For the FAT types, 2 and -1
// are Failed.
TEST(FormatRulesTest, CheckIsJudgedByTheToolsExitStatus) {
  using O = CheckOutcome;
  const std::tuple<const char*, bool, int, O> cases[] = {
      {"exFAT", true, 0, O::Clean},       {"exFAT", true, 1, O::Corrected},
      {"exFAT", false, 4, O::ErrorsLeft}, {"exFAT", true, 4, O::ErrorsLeft},
      {"exFAT", true, 8, O::Failed},      {"FAT32", true, 0, O::Clean},
      {"FAT32", true, 1, O::Corrected},   {"FAT16", false, 1, O::ErrorsLeft},
      {"FAT32", true, 2, O::Failed},      {"FAT32", true, -1, O::Failed},
  };
  for (const auto& [fs, repaired, code, outcome] : cases)
    EXPECT_EQ(JudgeCheck(QString::fromLatin1(fs), repaired, code), outcome)
        << fs << ' ' << repaired << ' ' << code;
}

}  // namespace
}  // namespace kv
