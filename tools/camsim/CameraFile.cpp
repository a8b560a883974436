/*
 * Generates simulated dashcam recordings. ffmpeg renders a labelled test-pattern clip for each
 * channel, and the resulting MP4 is rewritten from ffmpeg's ftyp, free, mdat, moov order into the
 * camera's layout: the ftyp grows by the free box's 8 bytes, and mdat and moov are copied
 * unchanged. An optional DRVD drive-data box can be appended after moov, and the result can be
 * encrypted. Errors come back as false or nullopt, with the message left in a per-thread string
 * that CamSimError returns. WriteRecordingPair checks every input first, starts both ffmpeg jobs
 * so they run together, waits for them, then converts each clip. ReadCameraDriveData and
 * ReadFrameCode read back what this code writes.
 */
#include "camsim/CameraFile.h"

#include "camsim/Internal.h"
#include "common/RecordingFormat.h"
#include "crypto/EncryptedRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace kv {

namespace camsim_detail {

namespace {
// Per-thread, so a Fail on one thread never replaces the message seen on another. It is never
// cleared on success, so it is only meaningful right after a call has failed.
thread_local QString g_lastError;
}

// Stores the message and returns false, so callers can write `return Fail(...)`; functions
// returning optional call it and then return nullopt.
bool Fail(const QString& why) {
  g_lastError = why;
  return false;
}

// QSaveFile writes to a temporary file and replaces `path` only on commit. A failed open, a short
// write or a failed commit leaves any earlier file untouched.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return Fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  return true;
}

}  // namespace camsim_detail

using camsim_detail::AppendBigEndian32;
using camsim_detail::AppendLittleEndian32;
using camsim_detail::Fail;

namespace {

constexpr int kMaxSamples = 9000;  // the viewer refuses recordings with more
// Every box starts with a 4-byte big-endian size (which counts the header itself) and a 4-byte
// type.
constexpr qint64 kBoxHeader = 8;
// Whole version-0 mvhd box, header included.
constexpr qint64 kMvhdSize = 108;
constexpr qint64 kMaxBoxSize = 0x7FFFFFFF;  // the viewer reads sizes as signed 32-bit numbers
constexpr int kFfmpegTimeoutMs = 10 * 60 * 1000;
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uint32_t BigEndian32(const unsigned char* b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}
uint32_t LittleEndian32(const unsigned char* b) {
  return uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | uint32_t{b[0]};
}

// Reads exactly `length` bytes at `offset`, never past the end of the file.
bool ReadAt(QFile& file, qint64 offset, void* buffer, qint64 length) {
  // The bound is written as `length > size - offset` rather than `offset + length > size`, so huge
  // values cannot overflow the sum.
  if (offset < 0 || length < 0 || offset > file.size() || length > file.size() - offset) return false;
  return file.seek(offset) && file.read(static_cast<char*>(buffer), length) == length;
}

// `offset` is where the header starts, and `size` includes the 8 header bytes, so the next sibling
// starts at offset + size.
struct Box {
  qint64 offset = 0, size = 0;
  QByteArray type;
};

// The box header at `offset`, when its 32-bit size covers at least the header and stays inside
// [offset, end). Sizes 0 ("to the end") and 1 (64-bit) are not what the camera writes.
std::optional<Box> BoxAt(QFile& file, qint64 offset, qint64 end) {
  unsigned char h[8];
  // `offset > end - 8` rejects a header that would cross `end`, which also stops walks at the end
  // of a parent box.
  if (offset > end - kBoxHeader || !ReadAt(file, offset, h, kBoxHeader)) return std::nullopt;
  const qint64 size = BigEndian32(h);
  if (size < kBoxHeader || size > end - offset) return std::nullopt;
  return Box{offset, size, QByteArray(reinterpret_cast<const char*>(h + 4), 4)};
}

// Used in refusal messages, for example "mdat box of 5000 bytes at 40".
QString Label(const Box& box) {
  return QStringLiteral("%1 box of %2 bytes at %3")
      .arg(QString::fromLatin1(box.type))
      .arg(box.size)
      .arg(box.offset);
}

bool CheckVideo(int width, int height, int seconds, int fps) {
  // Sizes are kept even because the clip is encoded as yuv420p, which halves chroma in both
  // directions.
  if (width < 16 || height < 16 || width > 4096 || height > 4096 || width % 2 || height % 2)
    return Fail(QStringLiteral("video size %1x%2: both must be even, 16 to 4096").arg(width).arg(height));
  if (seconds < 1 || seconds > 3600)
    return Fail(QStringLiteral("clip length %1 s: must be 1 to 3600").arg(seconds));
  if (fps < 1 || fps > 120) return Fail(QStringLiteral("frame rate %1: must be 1 to 120").arg(fps));
  return true;
}

// A black band along the bottom with kFrameCodeBits white or black blocks: the frame's index in
// binary, lowest bit on the left. Blocks are large so scaling and compression keep them readable.
QString FrameCodeFilter(int width, int height) {
  // The band is the bottom sixth of the frame: for a height of 480, bandTop is 400 and bandHeight
  // is 80.
  const int bandTop = height - height / 6;
  const int bandHeight = height - bandTop;
  QStringList boxes;
  boxes << QStringLiteral("drawbox=x=0:y=%1:w=%2:h=%3:color=black:t=fill")
               .arg(bandTop)
               .arg(width)
               .arg(bandHeight);
  for (int bit = 0; bit < kFrameCodeBits; ++bit) {
    // Integer division makes the blocks tile the full width with no gap or overlap. The 2-pixel
    // inset on each side leaves black seams between neighbouring blocks.
    const int x0 = bit * width / kFrameCodeBits;
    const int x1 = (bit + 1) * width / kFrameCodeBits;
    // `n` is ffmpeg's frame number, and floor(n / 2^bit) mod 2 is that bit of n. Frame 5 (binary
    // 101) therefore lights blocks 0 and 2.
    boxes << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=white:t=fill:enable='mod(floor(n/%5),2)'")
                 .arg(x0 + 2)
                 .arg(bandTop + 2)
                 .arg(x1 - x0 - 4)
                 .arg(bandHeight - 4)
                 .arg(1 << bit);
  }
  // Comma-joined so the drawbox filters form one chain, applied in order, black band first.
  return boxes.join(u',');
}

// ffmpeg encoding one clip in the background, so a pair's two channels encode at the same time.
class FfmpegJob {
 public:
  // Validates the inputs, builds the ffmpeg command and launches it without waiting. Finish must
  // be called afterwards to wait for ffmpeg and move the finished file into place.
  bool Start(const QString& out, int width, int height, int seconds, int fps, const QString& label,
             const QDateTime& startUtc, bool frameCode = false) {
    out_ = out;
    part_ = out + QStringLiteral(".part");  // the output appears whole or not at all
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) return Fail(QStringLiteral("ffmpeg is not installed (not found on the PATH)"));
    if (!startUtc.isValid()) return Fail(QStringLiteral("no start time"));
    if (!CheckVideo(width, height, seconds, fps)) return false;

    // The label goes into filter syntax, where quotes, colons and backslashes mean something.
    QString text;
    // Only ASCII letters and digits, space, '-' and '_' survive; everything else becomes '_', so
    // "a:b'c" is drawn as "a_b_c".
    for (QChar c : label)
      text += (c.isLetterOrNumber() && c.unicode() < 128) || c == u' ' || c == u'-' || c == u'_'
                  ? c
                  : QChar(u'_');
    // Falls back to drawtext's default font lookup when the DejaVu file is absent.
    QString font;
    if (QFileInfo::exists(QString::fromLatin1(kDejaVuSans)))
      font = QStringLiteral("fontfile=%1:").arg(QString::fromLatin1(kDejaVuSans));
    // drawtext expands %{pts:gmtime:OFFSET} to UTC wall-clock time at the start second plus the
    // frame's timestamp, so the overlay clock advances with the clip. The colons are escaped for
    // the filter parser. Font size is height/16 but at least 8: 30 at a height of 480.
    const QString draw = QStringLiteral(
                             "drawtext=%1text='%2  %{pts\\:gmtime\\:%3}':x=6:y=6:fontsize=%4:fontcolor=white:"
                             "box=1:boxcolor=black@0.55:boxborderw=3")
                             .arg(font, text)
                             .arg(startUtc.toSecsSinceEpoch())
                             .arg(std::max(8, height / 16));
    const QString filters = frameCode ? FrameCodeFilter(width, height) + u',' + draw : draw;
    // About one bit per pixel per 25 frames: 640x480 at 30 fps gives 368640 bit/s, with a floor of
    // 40000.
    const qint64 bitrate = std::max<qint64>(40000, qint64{width} * height * fps / 25);
    // "-g fps" puts a keyframe every second. "-brand mp42" produces the major brand that
    // ToCameraLayout requires. "-f mp4" is needed because the ".part" extension would not tell
    // ffmpeg the format.
    const QStringList args = {QStringLiteral("-hide_banner"),
                              QStringLiteral("-nostdin"),
                              QStringLiteral("-loglevel"),
                              QStringLiteral("error"),
                              QStringLiteral("-y"),
                              QStringLiteral("-f"),
                              QStringLiteral("lavfi"),
                              QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                                  .arg(width)
                                  .arg(height)
                                  .arg(fps)
                                  .arg(seconds),
                              QStringLiteral("-vf"),
                              filters,
                              QStringLiteral("-an"),
                              QStringLiteral("-c:v"),
                              QStringLiteral("libx264"),
                              QStringLiteral("-preset"),
                              QStringLiteral("ultrafast"),
                              QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuv420p"),
                              QStringLiteral("-b:v"),
                              QString::number(bitrate),
                              QStringLiteral("-g"),
                              QString::number(fps),
                              QStringLiteral("-brand"),
                              QStringLiteral("mp42"),
                              QStringLiteral("-f"),
                              QStringLiteral("mp4"),
                              part_};
    process_ = std::make_unique<QProcess>();
    // Merging stdout and stderr lets Finish read ffmpeg's error text with a single readAll.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(ffmpeg, args);
    // On a failed launch the process is dropped, so a later Finish returns false instead of
    // waiting on it.
    if (!process_->waitForStarted()) {
      const QString why = process_->errorString();
      process_.reset();
      return Fail(QStringLiteral("cannot start ffmpeg: %1").arg(why));
    }
    return true;
  }

  // Waits up to ten minutes and kills ffmpeg on timeout. Success requires a normal exit, code 0
  // and a non-empty .part file; the .part file is then renamed over `out`. On every failure path
  // the .part file is removed.
  bool Finish() {
    if (!process_) return false;
    const bool done = process_->waitForFinished(kFfmpegTimeoutMs);
    if (!done) {
      process_->kill();
      process_->waitForFinished();
    }
    // Only the last 600 characters of this output go into the error message.
    const QString output = QString::fromLocal8Bit(process_->readAll()).trimmed();
    const bool ok = done && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0 &&
                    QFileInfo(part_).size() > 0;
    const int code = process_->exitCode();
    process_.reset();
    if (ok) {
      // QFile::rename does not overwrite an existing file, so any old output is removed first.
      QFile::remove(out_);
      if (QFile::rename(part_, out_)) return true;
      QFile::remove(part_);
      return Fail(QStringLiteral("cannot write %1").arg(out_));
    }
    QFile::remove(part_);
    return Fail(done ? QStringLiteral("ffmpeg failed (exit code %1) making %2: %3")
                           .arg(code)
                           .arg(out_, output.right(600))
                     : QStringLiteral("ffmpeg did not finish %1 within ten minutes").arg(out_));
  }

 private:
  std::unique_ptr<QProcess> process_;
  QString out_, part_;
};

}  // namespace

QString CamSimError() {
  return camsim_detail::g_lastError;
}

// Samples the centre of each block along the band's middle row and returns the frame index, or -1
// when the picture is too small or the band is missing.
int ReadFrameCode(const QImage& picture) {
  // The code fills the picture's width; a letterboxed frame is cut to its picture first.
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  if (img.width() < kFrameCodeBits * 2 || img.height() < 12) return -1;
  const int bandTop = img.height() - img.height() / 6;
  // Middle row of the band: a height of 480 gives bandTop 400 and y 440.
  const int y = (bandTop + img.height()) / 2;
  int value = 0;
  for (int bit = 0; bit < kFrameCodeBits; ++bit) {
    // Centre of block `bit`, taken from the same even split of the width that FrameCodeFilter
    // uses, so small rounding differences still land inside the block.
    const int x = (2 * bit + 1) * img.width() / (2 * kFrameCodeBits);
    if (qGray(img.pixel(x, y)) > 128) value |= 1 << bit;
  }
  // The band's left edge is black in every frame: a picture without the band is no code.
  if (qGray(img.pixel(0, y)) > 64) return -1;
  return value;
}

bool FfmpegAvailable() {
  return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// Any non-zero channel is named as channel 1. The time is converted to UTC before formatting, so
// local-time inputs give the same name.
QString RecordingFileName(int channel, const QDateTime& startUtc) {
  return QStringLiteral("drf%1_%2.mp4")
      .arg(channel == 0 ? 0 : 1)
      .arg(startUtc.toUTC().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

// Single clip without frame code, encoded synchronously.
bool MakeVideo(const QString& out, int width, int height, int seconds, int fps, const QString& label,
               const QDateTime& startUtc) {
  FfmpegJob job;
  return job.Start(out, width, height, seconds, fps, label, startUtc) && job.Finish();
}

// DRVD holds a TIME child (4 bytes per sample) and, in the Full layout, SENS (three floats, 12
// bytes) and GPSI (12-byte latitude, 12-byte longitude, 4-byte speed: 28 bytes). Box sizes are
// big-endian and record fields little-endian. For 10 samples: TIME 48, SENS 128, GPSI 288, DRVD
// 8+48+128+288 = 472.
std::optional<QByteArray> DriveDataContainer(const std::vector<DriveSample>& samples,
                                             DriveDataLayout layout) {
  if (samples.size() > static_cast<size_t>(kMaxSamples)) {
    Fail(QStringLiteral("%1 samples: the viewer refuses more than %2 in one recording")
             .arg(samples.size())
             .arg(kMaxSamples));
    return std::nullopt;
  }
  const uint32_t n = static_cast<uint32_t>(samples.size());
  // SENS and GPSI are built even for a TIME-only layout, so the position-length check refuses the
  // same inputs in both layouts.
  QByteArray times, sens, gpsi;
  AppendBigEndian32(times, 8 + 4 * n);
  times += "TIME";
  AppendBigEndian32(sens, 8 + 12 * n);
  sens += "SENS";
  AppendBigEndian32(gpsi, 8 + 28 * n);
  gpsi += "GPSI";
  for (const DriveSample& s : samples) {
    AppendLittleEndian32(times, s.stamp);
    for (float v : {s.x, s.y, s.z}) AppendLittleEndian32(sens, std::bit_cast<uint32_t>(v));
    for (const QByteArray* text : {&s.latitude, &s.longitude}) {
      // Shorter text is zero-padded to 12 bytes. Exactly 12 bytes leaves no terminator, which the
      // reader handles by limiting qstrnlen to 12.
      if (text->size() > 12) {
        Fail(QStringLiteral("position text \"%1\" is longer than 12 bytes").arg(QString::fromLatin1(*text)));
        return std::nullopt;
      }
      gpsi += *text;
      gpsi += QByteArray(12 - text->size(), '\0');
    }
    AppendLittleEndian32(gpsi, s.speedTenths);
  }
  QByteArray children = times;
  if (layout == DriveDataLayout::Full) children += sens + gpsi;
  QByteArray box;
  AppendBigEndian32(box, static_cast<uint32_t>(8 + children.size()));
  box += "DRVD";
  box += children;
  return box;
}

// Checks that the ffmpeg file is exactly ftyp, an 8-byte free box, mdat and moov, ending at the
// end of the file. It then writes ftyp widened by 8 bytes, copies mdat and moov byte for byte, and
// appends the drive-data box when `samples` is given.
bool ToCameraLayout(const QString& ffmpegMp4, const QString& out, const std::vector<DriveSample>* samples,
                    DriveDataLayout layout) {
  QFile in(ffmpegMp4);
  if (!in.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("cannot open %1: %2").arg(ffmpegMp4, in.errorString()));
  const qint64 end = in.size();
  auto refuse = [&](const QString& why) {
    return Fail(QStringLiteral("%1 is not laid out as ffmpeg writes it (ftyp, free, mdat, moov): %2")
                    .arg(ffmpegMp4, why));
  };

  const std::optional<Box> ftyp = BoxAt(in, 0, end);
  if (!ftyp || ftyp->type != "ftyp") return refuse(QStringLiteral("no ftyp box at the start"));
  // Major brand, minor version and whole compatible brands: the box must be 16 + 4k bytes.
  if (ftyp->size < 16 || (ftyp->size - 16) % 4 != 0)
    return refuse(Label(*ftyp) + QStringLiteral(" has a broken size"));
  QByteArray ftypBytes(static_cast<qsizetype>(ftyp->size), '\0');
  if (!ReadAt(in, 0, ftypBytes.data(), ftyp->size)) return refuse(QStringLiteral("cannot read ftyp"));
  // Accepts any major brand beginning with "mp4", such as mp41 or mp42.
  if (!ftypBytes.mid(8, 3).startsWith("mp4"))
    return refuse(QStringLiteral("major brand \"%1\" is not mp4x (use -brand mp42)")
                      .arg(QString::fromLatin1(ftypBytes.mid(8, 4))));

  // The free box must be exactly 8 bytes because those bytes become part of ftyp. mdat then stays
  // at the same file offset, so the chunk offsets stored in moov remain correct without rewriting.
  const std::optional<Box> free = BoxAt(in, ftyp->size, end);
  if (!free || free->type != "free" || free->size != 8)
    return refuse(free ? Label(*free) + QStringLiteral(" where an 8-byte free box belongs")
                       : QStringLiteral("nothing after ftyp"));
  const std::optional<Box> mdat = BoxAt(in, free->offset + free->size, end);
  if (!mdat || mdat->type != "mdat")
    return refuse(mdat ? Label(*mdat) + QStringLiteral(" where mdat belongs")
                       : QStringLiteral("no whole mdat box after free"));
  const std::optional<Box> moov = BoxAt(in, mdat->offset + mdat->size, end);
  if (!moov || moov->type != "moov")
    return refuse(moov ? Label(*moov) + QStringLiteral(" where moov belongs")
                       : QStringLiteral("no whole moov box after mdat"));
  // Nothing may follow moov: the drive-data box goes right after it, and the reader looks for it
  // there.
  if (moov->offset + moov->size != end)
    return refuse(QStringLiteral("%1 bytes follow moov").arg(end - moov->offset - moov->size));
  if (mdat->size > kMaxBoxSize || moov->size > kMaxBoxSize)
    return refuse(QStringLiteral("a box is over 2 GB"));

  // The viewer wants a version-0 mvhd (108 bytes) first in moov, with a non-zero duration.
  unsigned char mvhd[kMvhdSize];
  // mvhd must be moov's first child, at moov offset + 8. Byte 8 of mvhd is its version. In version
  // 0 the duration sits at byte 24, after the header, version/flags, creation time, modification
  // time and timescale.
  if (moov->size < kBoxHeader + kMvhdSize || !ReadAt(in, moov->offset + kBoxHeader, mvhd, kMvhdSize))
    return refuse(QStringLiteral("moov is too small for its mvhd"));
  if (BigEndian32(mvhd) != kMvhdSize || std::memcmp(mvhd + 4, "mvhd", 4) != 0 || mvhd[8] != 0)
    return refuse(QStringLiteral("moov does not start with a version-0 mvhd of 108 bytes"));
  if (BigEndian32(mvhd + 24) == 0) return refuse(QStringLiteral("the movie duration is 0"));

  std::optional<QByteArray> container;
  if (samples) {
    // Built before the output is opened, so a refused sample list leaves `out` untouched.
    container = DriveDataContainer(*samples, layout);
    if (!container) return false;
  }

  QSaveFile file(out);
  if (!file.open(QIODevice::WriteOnly))
    return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
  // ftyp takes the free box's 8 bytes as two more compatible brands; mdat stays where it was.
  QByteArray head;
  // For example, a 32-byte ffmpeg ftyp becomes 40 bytes, ending at offset 40, exactly where mdat
  // already began (32 + 8 for free).
  AppendBigEndian32(head, static_cast<uint32_t>(ftyp->size + 8));
  head += ftypBytes.mid(4);
  head += "isommp41";
  bool ok = file.write(head) == head.size();
  QByteArray block;
  // Copies from mdat's start to the end of the file (mdat, then moov) in blocks of at most 1 MiB,
  // stopping at the first failed read or write.
  for (qint64 at = mdat->offset; ok && at < end;) {
    const qint64 n = std::min<qint64>(1 << 20, end - at);
    block.resize(static_cast<qsizetype>(n));
    ok = ReadAt(in, at, block.data(), n) && file.write(block) == n;
    at += n;
  }
  if (ok && container) ok = file.write(*container) == container->size();
  if (!ok || !file.commit()) return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
  return true;
}

// Reads the camera layout: ftyp directly followed by mdat, then moov. The box after moov is read
// as the drive-data container, and its first child as the time stamps. SENS and GPSI children fill
// the matching fields of the same samples by index.
std::optional<std::vector<DriveSample>> ReadCameraDriveData(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    Fail(QStringLiteral("cannot open %1").arg(path));
    return std::nullopt;
  }
  const qint64 end = in.size();
  auto none = [&](const QString& why) -> std::optional<std::vector<DriveSample>> {
    Fail(QStringLiteral("%1: %2").arg(path, why));
    return std::nullopt;
  };
  if (IsEncryptedRecording(path)) return none(QStringLiteral("not a plain recording (encrypted?)"));
  const std::optional<Box> ftyp = BoxAt(in, 0, end);
  const std::optional<Box> mdat = ftyp ? BoxAt(in, ftyp->size, end) : std::nullopt;
  const std::optional<Box> moov =
      mdat && mdat->type == "mdat" ? BoxAt(in, mdat->offset + mdat->size, end) : std::nullopt;
  if (!moov || moov->type != "moov") return none(QStringLiteral("not in the camera's layout"));
  const std::optional<Box> container = BoxAt(in, moov->offset + moov->size, end);
  if (!container) return none(QStringLiteral("has no drive data"));
  const qint64 inner = container->offset + container->size;
  const std::optional<Box> times = BoxAt(in, container->offset + kBoxHeader, inner);
  if (!times) return none(QStringLiteral("has no time box"));

  constexpr qint64 kMaxRead = 100000;
  // The sample count comes from TIME's size: 48 bytes gives 10 samples. kMaxRead bounds the
  // allocation for a corrupt size.
  const qint64 count = (times->size - kBoxHeader) / 4;
  if (count > kMaxRead) return none(QStringLiteral("has too many samples"));
  std::vector<DriveSample> samples(static_cast<size_t>(count));
  QByteArray bytes(static_cast<qsizetype>(count * 4), '\0');
  if (!ReadAt(in, times->offset + kBoxHeader, bytes.data(), count * 4))
    return none(QStringLiteral("cannot read stamps"));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (qint64 i = 0; i < count; ++i) samples[static_cast<size_t>(i)].stamp = LittleEndian32(p + 4 * i);

  // Walks the remaining children up to the container's end, skipping other types. A child whose
  // header fails BoxAt ends the walk.
  for (std::optional<Box> box = BoxAt(in, times->offset + times->size, inner); box;
       box = BoxAt(in, box->offset + box->size, inner)) {
    const qint64 record = box->type == "SENS" ? 12 : box->type == "GPSI" ? 28 : 0;
    if (record == 0) continue;
    // Records beyond the stamp count are ignored. With fewer records, the remaining samples keep
    // their default values.
    const qint64 n = std::min((box->size - kBoxHeader) / record, count);
    bytes.resize(static_cast<qsizetype>(n * record));
    if (!ReadAt(in, box->offset + kBoxHeader, bytes.data(), n * record))
      return none(QStringLiteral("cannot read ") + QString::fromLatin1(box->type));
    p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qint64 i = 0; i < n; ++i) {
      DriveSample& s = samples[static_cast<size_t>(i)];
      const unsigned char* r = p + i * record;
      if (record == 12) {
        s.x = std::bit_cast<float>(LittleEndian32(r));
        s.y = std::bit_cast<float>(LittleEndian32(r + 4));
        s.z = std::bit_cast<float>(LittleEndian32(r + 8));
      } else {
        // qstrnlen stops at the first zero byte, which drops the writer's padding; a full 12-byte
        // field is kept whole.
        s.latitude =
            QByteArray(reinterpret_cast<const char*>(r), qstrnlen(reinterpret_cast<const char*>(r), 12));
        s.longitude = QByteArray(reinterpret_cast<const char*>(r + 12),
                                 qstrnlen(reinterpret_cast<const char*>(r + 12), 12));
        s.speedTenths = LittleEndian32(r + 24);
      }
    }
  }
  return samples;
}

// Writes the front recording, and the rear one when `withRear` is set, into `folder`, with names
// from RecordingFileName. Intermediate files live in a temporary folder that is removed on return.
bool WriteRecordingPair(const QString& folder, const QDateTime& startUtc, const PairOptions& options) {
  if (folder.isEmpty() || !startUtc.isValid())
    return Fail(QStringLiteral("a pair needs a folder and a start time"));
  const QDateTime start = startUtc.toUTC();
  std::vector<DriveSample> samples;
  switch (options.driveData) {
    case DriveDataSource::Synthetic:
      // Ten samples a second, fewer on clips so long that the viewer's 9000 would be passed.
      samples = SyntheticDrive(start, options.seconds,
                               std::clamp(kMaxSamples / std::max(options.seconds, 1), 1, 10), options.seed,
                               options.profile);
      break;
    case DriveDataSource::Csv: {
      QString error;
      std::optional<std::vector<DriveSample>> read = ReadDriveCsv(options.csvPath, &error);
      if (!read) return Fail(error);
      samples = std::move(*read);
      break;
    }
    case DriveDataSource::Given:
      samples = options.samples;
      break;
    case DriveDataSource::None:
      break;
  }
  // A null pointer makes ToCameraLayout write no DRVD box. Any other source, even with an empty
  // list, gets a container.
  const std::vector<DriveSample>* data = options.driveData == DriveDataSource::None ? nullptr : &samples;
  // Everything that can be refused is refused before any time goes into video or any folder is made.
  if (data && !DriveDataContainer(samples, options.layout)) return false;
  if (!CheckVideo(options.front.width(), options.front.height(), options.seconds, options.fps) ||
      (options.withRear &&
       !CheckVideo(options.rear.width(), options.rear.height(), options.seconds, options.fps)))
    return false;
  // An empty password means the recordings stay unencrypted.
  if (!options.password.isEmpty() && (options.password.size() > 15 || options.password.contains('\0')))
    return Fail(QStringLiteral("a password is 1 to 15 bytes without a zero byte"));

  if (!QDir().mkpath(folder)) return Fail(QStringLiteral("cannot make the folder %1").arg(folder));
  QTemporaryDir work;
  if (!work.isValid())
    return Fail(QStringLiteral("cannot make a temporary folder: %1").arg(work.errorString()));

  const int channels = options.withRear ? 2 : 1;
  const std::array<QSize, 2> sizes = {options.front, options.rear};
  const std::array<QString, 2> labels = {QStringLiteral("FRONT"), QStringLiteral("REAR")};
  std::array<FfmpegJob, 2> jobs;
  std::array<bool, 2> ok = {false, false};
  QString firstError;
  // Every job is started before any is waited on, so the two ffmpeg processes encode at the same
  // time. The first message is captured at once because any later Fail overwrites g_lastError.
  for (int c = 0; c < channels; ++c) {
    const QSize size = sizes[static_cast<size_t>(c)];
    ok[static_cast<size_t>(c)] = jobs[static_cast<size_t>(c)].Start(
        work.filePath(QStringLiteral("raw%1.mp4").arg(c)), size.width(), size.height(), options.seconds,
        options.fps, labels[static_cast<size_t>(c)], start, options.frameCode);
    if (!ok[static_cast<size_t>(c)] && firstError.isEmpty()) firstError = CamSimError();
  }
  // Each started job is finished even after another job has failed, so no ffmpeg process outlives
  // this call.
  for (int c = 0; c < channels; ++c) {
    if (ok[static_cast<size_t>(c)]) ok[static_cast<size_t>(c)] = jobs[static_cast<size_t>(c)].Finish();
    if (!ok[static_cast<size_t>(c)] && firstError.isEmpty()) firstError = CamSimError();
  }
  if (!firstError.isEmpty()) return Fail(firstError);

  for (int c = 0; c < channels; ++c) {
    const QString raw = work.filePath(QStringLiteral("raw%1.mp4").arg(c));
    const QString target = QDir(folder).filePath(RecordingFileName(c, start));
    if (options.password.isEmpty()) {
      if (!ToCameraLayout(raw, target, data, options.layout)) return false;
      continue;
    }
    // Encrypted output goes through a plain camera-layout file in the temporary folder. Only the
    // encrypted file reaches `folder`.
    const QString plain = work.filePath(QStringLiteral("plain%1.mp4").arg(c));
    if (!ToCameraLayout(raw, plain, data, options.layout)) return false;
    if (!EncryptRecording(plain, target, options.password))
      return Fail(QStringLiteral("cannot encrypt %1").arg(target));
  }
  return true;
}

}  // namespace kv
