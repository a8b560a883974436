#pragma once
// Builds recording bytes as the camera lays them out: ftyp, mdat, moov (mvhd first), then the drive
// data container holding the time stamps, SENS and GPSI. Every size and code can be set wrong, so
// tests can make truncated and malformed files. Header-only and free of test frameworks, so the
// benchmarks use it as well.
#include <QByteArray>
#include <QtEndian>

#include <array>
#include <bit>
#include <optional>
#include <vector>

namespace kv::test {

struct FixBytes {
  QByteArray latitude;   // cut or NUL-padded to 12 bytes
  QByteArray longitude;  // likewise
  quint32 speedTenths = 0;
};

struct RecordingFixture {
  // Box sizes; unset writes the true size. Written as given, so 0x80000000 reads as negative.
  std::optional<quint32> ftypSize, mdatSize, moovSize, mvhdSize, containerSize, timeSize, sensSize, gpsiSize;
  QByteArray ftypCode = "ftyp", brand = "mp42", mdatCode = "mdat", moovCode = "moov", mvhdCode = "mvhd";
  QByteArray containerCode = "DRVD", timeCode = "TIME", sensCode = "SENS", gpsiCode = "GPSI";
  int mvhdVersion = 0;  // 1 writes the 120-byte layout with 64-bit times
  quint32 durationMs = 60000;
  QByteArray media = QByteArray(100, '\x11');
  std::vector<quint32> stamps;
  std::vector<std::array<float, 3>> g;
  std::vector<FixBytes> gps;
  bool withContainer = true, withSens = true, withGpsi = true;
  QByteArray trailer;  // bytes after the last box

  // n samples with distinct, predictable values in every part.
  RecordingFixture& Fill(int n) {
    stamps.clear();
    g.clear();
    gps.clear();
    for (int i = 0; i < n; ++i) {
      stamps.push_back(1262304000u + static_cast<quint32>(i));  // 2010-01-01 00:00:00 on
      g.push_back({0.01f * static_cast<float>(i % 100), -0.5f, 1.0f});
      gps.push_back({"3735.1234", "12700.6000", static_cast<quint32>(i * 10)});
    }
    return *this;
  }

  // Where moov ends and the drive data begins.
  qint64 MoovEnd() const { return Head().size(); }

  QByteArray Build() const {
    QByteArray out = Head();
    if (withContainer) {
      QByteArray body = Box(timeSize, timeCode, Stamps());
      if (withSens) body += Box(sensSize, sensCode, Triples());
      if (withGpsi) body += Box(gpsiSize, gpsiCode, Fixes());
      out += Box(containerSize, containerCode, body);
    }
    return out + trailer;
  }

  static QByteArray Be32(quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
  }
  static QByteArray Le32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
  }
  static QByteArray Box(std::optional<quint32> size, const QByteArray& code, const QByteArray& body) {
    return Be32(size.value_or(static_cast<quint32>(8 + body.size()))) + code + body;
  }

 private:
  QByteArray Head() const {
    const QByteArray ftypBody = brand + Be32(0) + "isommp42";
    const QByteArray moovBody =
        Box(mvhdSize, mvhdCode, Mvhd()) + Box(std::nullopt, "trak", QByteArray(24, '\0'));
    return Box(ftypSize, ftypCode, ftypBody) + Box(mdatSize, mdatCode, media) +
           Box(moovSize, moovCode, moovBody);
  }

  QByteArray Mvhd() const {
    QByteArray b = Be32(mvhdVersion == 1 ? 0x01000000u : 0u);
    if (mvhdVersion == 1)
      b += QByteArray(16, '\0') + Be32(1000) + Be32(0) + Be32(durationMs);
    else
      b += QByteArray(8, '\0') + Be32(1000) + Be32(durationMs);
    b += Be32(0x00010000) + QByteArray("\x01\x00", 2) + QByteArray(10, '\0');  // rate, volume
    b += QByteArray(36, '\0') + QByteArray(24, '\0') + Be32(2);                // matrix, next track
    return b;  // 100 bytes after the header for version 0, 112 for version 1
  }

  QByteArray Stamps() const {
    QByteArray b;
    for (quint32 s : stamps) b += Le32(s);
    return b;
  }
  QByteArray Triples() const {
    QByteArray b;
    for (const auto& t : g)
      for (float v : t) b += Le32(std::bit_cast<quint32>(v));
    return b;
  }
  QByteArray Fixes() const {
    QByteArray b;
    for (const FixBytes& f : gps) b += Text(f.latitude) + Text(f.longitude) + Le32(f.speedTenths);
    return b;
  }
  static QByteArray Text(const QByteArray& t) { return t.left(12).leftJustified(12, '\0'); }
};

}  // namespace kv::test
