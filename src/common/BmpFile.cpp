/*
 * Builds a packed device-independent bitmap from a QImage and writes it out as a .bmp file.
 * BitmapToDib picks 1, 8 or 24 bits and writes the 40-byte information header, then the colour
 * table, then the rows from the bottom up. WriteBmpFile reads the header size and the bit count
 * back from the DIB to find the pixel offset, then writes the 14-byte file header in front of it.
 * Both functions fail, with nullopt or 0, rather than store sizes that would overflow a signed
 * 32-bit field.
 */
#include "common/BmpFile.h"

#include <QSaveFile>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <limits>

namespace kv {
namespace {

constexpr int kInfoHeaderSize = 40;
constexpr int kFileHeaderSize = 14;

// BMP fields are little-endian whatever the host's byte order.
void PutU16(QByteArray& out, std::uint16_t v) {
  char bytes[2];
  qToLittleEndian(v, bytes);
  out.append(bytes, 2);
}

void PutU32(QByteArray& out, std::uint32_t v) {
  char bytes[4];
  qToLittleEndian(v, bytes);
  out.append(bytes, 4);
}

// 1 bit gives 2 entries, 8 bits give 256, and 24 bits give no table.
int ColourTableEntries(int bitCount) {
  return bitCount <= 8 ? 1 << bitCount : 0;
}

}  // namespace

std::optional<QByteArray> BitmapToDib(const QImage& source, int compression) {
  if (source.isNull() || compression != 0) return std::nullopt;

  QImage image;
  int bitCount = 24;
  if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) {
    image = source.convertToFormat(QImage::Format_Mono);  // rows MSB first, as a DIB wants them
    bitCount = 1;
  } else if (source.format() == QImage::Format_Indexed8) {
    image = source;
    bitCount = 8;
  } else {
    // BGR888 stores each pixel's bytes in blue, green, red order, as 24-bit DIB rows do, so its
    // scanlines can be copied as they are.
    image = source.convertToFormat(QImage::Format_BGR888);
  }
  if (image.isNull()) return std::nullopt;

  const qint64 width = image.width();
  const qint64 height = image.height();
  // Example: 101 pixels at 24 bits are 303 bytes, padded to 304. 10 mono pixels are 2 bytes,
  // padded to 4.
  const qint64 stride = (bitCount * width + 31) / 32 * 4;
  const qint64 imageSize = stride * height;
  const int entries = ColourTableEntries(bitCount);
  const qint64 total = kInfoHeaderSize + 4 * entries + imageSize;
  // The sizes go into 32-bit fields of the headers, the file size with 14 more bytes.
  if (total + kFileHeaderSize > std::numeric_limits<std::int32_t>::max()) return std::nullopt;

  QByteArray dib;
  dib.reserve(total);
  PutU32(dib, kInfoHeaderSize);
  PutU32(dib, static_cast<std::uint32_t>(width));
  PutU32(dib, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  PutU16(dib, 1);
  PutU16(dib, static_cast<std::uint16_t>(bitCount));
  PutU32(dib, static_cast<std::uint32_t>(compression));
  PutU32(dib, static_cast<std::uint32_t>(imageSize));
  PutU32(dib, 0);  // horizontal resolution
  PutU32(dib, 0);  // vertical resolution
  PutU32(dib, 0);  // colours used: all of the table
  PutU32(dib, 0);  // colours important: all

  for (int i = 0; i < entries; ++i) {
    // The table always gets 2^bitCount entries, and entries past the image's own colours are
    // black: an 8-bit image with 16 colours gets 240 zero entries.
    const QRgb c = i < image.colorCount() ? image.color(i) : 0;
    const char quad[4] = {static_cast<char>(qBlue(c)), static_cast<char>(qGreen(c)),
                          static_cast<char>(qRed(c)), 0};
    dib.append(quad, 4);
  }

  // Only the pixel bytes of each scanline are copied. The padding is written as zeros, not taken
  // from the image.
  const qsizetype rowBytes = static_cast<qsizetype>((bitCount * width + 7) / 8);
  const QByteArray padding(static_cast<qsizetype>(stride) - rowBytes, '\0');
  for (qint64 y = height - 1; y >= 0; --y) {
    dib.append(reinterpret_cast<const char*>(image.constScanLine(static_cast<int>(y))), rowBytes);
    dib.append(padding);
  }
  return dib;
}

int WriteBmpFile(const QString& path, const std::optional<QByteArray>& dib) {
  if (!dib || dib->size() < kInfoHeaderSize) return 0;
  const auto* bytes = reinterpret_cast<const uchar*>(dib->constData());
  // The bit count lies at byte 14: header size, width and height take 4 bytes each, then 2 bytes
  // for the planes.
  const std::uint32_t headerSize = qFromLittleEndian<std::uint32_t>(bytes);
  const int bitCount = qFromLittleEndian<std::uint16_t>(bytes + 14);
  // Example: 14 + 40 + 1024 = 1078 for 8 bits, and 54 for 24 bits.
  const qint64 pixelOffset = kFileHeaderSize + qint64{headerSize} + 4 * ColourTableEntries(bitCount);
  const qint64 fileSize = kFileHeaderSize + dib->size();
  if (headerSize < kInfoHeaderSize || pixelOffset > fileSize ||
      fileSize > std::numeric_limits<std::int32_t>::max())
    return 0;

  QByteArray header;
  header.append("BM", 2);
  PutU32(header, static_cast<std::uint32_t>(fileSize));
  PutU16(header, 0);
  PutU16(header, 0);
  PutU32(header, static_cast<std::uint32_t>(pixelOffset));

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  if (file.write(header) != header.size() || file.write(*dib) != dib->size()) {
    // Cancelling drops the temporary file, so nothing replaces what was at `path`.
    file.cancelWriting();
    return 0;
  }
  return file.commit() ? 1 : 0;
}

}  // namespace kv
