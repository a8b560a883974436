/*
 * Builds small colour, indexed and one-bit images and checks what BitmapToDib makes of them: the
 * 40-byte header, the colour-table size, the row stride and bottom-up BGR pixel order.
 * WriteBmpFile must put a 14-byte file header ("BM", file size, zero, pixel offset) before those
 * same bytes, so that Qt's BMP loader reads back the same colours. It must also refuse a null
 * image, compressions 1 to 4, a missing DIB, a missing folder and a too-short DIB.
 */
#include "common/BmpFile.h"

#include "support/TempDir.h"

#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Every header field is little-endian, so fields are read at their byte offset whatever the host
// order.
quint32 U32(const QByteArray& bytes, int at) {
  return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 U16(const QByteArray& bytes, int at) {
  return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Each pixel's channels differ and change with position, so swapped bytes or rows show: pixel
// (1,0) is qRgb(47, 3, 11).
QImage ColourImage(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(40 * x + 7, 60 * y + 3, 11 * (x + y)));
  return image;
}

QImage IndexedImage(int width, int height) {
  QImage image(width, height, QImage::Format_Indexed8);
  // The pattern (x + 2y) % 5 uses all five entries, though the DIB still gets a 256-entry table.
  image.setColorCount(5);
  for (int i = 0; i < 5; ++i) image.setColor(i, qRgb(50 * i, 255 - 40 * i, 17 * i));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, static_cast<uint>((x + 2 * y) % 5));
  return image;
}

QImage MonoImage(int width, int height) {
  // The pattern (x*y + x) % 2 sets odd columns on even rows only.
  QImage image(width, height, QImage::Format_MonoLSB);
  image.setColorCount(2);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, static_cast<uint>((x * y + x) % 2));
  return image;
}

TEST(BmpFileTest, HeaderAndLayout) {
  struct Case {
    const char* name;
    QImage image;
    int bitCount, tableEntries, stride;
  };
  // Rows are padded to 4 bytes: 3×24 bits is 9 bytes, giving 12; 5×24 is 15, giving 16; 5×8 gives
  // 8; 33×1 bits is 5 bytes, giving 8. An image with alpha is still stored at 24 bits.
  const Case cases[] = {
      {"odd-width colour", ColourImage(3, 2, QImage::Format_RGB32), 24, 0, 12},
      {"colour with alpha", ColourImage(5, 3, QImage::Format_ARGB32), 24, 0, 16},
      {"indexed", IndexedImage(5, 3), 8, 256, 8},
      {"mono", MonoImage(33, 2), 1, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dib = BitmapToDib(c.image);
    ASSERT_TRUE(dib);
    const int imageSize = c.stride * c.image.height();
    // For the indexed case this is 40 + 4×256 + 8×3 = 1088 bytes.
    ASSERT_EQ(dib->size(), 40 + 4 * c.tableEntries + imageSize);
    EXPECT_EQ(U32(*dib, 0), 40u);
    EXPECT_EQ(U32(*dib, 4), static_cast<quint32>(c.image.width()));
    // A positive height marks the rows as stored bottom-up.
    EXPECT_EQ(U32(*dib, 8), static_cast<quint32>(c.image.height()));
    EXPECT_EQ(U16(*dib, 12), 1);
    EXPECT_EQ(U16(*dib, 14), c.bitCount);
    EXPECT_EQ(U32(*dib, 16), 0u);
    EXPECT_EQ(U32(*dib, 20), static_cast<quint32>(imageSize));
    // Resolution and colour-count fields at 24..39 must all be zero.
    for (int at = 24; at < 40; at += 4) EXPECT_EQ(U32(*dib, at), 0u);
  }
  // Bottom-up BGR: the first stored pixel is the image's bottom-left one.
  const QImage image = ColourImage(3, 2, QImage::Format_RGB32);
  const QByteArray dib = *BitmapToDib(image);
  const QRgb bottomLeft = image.pixel(0, 1);
  // With no colour table at 24 bits, pixel data begins right at byte 40.
  EXPECT_EQ(static_cast<uchar>(dib[40]), qBlue(bottomLeft));
  EXPECT_EQ(static_cast<uchar>(dib[41]), qGreen(bottomLeft));
  EXPECT_EQ(static_cast<uchar>(dib[42]), qRed(bottomLeft));
}

TEST(BmpFileTest, RefusesWhatItCannotMake) {
  EXPECT_FALSE(BitmapToDib(QImage()));
  const QImage image = ColourImage(2, 2, QImage::Format_RGB32);
  // Only compression 0 is produced; each other value gives no DIB.
  for (int compression : {1, 2, 3, 4}) EXPECT_FALSE(BitmapToDib(image, compression)) << compression;
}

TEST(BmpFileTest, WrittenFilesLoadWithTheSamePixels) {
  test::TempHome home;
  struct Case {
    const char* name;
    QImage image;
    quint32 pixelOffset;
  };
  // The pixel offset is 14 + 40 plus 4 bytes per table entry: 1024 for 256 entries, 8 for two.
  const Case cases[] = {
      {"colour.bmp", ColourImage(7, 5, QImage::Format_RGB32), 54},
      {"alpha.bmp", ColourImage(4, 4, QImage::Format_ARGB32), 54},
      {"indexed.bmp", IndexedImage(5, 3), 54 + 1024},
      {"mono.bmp", MonoImage(33, 3), 54 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = home.File(c.name);
    const auto dib = BitmapToDib(c.image);
    ASSERT_EQ(WriteBmpFile(path, dib), 1);
    const QByteArray file = test::TempHome::Read(path);
    ASSERT_EQ(file.size(), dib->size() + 14);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(U32(file, 2), static_cast<quint32>(file.size()));
    EXPECT_EQ(U32(file, 6), 0u);
    EXPECT_EQ(U32(file, 10), c.pixelOffset);
    EXPECT_EQ(file.mid(14), *dib);

    QImage loaded;
    ASSERT_TRUE(loaded.load(path, "BMP"));
    ASSERT_EQ(loaded.size(), c.image.size());
    for (int y = 0; y < c.image.height(); ++y)
      for (int x = 0; x < c.image.width(); ++x)
        ASSERT_EQ(loaded.pixel(x, y) & 0xffffff, c.image.pixel(x, y) & 0xffffff) << x << "," << y;
  }
}

TEST(BmpFileTest, WriteFailsWithoutDibOrPlace) {
  test::TempHome home;
  const auto dib = BitmapToDib(ColourImage(2, 2, QImage::Format_RGB32));
  EXPECT_EQ(WriteBmpFile(home.File("none.bmp"), std::nullopt), 0);
  EXPECT_FALSE(QFileInfo::exists(home.File("none.bmp")));
  EXPECT_EQ(WriteBmpFile(home.File("missing/folder/x.bmp"), dib), 0);
  // Ten bytes cannot hold a 40-byte header, so nothing is written and no file is left.
  EXPECT_EQ(WriteBmpFile(home.File("short.bmp"), QByteArray(10, '\0')), 0);
  EXPECT_FALSE(QFileInfo::exists(home.File("short.bmp")));
}

}  // namespace
}  // namespace kv
