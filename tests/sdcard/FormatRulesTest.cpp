#include "sdcard/FormatRules.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(FormatRulesTest, AllocationUnitFollowsCapacity) {
  const std::tuple<quint64, const char*, int, const char*> cases[] = {
      {16'000'000'000ULL, "15.26 GB", 8192, "8 KB"},
      {8'000'000'000ULL, "7.63 GB", 4096, "4 KB"},
      {10'485'760'000ULL, "10.00 GB", 8192, "8 KB"},  // exactly 10000 MiB
      {10'475'274'240ULL, "9.99 GB", 4096, "4 KB"},  // 9990 MiB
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
  EXPECT_EQ(AllocationUnitText(32768), "32 KB");
  EXPECT_EQ(AllocationUnitText(512), "0 KB");
}

TEST(FormatRulesTest, NamesAndCheckLines) {
  EXPECT_EQ(DefaultSdName(QString()), "Kestrivane");
  EXPECT_EQ(DefaultSdName("CARD"), "CARD");
  EXPECT_EQ(CheckOutputLine("  Dirty bit is set.\r\n"), "Dirty bit is set.");
  EXPECT_EQ(CheckOutputLine("a\nb\rc"), "a b c");
  EXPECT_EQ(CheckOutputLine(QString(600, u'x')).size(), 512);
  EXPECT_TRUE(IsSeriousCheckLine("Fix? no"));
  EXPECT_FALSE(IsSeriousCheckLine("card.img: 1 files, 1/76719 clusters"));
}

}  // namespace
}  // namespace kv
