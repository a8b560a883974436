#include "playback/ProgressiveCopy.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <thread>

namespace kv {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Bytes that differ from block to block, so a block copied to the wrong place shows.
QByteArray Pattern(qint64 size) {
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  for (qint64 i = 0; i < size; ++i) bytes[static_cast<qsizetype>(i)] = static_cast<char>((i * 7 + i / 4093) & 0xff);
  return bytes;
}

struct Copying {
  test::TempHome home;
  QByteArray source;
  std::shared_ptr<ProgressiveCopy> copy;

  Copying(qint64 size, qint64 bytesPerSecond, qint64 startBytesPerSecond = 0) : source(Pattern(size)) {
    CopyPlan plan;
    plan.source = home.Write(QStringLiteral("source.mp4"), source);
    plan.target = home.File(QStringLiteral("copy.mp4"));
    plan.bytesPerSecond = bytesPerSecond;
    plan.startBytesPerSecond = startBytesPerSecond;
    ProgressiveCopy::StartError why = ProgressiveCopy::StartError::None;
    copy = ProgressiveCopy::Start(plan, &why);
    EXPECT_EQ(why, ProgressiveCopy::StartError::None);
  }
  ~Copying() {
    if (copy) copy->Cancel();
  }

  // Reads [offset, offset + n) as a player does; what the copy says is there.
  QByteArray Read(qint64 offset, qint64 n) {
    QByteArray out(static_cast<qsizetype>(n), '\0');
    std::atomic<bool> abort{false};
    qint64 got = 0;
    while (got < n) {
      const qint64 r = copy->ReadAt(offset + got, out.data() + got, n - got, abort);
      if (r <= 0) return {};
      got += r;
    }
    return out;
  }

  bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  void ExpectCompleteAndEqual() {
    ASSERT_TRUE(WaitFor([&] { return copy->GetState() != ProgressiveCopy::State::Running; }));
    EXPECT_EQ(copy->GetState(), ProgressiveCopy::State::Complete);
    EXPECT_EQ(copy->BytesDone(), source.size());
    EXPECT_TRUE(copy->Has(0, source.size()));
    EXPECT_TRUE(test::TempHome::Read(home.File(QStringLiteral("copy.mp4"))) == source);
  }
};

// A player moved far ahead gets its bytes long before the copy in order would reach them, and
// the copy still ends complete and byte-equal; asking ahead (Want) does the same before any read.
TEST(ProgressiveCopyTest, GoesAheadForAFarReaderThenFillsTheRest) {
  for (const bool byWant : {false, true}) {
    SCOPED_TRACE(byWant ? "Want" : "reader");
    // 16 MiB at 16 MiB a second: in order, 12 MiB arrive after about 750 ms.
    Copying c(16 * kMiB, 16 * kMiB);
    ASSERT_TRUE(c.copy);
    ASSERT_TRUE(c.WaitFor([&] { return c.copy->EarlyPartReady(); }));
    const qint64 far = 12 * kMiB + 100;
    if (byWant) {
      EXPECT_FALSE(c.copy->Want(far, far + kMiB / 2));
      ASSERT_TRUE(c.WaitFor([&] { return c.copy->Has(far, far + kMiB / 2); }));
    } else {
      EXPECT_TRUE(c.Read(far, kMiB / 2) == c.source.mid(far, kMiB / 2));
    }
    EXPECT_FALSE(c.copy->Has(0, 12 * kMiB)) << "the copy went there in order, not ahead";
    c.ExpectCompleteAndEqual();
  }
}

// A reader just past the copy waits for the copy in order; a reader back near the middle while a
// part far ahead is being copied has the middle go on first, not the rest of that part.
TEST(ProgressiveCopyTest, ReadersNearTheCopyAreServedInOrder) {
  Copying c(32 * kMiB, 32 * kMiB);
  ASSERT_TRUE(c.copy);
  ASSERT_TRUE(c.WaitFor([&] { return c.copy->EarlyPartReady(); }));
  const qint64 near = ProgressiveCopy::kHeadBytes + 2 * ProgressiveCopy::kBlockBytes;
  EXPECT_TRUE(c.Read(near, 1000) == c.source.mid(near, 1000));
  EXPECT_TRUE(c.copy->Has(0, near + 1000));

  EXPECT_TRUE(c.copy->Want(0, near));
  EXPECT_FALSE(c.copy->Want(8 * kMiB, 9 * kMiB));
  ASSERT_TRUE(c.WaitFor([&] { return c.copy->Has(8 * kMiB, 9 * kMiB); }));
  qint64 edge = 0;
  for (edge = near; c.copy->Has(0, edge + 1);) edge += 64 * 1024;
  EXPECT_TRUE(c.Read(edge, 1000) == c.source.mid(edge, 1000));
  EXPECT_FALSE(c.copy->Has(8 * kMiB, 32 * kMiB)) << "the part ahead was finished before the reader got its bytes";
  c.ExpectCompleteAndEqual();
}

// While the players start, the copy keeps to its start pace; released, it goes at full speed.
TEST(ProgressiveCopyTest, AStartPaceHoldsTheCopyUntilReleased) {
  Copying c(ProgressiveCopy::kStartPaceMinBytes, 0, 4 * kMiB);
  ASSERT_TRUE(c.copy);
  ASSERT_TRUE(c.WaitFor([&] { return c.copy->EarlyPartReady(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(c.copy->BytesDone(), 4 * kMiB);  // about 1.2 MiB at the start pace
  const auto released = std::chrono::steady_clock::now();
  c.copy->EndStartPace();
  c.ExpectCompleteAndEqual();
  // At the start pace the rest would take seconds more.
  EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(2500));

  // A small file is not held: it is complete before the players open it.
  Copying small(4 * kMiB, 0, kMiB);
  ASSERT_TRUE(small.copy);
  const auto started = std::chrono::steady_clock::now();
  small.ExpectCompleteAndEqual();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
}

}  // namespace
}  // namespace kv
