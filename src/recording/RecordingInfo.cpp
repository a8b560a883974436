#include "recording/RecordingInfo.h"

#include "common/Geodesy.h"
#include "common/Messages.h"
#include "common/TimeStamp.h"
#include "recording/ByteSource.h"

#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

namespace kv {
namespace {

constexpr qint64 kBoxHeader = 8;
constexpr qint64 kStampBytes = 4;
constexpr qint64 kTripleBytes = 12;
constexpr qint64 kFixBytes = 28;
constexpr qint64 kTextBytes = 12;
constexpr qint64 kMvhdDurationAt = 32;  // from the start of moov: 8 of moov's header, 24 into mvhd
constexpr double kPeakGCap = 2.0;

// What the reader ends with; the numbers are the documented results.
enum Result : int { kNotRecording = 0, kBadMetadata = 1, kUsable = 2 };

uint32_t BigEndian32(const unsigned char* b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

uint32_t LittleEndian32(const unsigned char* b) {
  return uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | uint32_t{b[0]};
}

// Reads the fixed chain of boxes the camera writes. Every size is checked against the source
// before anything is read or allocated from it.
class BoxWalker {
 public:
  explicit BoxWalker(ByteSource& source) : source_(source), size_(source.Size()) {}

  bool Read(qint64 offset, void* buffer, qint64 length) { return source_.ReadAt(offset, buffer, length); }

  // The size of the box at `offset`, when it is a real size: a signed 32-bit number that holds at
  // least the header (0 or 7 would never move the walk on) and keeps the whole box in the source.
  std::optional<qint64> BoxSize(qint64 offset) {
    unsigned char b[4];
    if (!Read(offset, b, 4)) return std::nullopt;
    const qint64 size = static_cast<int32_t>(BigEndian32(b));
    if (size < kBoxHeader || !RangeInside(offset, size, size_)) return std::nullopt;
    return size;
  }

  bool BytesAre(qint64 offset, QByteArrayView expected) {
    char b[8];
    const qint64 n = expected.size();
    return n <= qint64{sizeof b} && Read(offset, b, n) && QByteArrayView(b, n) == expected;
  }

  // `count` records of `recordBytes` at `offset` in one read, into the walker's buffer; false
  // when they are not all there. The callers bound `count` by a box already checked.
  bool Records(qint64 offset, qint64 count, qint64 recordBytes) {
    buffer_.resize(static_cast<size_t>(count * recordBytes));
    return Read(offset, buffer_.data(), count * recordBytes);
  }
  const unsigned char* Data() const { return buffer_.data(); }

 private:
  ByteSource& source_;
  const qint64 size_;
  std::vector<unsigned char> buffer_;
};

void CopyText(char (&text)[13], const unsigned char* bytes) {
  std::memcpy(text, bytes, kTextBytes);
  text[kTextBytes] = '\0';
}

QByteArrayView TextView(const char (&text)[13]) {
  return QByteArrayView(text, qstrnlen(text, sizeof text));
}

// The walk itself. On kUsable with `readData`, `out` holds the drive data.
int Walk(ByteSource& source, bool readData, RecordingInfo& out) {
  BoxWalker walk(source);

  // ftyp: a real size and "ftypmp4" after it; the rest of the box is skipped.
  const std::optional<qint64> ftypSize = walk.BoxSize(0);
  if (!ftypSize || !walk.BytesAre(4, "ftypmp4")) return kNotRecording;

  // mdat, skipped by its size; moov follows right behind it.
  const qint64 mdat = *ftypSize;
  const std::optional<qint64> mdatSize = walk.BoxSize(mdat);
  if (!mdatSize || !walk.BytesAre(mdat + 4, "mdat")) return kNotRecording;

  // moov, whose first child must be a version-0 mvhd (108 bytes, so its size ends in 0x6C).
  const qint64 moov = mdat + *mdatSize;
  if (!walk.BytesAre(moov + 4, "moov")) return kNotRecording;
  if (!walk.BytesAre(moov + 11, QByteArrayView("\x6Cmvhd", 5))) return kNotRecording;
  unsigned char b[4];
  if (!walk.Read(moov + kMvhdDurationAt, b, 4)) return kNotRecording;
  // The mvhd duration is unsigned in MP4; milliseconds in the camera's files.
  const float durationMs = static_cast<float>(BigEndian32(b));
  if (durationMs == 0) return kNotRecording;
  const std::optional<qint64> moovSize = walk.BoxSize(moov);
  if (!moovSize) return kNotRecording;

  if (!readData) return kUsable;

  // The drive data: a container right after moov, its first child the time stamps.
  const qint64 container = moov + *moovSize;
  if (!walk.BoxSize(container)) return kBadMetadata;
  const qint64 timeBox = container + kBoxHeader;
  const std::optional<qint64> timeSize = walk.BoxSize(timeBox);
  if (!timeSize) return kBadMetadata;
  const qint64 count = (*timeSize - kBoxHeader) / kStampBytes;
  if (count > kMaxSamples) return kBadMetadata;

  out.durationMs = durationMs;

  // A recording without G-sensor data plays normally; it just has no samples.
  const qint64 sens = timeBox + *timeSize;
  if (!walk.BytesAre(sens + 4, "SENS")) return kUsable;

  out.samples.assign(static_cast<size_t>(count), MetaSample{});
  out.sampleCount = static_cast<int>(count);
  out.sampleRate = count >= 1 ? static_cast<double>(count) / (durationMs / 1000.0) : 0.0;

  if (!walk.Records(timeBox + kBoxHeader, count, kStampBytes)) return kBadMetadata;
  const unsigned char* stamps = walk.Data();
  // Stamps come a second apart, so the date is broken down once per day and the time of day is
  // plain arithmetic (seconds since 1970 have no leap seconds, so this is exact).
  constexpr uint32_t kDay = 86400;
  uint32_t day = 0;
  CalendarTime date;
  bool haveDate = false;
  for (qint64 i = 0; i < count; ++i) {
    const uint32_t stamp = LittleEndian32(stamps + i * kStampBytes);
    if (!haveDate || stamp / kDay != day) {
      day = stamp / kDay;
      date = BreakDownUtc(stamp);
      haveDate = true;
    }
    GpsSample& gps = out.samples[static_cast<size_t>(i)].gps;
    gps.year = date.year;
    gps.month = date.month;
    gps.day = date.day;
    gps.hour = static_cast<int32_t>(stamp % kDay / 3600);
    gps.minute = static_cast<int32_t>(stamp % 3600 / 60);
    gps.second = static_cast<int32_t>(stamp % 60);
  }

  const std::optional<qint64> sensSize = walk.BoxSize(sens);
  if (!sensSize) return kBadMetadata;
  // Entries beyond the stamps have no sample to go to; they are not even read.
  const qint64 triples = std::min((*sensSize - kBoxHeader) / kTripleBytes, count);
  if (!walk.Records(sens + kBoxHeader, triples, kTripleBytes)) return kBadMetadata;
  const unsigned char* g = walk.Data();
  for (qint64 i = 0; i < triples; ++i) {
    const unsigned char* p = g + i * kTripleBytes;
    GSensorSample& s = out.samples[static_cast<size_t>(i)].g;
    s.x = std::bit_cast<float>(LittleEndian32(p));
    s.y = std::bit_cast<float>(LittleEndian32(p + 4));
    s.z = std::bit_cast<float>(LittleEndian32(p + 8));
  }
  ComputePeakG(out);

  const qint64 gpsi = sens + *sensSize;
  const std::optional<qint64> gpsiSize = walk.BoxSize(gpsi);
  if (!gpsiSize || !walk.BytesAre(gpsi + 4, "GPSI")) return kBadMetadata;
  const qint64 fixes = std::min((*gpsiSize - kBoxHeader) / kFixBytes, count);
  if (!walk.Records(gpsi + kBoxHeader, fixes, kFixBytes)) return kBadMetadata;
  const unsigned char* f = walk.Data();
  for (qint64 i = 0; i < fixes; ++i) {
    const unsigned char* p = f + i * kFixBytes;
    GpsSample& gps = out.samples[static_cast<size_t>(i)].gps;
    CopyText(gps.latitude, p);
    CopyText(gps.longitude, p + kTextBytes);
    gps.speed = static_cast<int32_t>(LittleEndian32(p + 2 * kTextBytes) / 10);  // tenths, truncated
  }
  return kUsable;
}

}  // namespace

int ReadRecordingInfo(ByteSource& source, bool readData, RecordingInfo& info, const QString& messageDetail) {
  RecordingInfo read;
  int result = kBadMetadata;
  try {
    result = Walk(source, readData, read);
  } catch (const std::bad_alloc&) {
    // Only the sample array and the read buffer allocate, and only after the structure passed.
  }
  if (result != kUsable) {
    if (readData) ResetRecordingInfo(info);
    ShowMessage(kMsgIllegalFile, messageDetail);
    return result;
  }
  if (readData) {
    // The main window keeps its own flag; everything else is the new recording's.
    read.hasMetadata = info.hasMetadata;
    info = std::move(read);
  }
  return kUsable;
}

int ReadRecordingInfo(const QString& path, bool readData, RecordingInfo& info, const QString& messageDetail) {
  FileByteSource file(path);
  if (!file.IsOpen()) {
    if (readData) ResetRecordingInfo(info);
    ShowMessage(kMsgCantOpenFile, messageDetail);
    return kNotRecording;
  }
  return ReadRecordingInfo(file, readData, info, messageDetail);
}

void ResetRecordingInfo(RecordingInfo& info) {
  std::vector<MetaSample>().swap(info.samples);  // gives the memory back, not just the entries
  info.sampleCount = 0;
  info.sampleRate = 0.0;
  info.peakG = 0.0;
  info.currentLatitude = 0.0;
  info.currentLongitude = 0.0;
  info.hasMetadata = false;
  info.durationMs = 0;
}

int SampleIndexAt(const RecordingInfo& info, double seconds) {
  const double index = std::trunc(seconds * info.sampleRate);
  const int last = info.sampleCount - 1;
  // Compared as doubles first: a huge or NaN product must not reach an int conversion.
  if (!(index > 0) || last < 1) return 0;
  return index >= last ? last : static_cast<int>(index);
}

void UpdateCurrentPosition(RecordingInfo& info, int seconds) {
  const qint64 count = std::min<qint64>(info.sampleCount, static_cast<qint64>(info.samples.size()));
  if (count < 1) {
    info.currentLatitude = 0.0;
    info.currentLongitude = 0.0;
    return;
  }
  if (info.sampleRate == 0.0) return;
  const qint64 index = std::min<qint64>(SampleIndexAt(info, seconds), count - 1);
  const GpsSample& gps = info.samples[static_cast<size_t>(index)].gps;
  info.currentLatitude = LatitudeDegrees(gps);
  info.currentLongitude = LongitudeDegrees(gps);
}

double ComputePeakG(RecordingInfo& info) {
  double peak = 0.0;
  for (const MetaSample& s : info.samples) {
    const double m = std::sqrt(s.g.x * s.g.x + s.g.y * s.g.y + s.g.z * s.g.z);
    if (peak < m) peak = m;
  }
  info.peakG = kPeakGCap < peak ? kPeakGCap : peak;
  return peak;
}

double LatitudeDegrees(const GpsSample& gps) {
  return DegreesFromPositionText(TextView(gps.latitude), 90.0);
}
double LongitudeDegrees(const GpsSample& gps) {
  return DegreesFromPositionText(TextView(gps.longitude));
}

}  // namespace kv
