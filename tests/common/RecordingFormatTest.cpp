/*
 * Tests two MP4 checks. IsEncryptedRecording takes a path and reports 1 for a readable file that
 * does not start as a plain MP4, and 0 for a plain one or one that cannot be read.
 * IsPlainRecording scans an open device for an mp42 file-type box followed by an mdat box of
 * nonzero size. Box builds crafted input in the MP4 layout: a 4-byte big-endian size, a
 * 4-character type and a body. The inputs reach the checks through files in a temporary home or
 * through in-memory QBuffers.
 */
#include "common/RecordingFormat.h"

#include "support/TempDir.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The size is written as given, not worked out from the body, so a box can claim a size its bytes
// do not have. For example, Box(24, "ftypisom") is 12 bytes long but claims 24.
QByteArray Box(quint32 size, const char* type, const QByteArray& body = {}) {
  char be[4];
  qToBigEndian(size, be);
  return QByteArray(be, 4) + type + body;
}

// A 24-byte file-type box: 4 size bytes, "ftyp", brand "mp42" and 12 zero bytes, so its real
// length matches its declared size.
const QByteArray kFtyp = Box(24, "ftyp", "mp42" + QByteArray(12, '\0'));

TEST(RecordingFormatTest, EncryptedMeansNotStartingAsPlainMp4) {
  test::TempHome home;
  struct Case {
    const char* name;
    QByteArray bytes;
    int expected;
  };
  // The "too short" case is 8 bytes with no brand at all, and "other brand" carries isom where
  // mp42 should be; both count as encrypted, as does an empty file.
  const Case cases[] = {
      {"plain", kFtyp + Box(8, "mdat"), 0},
      {"other brand", Box(24, "ftypisom"), 1},
      {"scrambled", QByteArray(64, '\x5a'), 1},
      {"too short for the brand", Box(24, "ftyp"), 1},
      {"empty", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsEncryptedRecording(home.Write(c.name, c.bytes)), c.expected);
  }
  // What cannot be read is not taken for encrypted.
  EXPECT_EQ(IsEncryptedRecording(home.File("missing.mp4")), 0);
  // A folder named like a recording cannot be read as one, so it must report 0 like the missing
  // file.
  QDir().mkpath(home.File("folder.mp4"));
  EXPECT_EQ(IsEncryptedRecording(home.File("folder.mp4")), 0);
}

TEST(RecordingFormatTest, PlainRecordingRules) {
  const QByteArray far(200 * 1024, 'x');  // pushes "mdat" past several read blocks
  struct Case {
    const char* name;
    QByteArray bytes;
    int expected;
  };
  // kFtyp.left(11) stops one byte short of the brand. "zero first size" declares a 0-size ftyp.
  // "first mdat decides" shows that a zero-size mdat fails the file even when a valid one follows
  // it.
  const Case cases[] = {
      {"empty", {}, 0},
      {"header only", kFtyp.left(11), 0},
      {"zero first size", Box(0, "ftyp", "mp42") + Box(8, "mdat"), 0},
      {"wrong brand", Box(24, "ftypisom", QByteArray(12, '\0')) + Box(8, "mdat"), 0},
      {"no mdat", kFtyp + Box(8, "free"), 0},
      {"mdat with zero size", kFtyp + Box(0, "mdat"), 0},
      {"mdat cut at the end", kFtyp + "mda", 0},
      {"mdat", kFtyp + Box(8, "mdat"), 1},
      {"mdat far in", kFtyp + Box(far.size() + 8, "free", far) + Box(16, "mdat", "12345678"), 1},
      {"first mdat decides", kFtyp + Box(0, "mdat") + Box(8, "mdat"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // QBuffer needs a non-const QByteArray, so each case works on its own copy.
    QByteArray bytes = c.bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(IsPlainRecording(buffer), c.expected);
  }
}

// Every split of the size and the type over the block edge must be found.
TEST(RecordingFormatTest, MdatAcrossBlockEdges) {
  constexpr int kBlock = 64 * 1024;
  for (int shift = -8; shift <= 8; ++shift) {
    SCOPED_TRACE(shift);
    // Worked example: kFtyp is 24 bytes, so with shift 0 the gap is 65536 - 24 + 4 = 65516 and the
    // mdat box starts at 65540, one block after offset 4. Shifts from -8 to 8 slide its 8 header
    // bytes across that edge.
    const int gap = kBlock - kFtyp.size() + 4 + shift;  // the scan's first block starts at 4
    QByteArray bytes = kFtyp + QByteArray(gap, 'x') + Box(8, "mdat");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(IsPlainRecording(buffer), 1);
    // The same layout with a zero mdat size must fail at every split, so the size has to be read
    // whole across the edge, not just the type found.
    bytes = kFtyp + QByteArray(gap, 'x') + Box(0, "mdat");
    QBuffer zero(&bytes);
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    EXPECT_EQ(IsPlainRecording(zero), 0);
  }
}

TEST(RecordingFormatTest, PlainTestKeepsTheReadPosition) {
  QByteArray bytes = kFtyp + Box(8, "mdat");
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // Starting at position 5 checks that the scan still finds the box from offset 0 and then puts
  // the position back.
  buffer.seek(5);
  EXPECT_EQ(IsPlainRecording(buffer), 1);
  EXPECT_EQ(buffer.pos(), 5);

  // A buffer that was never opened reports 0.
  QBuffer closed(&bytes);
  EXPECT_EQ(IsPlainRecording(closed), 0);
}

}  // namespace
}  // namespace kv
