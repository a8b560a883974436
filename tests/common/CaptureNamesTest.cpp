#include "common/CaptureNames.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(CaptureNamesTest, NameCarriesTheRecordingAndThePlayingPosition) {
  const QString folder = QStringLiteral("/home/u/VerizIvi/CAPTURE");
  const struct {
    qint64 ms;
    const char* ending;
  } cases[] = {
      {75000, "drf0_20100203_040506.mp4_000115.png"},
      {3723999, "drf0_20100203_040506.mp4_010203.png"},  // truncated to the second
      {0, "drf0_20100203_040506.mp4_000000.png"},
      {-500, "drf0_20100203_040506.mp4_000000.png"},
      {100LL * 3600 * 1000, "drf0_20100203_040506.mp4_1000000.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CaptureFileName(folder, QStringLiteral("/media/card/Verizivi/drf0_20100203_040506.mp4"), c.ms),
              folder + u'/' + QString::fromLatin1(c.ending))
        << c.ms;
}

// The picture always fills the page's width or its height, centred, whatever the sizes; the
// old integer factors drew nothing on a page narrower than the picture.
TEST(CaptureNamesTest, PictureFitsThePageKeepingItsShape) {
  const struct {
    QSize picture;
    QRect page;
    QRect expected;
  } cases[] = {
      {{640, 360}, {0, 0, 4800, 6600}, {0, 1950, 4800, 2700}},   // portrait page: full width
      {{640, 360}, {0, 0, 6600, 3000}, {633, 0, 5333, 3000}},    // wide page: full height
      {{1920, 1080}, {0, 0, 480, 660}, {0, 195, 480, 270}},      // page smaller than the picture
      {{100, 100}, {10, 20, 200, 100}, {60, 20, 100, 100}},      // offset page
      {{0, 100}, {0, 0, 200, 100}, {}},
      {{100, 100}, {0, 0, 0, 0}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitOnPage(c.picture, c.page), c.expected) << c.picture.width();
}

TEST(CaptureNamesTest, TheRearDocumentGetsItsOwnFile) {
  EXPECT_EQ(RearDocumentPath(QStringLiteral("/tmp/out.pdf")), QStringLiteral("/tmp/out_rear.pdf"));
  EXPECT_EQ(RearDocumentPath(QStringLiteral("/tmp/a.b/out")), QStringLiteral("/tmp/a.b/out_rear"));
}

}  // namespace
}  // namespace kv
