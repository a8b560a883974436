/*
 * Tests name checks for camera recordings: 24 characters, a drf0 (front) or drf1 prefix, lower
 * case, and a .mp4 ending. Also covered are the text-file test on names, the swap to the rear
 * recording's path, and the key made from a path's last 24 characters.
 */
#include "common/FileNames.h"

#include <QString>

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(FileNamesTest, RecordingNameRules) {
  struct Case {
    const char16_t* name;
    int recording, front, channel;
  };
  // A channel of 1 means front (drf0) and 2 means rear (drf1); any rejected name gets 0 in all
  // three.
  const Case cases[] = {
      {u"drf0_20100102_030405.mp4", 1, 1, 1},
      {u"drf1_20100102_030405.mp4", 1, 0, 2},
      {u"drf0_20100102_030405_.mp4", 0, 0, 0},  // 25 characters
      {u"drf0_20100102_03040.mp4", 0, 0, 0},    // 23 characters
      {u"drf0_20100102_030405.avi", 0, 0, 0},
      {u"drf0_20100102_0304051234", 0, 0, 0},  // no extension, right length
      {u"drf2_20100102_030405.mp4", 0, 0, 0},
      {u"DRF0_20100102_030405.MP4", 0, 0, 0},  // the camera writes lower case only
      {u"drf0_20100102_030405.MP4", 0, 0, 0},
      {u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromUtf16(c.name);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(IsRecordingName(name), c.recording);
    EXPECT_EQ(IsFrontRecordingName(name), c.front);
    EXPECT_EQ(ChannelOfName(name), c.channel);
  }
}

TEST(FileNamesTest, TextFileNames) {
  // A bare "txt" passes, so only the lower-case ending is checked.
  EXPECT_EQ(IsTextFileName(u"drf0_20100102_030405.txt"), 1);
  EXPECT_EQ(IsTextFileName(u"txt"), 1);
  EXPECT_EQ(IsTextFileName(u"event.TXT"), 0);
  EXPECT_EQ(IsTextFileName(u"tx"), 0);
  EXPECT_EQ(IsTextFileName(u""), 0);
}

// The rear recording of a front one: only the file name changes, a folder named like a recording
// stays as it is.
TEST(FileNamesTest, RearRecordingPathChangesTheFileNameOnly) {
  const struct {
    const char* path;
    const char* rear;
  } cases[] = {
      {"/card/drf0_20100203_040506.mp4", "/card/drf1_20100203_040506.mp4"},
      {"/drf0_trip/drf0_20100203_040506.mp4", "/drf0_trip/drf1_20100203_040506.mp4"},
      {"drf0_20100203_040506.mp4", "drf1_20100203_040506.mp4"},
      {"/drf0_trip/drf1_20100203_040506.mp4", ""},  // a rear recording has none
      {"/card/clip.mp4", ""},
  };
  for (const auto& c : cases) {
    // An empty result means no rear path, for a rear recording or a non-recording name alike.
    EXPECT_EQ(RearRecordingPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.rear)) << c.path;
  }
}

TEST(FileNamesTest, KeyIsTheLast24CharactersOfAPath) {
  // 24 is the length of a recording name, so a key drops the folders; a shorter path is kept
  // whole.
  EXPECT_EQ(RecordingKey(u"/media/card/Event/drf0_20100102_030405.mp4"),
            QStringView(u"drf0_20100102_030405.mp4"));
  EXPECT_EQ(RecordingKey(u"short.mp4"), QStringView(u"short.mp4"));
  EXPECT_TRUE(RecordingKey(u"").isEmpty());
}

}  // namespace
}  // namespace kv
