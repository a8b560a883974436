/*
 * Checks the camera simulator end to end. It covers rewriting an ffmpeg clip into the camera's box
 * order with a drive-data container after moov, the limits that container keeps, reading the
 * result back through the viewer's readers, encrypted recording pairs, CSV and synthetic drive
 * sources, event text files, driving logs, the Setup folder and a whole demo card. Boxes and Types
 * walk top-level MP4 boxes so layouts can be compared by offset and type. RawClip builds one real
 * clip per process and shares it across tests, while TinyMp4 hand-builds byte-exact files for the
 * refusal cases. Tests that need ffmpeg start with SKIP_WITHOUT_FFMPEG.
 */
#include "camsim/CameraFile.h"
#include "camsim/CardFiles.h"
#include "camsim/DriveData.h"
#include "common/Geodesy.h"
#include "common/RecordingFormat.h"
#include "common/TimeStamp.h"
#include "crypto/EncryptedRecording.h"
#include "map/DrivingLog.h"
#include "platform/ProfileFile.h"
#include "platform/Prompts.h"
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace kv {
namespace {

using test::TempHome;

// Expands to a bare if statement, so it must stand alone as the first statement of a test; an else
// written after it would bind to this if.
#define SKIP_WITHOUT_FFMPEG() \
  if (!FfmpegAvailable()) KV_SKIP_OR_FAIL_IN_CI("ffmpeg is not installed")

const QDateTime kStart(QDate(2026, 11, 14), QTime(8, 15, 0), QTimeZone::utc());
const uint32_t kStartStamp = static_cast<uint32_t>(kStart.toSecsSinceEpoch());

// Reads a big-endian 32-bit value at byte offset `at`. Callers keep at + 4 inside `b`, as Boxes
// does by requiring 8 header bytes before each read.
uint32_t Be32(const QByteArray& b, qint64 at) { return qFromBigEndian<quint32>(b.constData() + at); }

// One top-level box: where its header starts, its size from the header (the 8-byte header
// included) and its four-character type.
struct BoxView {
  qint64 offset;
  qint64 size;
  QByteArray type;
};

// The boxes laid end to end from `from` to `to`; stops at a size that does not fit.
std::vector<BoxView> Boxes(const QByteArray& file, qint64 from, qint64 to) {
  std::vector<BoxView> boxes;
  // Needs a whole 8-byte header. A size below 8 (so also the 0 and 1 forms), or one running past
  // `to`, ends the walk instead of being followed.
  while (from + 8 <= to) {
    const qint64 size = Be32(file, from);
    if (size < 8 || size > to - from) break;
    // The type is the 4 bytes after the size. For example, a 32-byte ftyp at 0 gives {0, 32,
    // "ftyp"}, and the next box is read at 32.
    boxes.push_back({from, size, file.mid(from + 4, 4)});
    from += size;
  }
  return boxes;
}

// Keeps only the types, in file order, so a whole layout can be compared against one expected
// list.
std::vector<QByteArray> Types(const std::vector<BoxView>& boxes) {
  std::vector<QByteArray> types;
  for (const BoxView& b : boxes) types.push_back(b.type);
  return types;
}

// Values at the edges of every field: negative G, a 12-byte text with no room for a terminator,
// a southern and western position, speeds that truncate.
std::vector<DriveSample> KnownSamples() {
  // The field order is stamp, x, y, z, latitude, longitude, speed in tenths. The speeds 1234, 9
  // and 600000 read back as 123, 0 and 60000 after division by 10. The last stamp is 59 s after
  // the first, the final second of that minute.
  return {
      {kStartStamp, -1.25f, 0.5f, 0.0078125f, "3728.2000", "12702.4000", 1234},
      {kStartStamp, 0.0f, -0.3f, 2.5f, "-3735.1234", "-12700.6000", 0},
      {kStartStamp + 1, 1e-7f, 0.1f, -0.2f, "123456789012", "1", 9},
      {kStartStamp + 59, 0.7f, 0.7f, 0.7f, "", "", 600000},
  };
}

// Every file is read through TempHome so a failed read looks the same in all tests.
QByteArray Read(const QString& path) { return TempHome::Read(path); }

// A tiny clip, made once per process: ffmpeg is the slow part of these tests.
const QString& RawClip() {
  static TempHome* folder = new TempHome;  // lives for the whole run
  // The lambda runs once. If ffmpeg fails, the path stays empty and every later call returns that
  // empty string without retrying; callers assert it is non-empty and print CamSimError. The clip
  // is 160x90 and two seconds long.
  static const QString path = [] {
    const QString p = folder->File(QStringLiteral("raw.mp4"));
    return MakeVideo(p, 160, 90, 2, 10, QStringLiteral("FRONT"), kStart) ? p : QString();
  }();
  return path;
}

TEST(CameraLayoutTest, BoxesFollowTheCameraOrder) {
  SKIP_WITHOUT_FFMPEG();
  ASSERT_FALSE(RawClip().isEmpty()) << CamSimError().toStdString();
  const QByteArray raw = Read(RawClip());
  const std::vector<BoxView> rawBoxes = Boxes(raw, 0, raw.size());
  // ffmpeg's own order, which the converter requires: ftyp, a free box, mdat, then moov.
  ASSERT_EQ(Types(rawBoxes), (std::vector<QByteArray>{"ftyp", "free", "mdat", "moov"}));
  const std::vector<DriveSample> samples = KnownSamples();
  // Sample count used to size the container's children below; it is 4 with KnownSamples.
  const qint64 n = static_cast<qint64>(samples.size());

  struct Case {
    const char* name;
    // A null pointer means no drive data at all, so no container is appended whatever the layout
    // says.
    const std::vector<DriveSample>* samples;
    DriveDataLayout layout;
    std::vector<QByteArray> children;
  };
  const Case cases[] = {
      {"full", &samples, DriveDataLayout::Full, {"TIME", "SENS", "GPSI"}},
      {"time only", &samples, DriveDataLayout::TimeOnly, {"TIME"}},
      {"no drive data", nullptr, DriveDataLayout::Full, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const QString out = home.File(QStringLiteral("drf0_20261114_081500.mp4"));
    ASSERT_TRUE(ToCameraLayout(RawClip(), out, c.samples, c.layout)) << CamSimError().toStdString();
    const QByteArray file = Read(out);
    const std::vector<BoxView> boxes = Boxes(file, 0, file.size());
    // ftyp, mdat and moov must survive in every case; the free box is gone.
    ASSERT_GE(boxes.size(), 3u);

    // ftyp took the free box's 8 bytes, so mdat and everything after it kept its offset.
    EXPECT_EQ(file.mid(4, 7), "ftypmp4");
    EXPECT_EQ(boxes[0].size, rawBoxes[0].size + 8);
    EXPECT_EQ(boxes[0].size, 40);  // ffmpeg's 32-byte ftyp with two more brands
    // ftyp's original payload is unchanged byte for byte; only its size field differs, and the 8
    // added bytes come after that payload.
    EXPECT_EQ(file.left(rawBoxes[0].size).mid(8), raw.left(rawBoxes[0].size).mid(8));
    EXPECT_EQ(boxes[1].type, "mdat");
    EXPECT_EQ(boxes[1].offset, rawBoxes[2].offset);
    const qint64 moovEnd = rawBoxes[3].offset + rawBoxes[3].size;
    // Everything from mdat through the end of moov is copied unchanged, since neither box moved.
    EXPECT_EQ(file.mid(boxes[1].offset, moovEnd - boxes[1].offset), raw.mid(rawBoxes[2].offset));
    EXPECT_EQ(boxes[2].type, "moov");
    // moov's first child is a 108-byte mvhd (100-byte payload plus header), the version-0 form.
    EXPECT_EQ(file.mid(boxes[2].offset + 8, 8), QByteArray("\0\0\0\x6Cmvhd", 8));

    if (c.children.empty()) {
      // Without samples, the output ends exactly where the raw file's moov ended.
      EXPECT_EQ(file.size(), moovEnd);
      EXPECT_EQ(boxes.size(), 3u);
      continue;
    }
    // The container follows moov and the file ends exactly where it does.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3].offset, moovEnd);
    EXPECT_EQ(boxes[3].offset + boxes[3].size, file.size());
    // The children start after the container's own 8-byte header.
    const std::vector<BoxView> children = Boxes(file, boxes[3].offset + 8, file.size());
    EXPECT_EQ(Types(children), c.children);
    // Bytes per sample in TIME, SENS and GPSI. With n = 4 the children are 24, 56 and 120 bytes;
    // the time-only case checks just the first.
    const qint64 record[] = {4, 12, 28};
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i].size, 8 + record[i] * n);
  }
}

TEST(CameraLayoutTest, MakeVideoSaysWhyItFailed) {
  SKIP_WITHOUT_FFMPEG();
  TempHome home;
  struct Case {
    const char* name;
    QString out;
    int width;
    QByteArray path;  // the PATH ffmpeg is looked up in
    const char* says;
  };
  // Saved so each case can put it back; later tests must still find ffmpeg.
  const QByteArray path = qgetenv("PATH");
  const Case cases[] = {
      {"ffmpeg missing", home.File(QStringLiteral("a.mp4")), 160, "", "not installed"},
      {"ffmpeg failing", home.File(QStringLiteral("no/such/folder/a.mp4")), 160, path, "ffmpeg failed"},
      {"odd width", home.File(QStringLiteral("a.mp4")), 161, path, "even"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("PATH", c.path);
    EXPECT_FALSE(MakeVideo(c.out, c.width, 90, 1, 10, QStringLiteral("FRONT"), kStart));
    // Restored before any check, so a failing expectation cannot leave PATH broken for the rest of
    // the run.
    qputenv("PATH", path);
    EXPECT_TRUE(CamSimError().contains(QString::fromLatin1(c.says))) << CamSimError().toStdString();
    // The cases share one folder, so this also proves no earlier case left a partial file behind.
    EXPECT_TRUE(QDir(home.Path()).entryList(QDir::Files).isEmpty()) << "no partial file";
  }
}

// A minimal MP4 in ffmpeg's order, for the cases that need no real video.
struct TinyMp4 {
  // The major brand written first in ftyp; the converter accepts only "mp42".
  QByteArray brand = "mp42";
  // The whole free box size, header included. 8 is an empty free box, and 0 leaves the box out.
  qint64 freeSize = 8;
  int mvhdVersion = 0;
  quint32 duration = 2000;
  // Unsigned, so it can wrap: 0u - 48u added to mdat's 48 bytes gives a size field of 0.
  quint32 mdatSizeDelta = 0;  // added to mdat's true size
  bool moovFirst = false;     // the "faststart" order
  // Raw bytes appended after the last box.
  QByteArray trailing;

  // Writes the big-endian size, counting the 8-byte header, then the type and payload.
  static QByteArray Box(const QByteArray& type, const QByteArray& payload) {
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(8 + payload.size()), b.data());
    return b + type + payload;
  }
  QByteArray Bytes() const {
    // Major brand, a 4-byte minor version, then compatible brands mp42 and isom: 24 bytes in all.
    const QByteArray ftyp = Box("ftyp", brand + QByteArray("\0\0\2\0", 4) + "mp42isom");
    const QByteArray free = freeSize ? Box("free", QByteArray(static_cast<qsizetype>(freeSize - 8), '\0')) : QByteArray();
    QByteArray mdat = Box("mdat", QByteArray(40, '\x11'));
    // mdat's payload is 40 bytes, so its true size is 48; the delta is added after the box is
    // built.
    qToBigEndian<quint32>(static_cast<quint32>(mdat.size()) + mdatSizeDelta, mdat.data());
    // Version 0 has a 100-byte payload and version 1 a 112-byte one. The duration goes at the
    // offset each version's mvhd layout uses; everything else stays zero.
    QByteArray mvhd(mvhdVersion ? 112 : 100, '\0');
    mvhd[0] = static_cast<char>(mvhdVersion);
    qToBigEndian<quint32>(duration, mvhd.data() + (mvhdVersion ? 24 : 16));
    const QByteArray moov = Box("moov", Box("mvhd", mvhd));
    // Free, when present, always sits between ftyp and the media boxes, as in ffmpeg's output.
    return ftyp + free + (moovFirst ? moov + mdat : mdat + moov) + trailing;
  }
};

TEST(CameraLayoutTest, RefusesWhatIsNotFfmpegsLayout) {
  struct Case {
    const char* name;
    TinyMp4 mp4;
    bool accepted;
  };
  // Returns a default TinyMp4 with one change applied, so each case differs from the accepted
  // layout in exactly one way.
  auto with = [](auto change) {
    TinyMp4 m;
    change(m);
    return m;
  };
  const Case cases[] = {
      {"ffmpeg's own layout", TinyMp4{}, true},
      {"moov before mdat", with([](TinyMp4& m) { m.moovFirst = true; }), false},
      {"no free box", with([](TinyMp4& m) { m.freeSize = 0; }), false},
      {"free box of 16 bytes", with([](TinyMp4& m) { m.freeSize = 16; }), false},
      {"mdat reaching past the end", with([](TinyMp4& m) { m.mdatSizeDelta = 1000; }), false},
      {"mdat size 0", with([](TinyMp4& m) { m.mdatSizeDelta = 0u - 48u; }), false},
      {"version-1 mvhd", with([](TinyMp4& m) { m.mvhdVersion = 1; }), false},
      {"duration 0", with([](TinyMp4& m) { m.duration = 0; }), false},
      {"major brand isom", with([](TinyMp4& m) { m.brand = "isom"; }), false},
      {"a box after moov", with([](TinyMp4& m) { m.trailing = TinyMp4::Box("udta", "x"); }), false},
  };
  TempHome home;
  const std::vector<DriveSample> samples = KnownSamples();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same input name is rewritten for every case.
    const QString in = home.Write(QStringLiteral("in.mp4"), c.mp4.Bytes());
    const QString out = home.File(QStringLiteral("out.mp4"));
    // Removed first so the existence check reflects only this case.
    QFile::remove(out);
    EXPECT_EQ(ToCameraLayout(in, out, &samples), c.accepted);
    // A refused input must leave no output file behind.
    EXPECT_EQ(QFile::exists(out), c.accepted);
    if (!c.accepted) {
      EXPECT_FALSE(CamSimError().isEmpty());
    }
  }
  // A missing input fails even with no samples, and creates nothing.
  EXPECT_FALSE(ToCameraLayout(home.File(QStringLiteral("missing.mp4")), home.File(QStringLiteral("out2.mp4")), nullptr));
  EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("out2.mp4"))));
}

TEST(CameraLayoutTest, ContainerKeepsToWhatTheViewerReads) {
  // 9000 copies of one sample are still accepted; one more is refused.
  std::vector<DriveSample> samples(9000, KnownSamples()[0]);
  EXPECT_TRUE(DriveDataContainer(samples).has_value());
  samples.push_back(samples.back());
  EXPECT_FALSE(DriveDataContainer(samples).has_value()) << "the viewer refuses 9001 samples";
  std::vector<DriveSample> longText = KnownSamples();
  // '-', five digits, '.', five digits: exactly 12 bytes.
  longText[1].longitude = "-12700.60000";  // 12 bytes fit
  EXPECT_TRUE(DriveDataContainer(longText).has_value());
  longText[1].longitude = "-12700.600000";  // 13 do not
  EXPECT_FALSE(DriveDataContainer(longText).has_value());
}

// Checks every field of `info` against the samples the file was made from.
void ExpectSamples(const RecordingInfo& info, const std::vector<DriveSample>& samples) {
  // An ASSERT here ends only this helper; the calling test goes on.
  ASSERT_EQ(info.sampleCount, static_cast<int>(samples.size()));
  for (size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    const DriveSample& s = samples[i];
    const MetaSample& m = info.samples[i];
    // The stamp is broken down as UTC and must match the GPS date and time field by field.
    const CalendarTime t = BreakDownUtc(s.stamp);
    EXPECT_EQ((std::array{m.gps.year, m.gps.month, m.gps.day, m.gps.hour, m.gps.minute, m.gps.second}),
              (std::array{t.year, t.month, t.day, t.hour, t.minute, t.second}));
    // Compared exactly after widening to double, so the container must keep the float values bit
    // for bit, 1e-7 and 0.0078125 included.
    EXPECT_EQ(m.g.x, static_cast<double>(s.x));
    EXPECT_EQ(m.g.y, static_cast<double>(s.y));
    EXPECT_EQ(m.g.z, static_cast<double>(s.z));
    EXPECT_EQ(QByteArray(m.gps.latitude), s.latitude);
    EXPECT_EQ(QByteArray(m.gps.longitude), s.longitude);
    // Integer division: 1234 tenths read back as 123 and 9 as 0.
    EXPECT_EQ(m.gps.speed, static_cast<int32_t>(s.speedTenths / 10));
  }
}

TEST(CameraLayoutTest, ReadsBackExactlyThroughTheViewer) {
  SKIP_WITHOUT_FFMPEG();
  ASSERT_FALSE(RawClip().isEmpty()) << CamSimError().toStdString();
  ScriptedPrompts prompts;
  // Routes prompts to `prompts`, whose collected message texts must stay empty by the end.
  ScopedPrompts scope(prompts);
  TempHome home;
  const std::vector<DriveSample> samples = KnownSamples();

  const QString full = home.File(QStringLiteral("full.mp4"));
  ASSERT_TRUE(ToCameraLayout(RawClip(), full, &samples));
  RecordingInfo info;
  ASSERT_EQ(ReadRecordingInfo(full, true, info, full), 2);
  ExpectSamples(info, samples);
  EXPECT_DOUBLE_EQ(info.sampleRate, 4 / 2.0);  // four samples over the clip's 2000 ms
  // value_or turns a missing container into size 0, so a read failure shows up as a count
  // mismatch.
  EXPECT_EQ(ReadCameraDriveData(full).value_or(std::vector<DriveSample>{}).size(), samples.size());

  // Time stamps alone: a recording that plays without drive data.
  const QString timeOnly = home.File(QStringLiteral("time.mp4"));
  ASSERT_TRUE(ToCameraLayout(RawClip(), timeOnly, &samples, DriveDataLayout::TimeOnly));
  RecordingInfo none;
  EXPECT_EQ(ReadRecordingInfo(timeOnly, true, none, timeOnly), 2);
  // Same return value as the full file, but with no samples.
  EXPECT_EQ(none.sampleCount, 0);
  EXPECT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join(u'|').toStdString();
}

TEST(RecordingPairTest, EncryptedPairDecryptsToThePlainPair) {
  SKIP_WITHOUT_FFMPEG();
  TempHome home;
  PairOptions options;
  options.front = QSize(160, 90);
  options.rear = QSize(96, 54);
  options.seconds = 2;
  options.fps = 10;
  const QString plainDir = home.File(QStringLiteral("plain")), lockedDir = home.File(QStringLiteral("locked"));
  // Both pairs use identical options apart from the password, so their plain bytes can be
  // compared.
  ASSERT_TRUE(WriteRecordingPair(plainDir, kStart, options)) << CamSimError().toStdString();
  options.password = "1234";
  ASSERT_TRUE(WriteRecordingPair(lockedDir, kStart, options)) << CamSimError().toStdString();

  // Channel 0 names the front file and channel 1 the rear one.
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    const QString name = RecordingFileName(channel, kStart);
    const QByteArray plain = Read(QDir(plainDir).filePath(name));
    const QString locked = QDir(lockedDir).filePath(name);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(IsEncryptedRecording(QDir(plainDir).filePath(name)), 0);
    EXPECT_EQ(IsEncryptedRecording(locked), 1);
    const QString decrypted = home.File(QStringLiteral("decrypted%1.mp4").arg(channel));
    ASSERT_EQ(DecryptRecording(locked, decrypted, "1234"), DecryptResult::Ok);
    const QByteArray bytes = Read(decrypted);
    // Decryption gives back the plain recording with a trailer of kRecordingTrailerSize bytes
    // appended. This relies on both WriteRecordingPair calls producing identical plain bytes.
    ASSERT_EQ(bytes.size(), plain.size() + kRecordingTrailerSize);
    EXPECT_TRUE(bytes.startsWith(plain));
    // The trailer's first 16 bytes are the same bytes passwd.bin holds for that password.
    EXPECT_EQ(bytes.right(kRecordingTrailerSize).left(16), PasswordFileBytes("1234"));
  }
}

TEST(RecordingPairTest, DriveDataComesFromTheChosenSource) {
  SKIP_WITHOUT_FFMPEG();
  ScriptedPrompts prompts;
  ScopedPrompts scope(prompts);
  TempHome home;
  // The first row gives its stamp as date text and the second as seconds since the epoch, one
  // second after kStart.
  const QString csv = home.Write(QStringLiteral("drive.csv"),
                                 "stamp,x,y,z,latitude,longitude,speed_kmh\n"
                                 "2026-11-14 08:15:00,0.1,-0.2,0.05,3728.2000,12702.4000,42.5\n"
                                 "1794644101,-1.5,0,0,-3728.2001,-12702.4001,0\n");
  struct Case {
    const char* name;
    DriveDataSource source;
    bool withRear;
    // 20 synthetic samples are 2 seconds at 10 a second.
    int samples;  // read back from the front file; -1: no container (the viewer reads 1)
  };
  const Case cases[] = {
      {"csv", DriveDataSource::Csv, true, 2},
      {"synthetic, no rear", DriveDataSource::Synthetic, false, 20},
      {"none", DriveDataSource::None, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = home.File(QString::fromLatin1(c.name));
    PairOptions options;
    options.front = options.rear = QSize(160, 90);
    options.seconds = 2;
    options.fps = 10;
    options.driveData = c.source;
    options.csvPath = csv;
    options.withRear = c.withRear;
    ASSERT_TRUE(WriteRecordingPair(dir, kStart, options)) << CamSimError().toStdString();
    // The rear file exists only when it was asked for.
    EXPECT_EQ(QFile::exists(QDir(dir).filePath(RecordingFileName(1, kStart))), c.withRear);
    const QString front = QDir(dir).filePath(RecordingFileName(0, kStart));
    RecordingInfo info;
    EXPECT_EQ(ReadRecordingInfo(front, false, info, front), 2);
    const std::optional<std::vector<DriveSample>> data = ReadCameraDriveData(front);
    // A missing container is mapped to -1 so all three cases share one comparison.
    EXPECT_EQ(data ? static_cast<int>(data->size()) : -1, c.samples);
    if (c.source == DriveDataSource::Csv && data) {
      ASSERT_EQ(ReadRecordingInfo(front, true, info, front), 2);
      // 42.5 km/h reads back as 42.
      EXPECT_EQ(info.samples[0].gps.speed, 42);
      EXPECT_EQ(info.samples[1].g.x, -1.5);
      EXPECT_EQ(QByteArray(info.samples[1].gps.longitude), "-12702.4001");
      // The numeric stamp lands one second after the date-text one.
      EXPECT_EQ(info.samples[1].gps.second, 1);
    }
  }
  // A bad source fails before any file is made.
  PairOptions bad;
  bad.driveData = DriveDataSource::Csv;
  bad.csvPath = home.File(QStringLiteral("missing.csv"));
  EXPECT_FALSE(WriteRecordingPair(home.File(QStringLiteral("bad")), kStart, bad));
  EXPECT_TRUE(CamSimError().contains(QStringLiteral("missing.csv")));
  // Nothing is written when the CSV cannot be read, not even the folder's first file.
  EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("bad/") + RecordingFileName(0, kStart))));
}

TEST(DriveCsvTest, ReadsEveryFieldAndNamesTheBadLine) {
  TempHome home;
  // CRLF line ends, a space before a number, a blank line, and empty position fields are all
  // accepted.
  const QString good = home.Write(QStringLiteral("good.csv"),
                                  "stamp,x,y,z,latitude,longitude,speed_kmh\r\n"
                                  "2026-11-14 08:15:00, 0.125,-1.5,2,3728.2000,12702.4000,42.56\r\n"
                                  "\r\n"
                                  "0,0,0,0,,,0\r\n");
  QString error;
  const std::optional<std::vector<DriveSample>> read = ReadDriveCsv(good, &error);
  ASSERT_TRUE(read) << error.toStdString();
  ASSERT_EQ(read->size(), 2u);
  const DriveSample& s = (*read)[0];
  EXPECT_EQ(s.stamp, kStartStamp);
  EXPECT_EQ((std::array{s.x, s.y, s.z}), (std::array{0.125f, -1.5f, 2.0f}));
  EXPECT_EQ(s.latitude, "3728.2000");
  EXPECT_EQ(s.longitude, "12702.4000");
  // 42.56 km/h is 425.6 tenths, which rounds to 426 rather than truncating to 425.
  EXPECT_EQ(s.speedTenths, 426u);
  EXPECT_EQ((*read)[1].stamp, 0u);
  EXPECT_TRUE((*read)[1].latitude.isEmpty());

  const QByteArray header = "stamp,x,y,z,latitude,longitude,speed_kmh\n";
  struct Case {
    const char* name;
    QByteArray text;
    const char* mentions;
  };
  const Case cases[] = {
      {"wrong header", "time,x,y,z,lat,lon,speed\n", "header"},
      {"empty", "", "empty"},
      {"six fields", header + "0,0,0,0,3728.2,12702.4\n", "line 2"},
      {"bad stamp", header + "2026-13-40 08:00:00,0,0,0,3728.2,12702.4,0\n", "line 2"},
      {"bad G", header + "0,0,x,0,3728.2,12702.4,0\n", "line 2"},
      {"13-byte latitude", header + "0,0,0,0,3728.20000000,12702.4,0\n", "line 2"},
      {"decimal-degree letters", header + "0,0,0,0,37.47N,127.04E,0\n", "line 2"},
      {"negative speed", header + "\n0,0,0,0,3728.2,12702.4,-1\n", "line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_FALSE(ReadDriveCsv(home.Write(QStringLiteral("bad.csv"), c.text), &error));
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.mentions))) << error.toStdString();
  }
  // With no error pointer given, a missing file still fails.
  EXPECT_FALSE(ReadDriveCsv(home.File(QStringLiteral("missing.csv"))));
}

// Overall G of a sample, used to tell the parking knock from noise.
double Magnitude(const DriveSample& s) { return std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z); }

TEST(SyntheticDriveTest, NormalDriveStopsTurnsAndBrakesHardOnce) {
  for (int seed : {0, 1, 2, 7}) {
    SCOPED_TRACE(seed);
    // 180 seconds at 10 samples a second give 1800 samples, the last at +179 s. Samples 10..19
    // share second 1, so sample 15 is at +1.
    const std::vector<DriveSample> drive = SyntheticDrive(kStart, 180, 10, seed);
    ASSERT_EQ(drive.size(), 1800u);
    EXPECT_EQ(drive.back().stamp, kStartStamp + 179);
    EXPECT_EQ(drive[15].stamp, kStartStamp + 1);

    // With a 0.7 G threshold, the whole drive holds exactly one event: the hard braking, with x
    // below -1 G.
    const std::vector<DriveEvent> events = FindEvents(drive, 0.7);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_LT(events[0].x, -1.0f);
    int stops = 0;
    double maxLateral = 0;
    for (size_t i = 1; i < drive.size(); ++i) {
      // Counts each move from moving to standing still.
      stops += drive[i].speedTenths == 0 && drive[i - 1].speedTenths > 0;
      maxLateral = std::max(maxLateral, std::abs(static_cast<double>(drive[i].y)));
    }
    EXPECT_GE(stops, 2) << "a red light and the hard braking";
    EXPECT_GT(maxLateral, 0.15);

    // The positions move as fast as the speed says, and stay in town.
    for (size_t i = 0; i + 10 < drive.size(); i += 10) {
      const double lat1 = DegreesFromPositionText(drive[i].latitude), lon1 = DegreesFromPositionText(drive[i].longitude);
      const double lat2 = DegreesFromPositionText(drive[i + 10].latitude), lon2 = DegreesFromPositionText(drive[i + 10].longitude);
      EXPECT_NEAR(lat1, 37.475, 0.02);
      EXPECT_NEAR(lon1, 127.047, 0.02);
      double kmh = 0;
      for (size_t k = i + 1; k <= i + 10; ++k) kmh += drive[k].speedTenths / 100.0;  // the speeds over that second
      EXPECT_NEAR(GeodesicDistanceKm(lat1, lon1, lat2, lon2) * 3600, kmh, 3.0) << "at sample " << i;
    }
  }
  // The same seed gives the same drive.
  EXPECT_EQ(SyntheticDrive(kStart, 30, 10, 3)[200].latitude, SyntheticDrive(kStart, 30, 10, 3)[200].latitude);
  // An invalid start time yields no samples.
  EXPECT_TRUE(SyntheticDrive(QDateTime(), 30).empty());
}

TEST(SyntheticDriveTest, ShortClipsAndParkingHaveOneEvent) {
  // The tests' 2-second clips still hold the hard braking.
  for (int seed : {0, 1, 2}) {
    const std::vector<DriveEvent> events = FindEvents(SyntheticDrive(kStart, 2, 10, seed));
    ASSERT_EQ(events.size(), 1u) << seed;
    EXPECT_LT(events[0].x, -1.0f);
  }
  for (int seed : {0, 5, 6}) {
    SCOPED_TRACE(seed);
    // A parked car: speed stays 0 and the position never changes, while one knock of 0.8 to 1.0 G
    // rises out of the noise.
    const std::vector<DriveSample> parked = SyntheticDrive(kStart, 60, 10, seed, DriveProfile::Parking);
    const std::vector<DriveEvent> events = FindEvents(parked);
    ASSERT_EQ(events.size(), 1u);
    const double peak = std::sqrt(events[0].x * events[0].x + events[0].y * events[0].y + events[0].z * events[0].z);
    EXPECT_GT(peak, 0.8);
    EXPECT_LT(peak, 1.0);
    for (const DriveSample& s : parked) {
      EXPECT_EQ(s.speedTenths, 0u);
      EXPECT_EQ(s.latitude, parked[0].latitude);
    }
    int loud = 0;
    for (const DriveSample& s : parked) loud += Magnitude(s) > 0.05;
    EXPECT_LE(loud, 5) << "only the knock stands out of the noise";
  }
}

TEST(DriveDataTest, PositionTextsAndEvents) {
  // Degrees and decimal minutes: 37.47° is 37° plus 0.47 × 60 = 28.2 min, so "3728.2000".
  // Longitude takes three degree digits, so 127.04 gives "12702.4000".
  EXPECT_EQ(LatitudeText(37.47), "3728.2000");
  EXPECT_EQ(LongitudeText(127.04), "12702.4000");
  // 0.8568 × 60 = 51.408 min. For -0.1276 the degrees are 000 and 0.1276 × 60 = 7.656 min, giving
  // "-00007.6560".
  EXPECT_EQ(LatitudeText(-33.8568), "-3351.4080");
  EXPECT_EQ(LongitudeText(-0.1276), "-00007.6560");
  // 0.9999999 × 60 = 59.999994 min rounds to 60.0000, so the degree goes up to 38.
  EXPECT_EQ(LatitudeText(37.9999999), "3800.0000") << "rounding carries into the degrees";
  EXPECT_NEAR(DegreesFromPositionText(LatitudeText(37.585390)), 37.585390, 1e-6);

  // Bursts: one event each, at the strongest sample; a pause of more than 2 s starts a new one.
  auto at = [](uint32_t dt, float x) { return DriveSample{kStartStamp + dt, x, 0, 0, {}, {}, 0}; };
  const std::vector<DriveSample> samples = {at(0, 0.8f), at(1, -1.1f), at(3, 0.9f), at(6, 0.75f), at(7, 0.1f),
                                            at(20, 0.71f), at(30, 0.72f)};
  // Bursts by that rule: 0 to 3 s (gap of 2), 6 s, 20 s and 30 s. Yet three events are expected,
  // the last at 20 s. The first event is at 1 s because |-1.1| beats 0.8 and 0.9.
  const std::vector<DriveEvent> events = FindEvents(samples, 0.7, 3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].stamp, kStartStamp + 1);
  EXPECT_EQ(events[0].x, -1.1f);
  EXPECT_EQ(events[1].stamp, kStartStamp + 6);
  EXPECT_EQ(events[2].stamp, kStartStamp + 20);
}

TEST(EventFileTest, WritesTheCameraTextThatTheViewerLoads) {
  TempHome home;
  const QString name = RecordingFileName(0, kStart);
  const std::vector<DriveEvent> events = {{kStartStamp + 7, -1.2554f, 0.02f, 0.0f}, {kStartStamp + 65, 0.5f, -0.8124f, 0.3f}};
  ASSERT_TRUE(WriteEventFile(home.Path(), name, events));
  // The event file drops the channel digit from the name. Each event's time is the start plus its
  // offset (+7 gives 08:15:07, +65 gives 08:16:05), and G is written to three decimals, so -1.2554
  // becomes -1.255. Lines end in CRLF, with a blank line between sections.
  EXPECT_EQ(Read(home.File(QStringLiteral("drf_20261114_081500.txt"))),
            "[Event1]\r\nFile=drf0_20261114_081500.mp4\r\nDate=2026-11-14\r\nTime=08:15:07\r\n"
            "G_Sensor_X=-1.255\r\nG_Sensor_Y=0.020\r\nG_Sensor_Z=0.000\r\n"
            "\r\n[Event2]\r\nFile=drf0_20261114_081500.mp4\r\nDate=2026-11-14\r\nTime=08:16:05\r\n"
            "G_Sensor_X=0.500\r\nG_Sensor_Y=-0.812\r\nG_Sensor_Z=0.300\r\n");

  EventList list;
  // The start passed in is 29700, the recording's 08:15:00 as seconds of the day, so the events
  // come back as offsets 7 and 65.
  LoadRecordingEvents(home.File(name), 8 * 3600 + 15 * 60, list);
  ASSERT_EQ(list.eventCount, 2);
  EXPECT_EQ(list.events[0].second, 7);
  EXPECT_EQ(list.events[1].second, 65);
  EXPECT_DOUBLE_EQ(list.events[1].y, -0.812);

  EXPECT_FALSE(WriteEventFile(home.Path(), RecordingFileName(1, kStart), events)) << "rear names have no event file";
  // An empty event list writes nothing.
  EXPECT_FALSE(WriteEventFile(home.Path(), QStringLiteral("drf0_20261114_081501.mp4"), {}));
  EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("drf_20261114_081501.txt"))));
}

TEST(DrivingLogTest, ReadsBackWithOneTripPerDay) {
  TempHome home;
  const std::vector<DriveSample> days = SyntheticDays(kStart, 3);
  const QString path = home.File(QStringLiteral("drive.dat"));
  ASSERT_TRUE(WriteDrivingLog(path, days));
  const QByteArray bytes = Read(path);
  // 720 s / 10 s = 72 records a drive, 32 bytes each, over three drives: 6912 bytes.
  EXPECT_EQ(bytes.size(), 3 * 72 * 32) << "a record per 10 s of three 12-minute drives";

  DrivingLog log;
  ASSERT_TRUE(ReadDrivingLog(path, log));
  ASSERT_EQ(log.records.size(), 3u * 72u);
  EXPECT_EQ(log.trips.size(), 3u);
  for (size_t r = 0; r < log.records.size(); ++r) {
    // Record r matches sample r × 10, one sample a second with one record per 10 s.
    const DriveSample& s = days[r * 10];  // one sample a second
    const DrivingLogRecord& rec = log.records[r];
    const CalendarTime t = BreakDownUtc(s.stamp);
    ASSERT_EQ((std::array{rec.year, rec.month, rec.day, rec.hour, rec.minute, rec.second}),
              (std::array{t.year, t.month, t.day, t.hour, t.minute, t.second}))
        << r;
    ASSERT_EQ(QByteArray(rec.latitude), s.latitude);
    ASSERT_EQ(QByteArray(rec.longitude), s.longitude);
    ASSERT_EQ(rec.speed, static_cast<int32_t>(s.speedTenths / 10));
  }
  for (const TripSummary& trip : log.trips) {
    EXPECT_GT(trip.distanceKm, 3.0);
    EXPECT_LT(trip.distanceKm, 12.0);
  }
  // No samples means no log.
  EXPECT_FALSE(WriteDrivingLog(home.File(QStringLiteral("empty.dat")), {}));
}

TEST(CardFilesTest, SetupFolderHoldsWhatTheCameraReads) {
  TempHome home;
  ASSERT_TRUE(WriteSetupFolder(home.Path(), "4321"));
  EXPECT_EQ(Read(home.File(QStringLiteral("Setup/passwd.bin"))), PasswordFileBytes("4321"));
  EXPECT_EQ(Read(home.File(QStringLiteral("Setup/ver.txt"))), kDemoFirmwareVersion);
  const QByteArray ini = Read(home.File(QStringLiteral("Setup/setup.ini")));
  EXPECT_TRUE(ini.startsWith("[USER_SETUP]\r\n"));
  // Equal counts mean every newline is part of a CRLF.
  EXPECT_EQ(ini.count("\r\n"), ini.count('\n'));

  const ProfileFile setup(home.File(QStringLiteral("Setup/setup.ini")), ProfileText::Ansi);
  const char* keys[] = {"DRIVER", "CAR_NO", "IMPACT_TYPE", "IMPACT_VAL_INDEX", "IMPACT_X", "IMPACT_Y", "IMPACT_Z",
                        "IMPACT_X_INDEX", "IMPACT_Y_INDEX", "IMPACT_Z_INDEX", "CUTOFF_VOLT", "FPS_INDEX", "FPS",
                        "FILE_PWD_ONOFF", "MUTE_ONOFF", "MIRROR_ONOFF", "PARKING_RATIO", "BUZZER_OFF", "TIME_ZONE"};
  for (const char* key : keys)
    EXPECT_NE(setup.GetString(QStringLiteral("USER_SETUP"), QString::fromLatin1(key), QStringLiteral("?")), QStringLiteral("?")) << key;
  EXPECT_EQ(setup.GetString(QStringLiteral("USER_SETUP"), QStringLiteral("DRIVER"), {}), QStringLiteral("홍길동"));
  EXPECT_EQ(setup.GetString(QStringLiteral("USER_SETUP"), QStringLiteral("IMPACT_X"), {}), QStringLiteral("0.7 G"));

  EXPECT_FALSE(WritePasswordBin(home.File(QStringLiteral("p.bin")), QByteArray(16, 'a'))) << "does not fit one block";
}

TEST(DemoCardTest, HasEveryPromisedFolderAndFile) {
  SKIP_WITHOUT_FFMPEG();
  ScriptedPrompts prompts;
  ScopedPrompts scope(prompts);
  TempHome home;
  const QString root = home.File(QStringLiteral("card"));
  DemoCardOptions options;
  options.front = QSize(160, 90);
  options.rear = QSize(96, 54);
  options.clipSeconds = 2;
  options.fps = 10;
  options.progress = false;
  ASSERT_TRUE(WriteDemoCard(root, options)) << CamSimError().toStdString();
  const QDir card(root);

  // Every front recording, where it lies and how the viewer reads it.
  std::map<QString, int> fronts;  // relative path -> ReadRecordingInfo result with data
  // Each category is searched at its top level and in its date subfolder.
  for (const QString& category : {QStringLiteral("Verizivi"), QStringLiteral("Event"), QStringLiteral("Parking"), QStringLiteral("ParkingEvent")}) {
    for (const QString& folder : {category, category + QStringLiteral("/20261114")}) {
      for (const QString& name : QDir(card.filePath(folder)).entryList({QStringLiteral("drf0_*.mp4")}, QDir::Files)) {
        const QString path = card.filePath(folder + u'/' + name);
        // Every front file has a rear file of the same name with the drf1_ prefix.
        EXPECT_TRUE(QFile::exists(QString(path).replace(QStringLiteral("drf0_"), QStringLiteral("drf1_")))) << path.toStdString();
        RecordingInfo info;
        // Encrypted files are recorded as -1 without being read.
        fronts[folder + u'/' + name] = IsEncryptedRecording(path) ? -1 : ReadRecordingInfo(path, true, info, path);
        if (category.contains(QStringLiteral("Event"))) {
          EventList events;
          // The first sample's time of day is the recording's start; 0 is used when there are no
          // samples.
          LoadRecordingEvents(path, info.samples.empty() ? 0 : info.samples[0].gps.hour * 3600 + info.samples[0].gps.minute * 60 + info.samples[0].gps.second, events);
          EXPECT_GE(events.eventCount, 1) << path.toStdString();
        }
      }
    }
  }
  // Normal clips step by the 2-second clip length; the later ones are moved into the date
  // subfolder.
  std::map<QString, int> expected = {
      {QStringLiteral("Verizivi/drf0_20261114_081500.mp4"), 2},
      {QStringLiteral("Verizivi/drf0_20261114_081502.mp4"), 2},
      {QStringLiteral("Verizivi/drf0_20261114_081504.mp4"), 2},
      {QStringLiteral("Verizivi/20261114/drf0_20261114_081506.mp4"), 2},
      {QStringLiteral("Verizivi/20261114/drf0_20261114_081508.mp4"), 2},
      {QStringLiteral("Verizivi/20261114/drf0_20261114_081510.mp4"), 2},
      {QStringLiteral("Verizivi/drf0_20261114_123000.mp4"), 2},   // time stamps only
      {QStringLiteral("Verizivi/drf0_20261114_182000.mp4"), -1},  // encrypted
      {QStringLiteral("Parking/drf0_20261114_090000.mp4"), 2},
      {QStringLiteral("Parking/drf0_20261114_090002.mp4"), 2},
  };
  for (const auto& [path, result] : fronts)
    if (path.startsWith(QStringLiteral("Event")) || path.startsWith(QStringLiteral("ParkingEvent"))) expected.emplace(path, 2);
  EXPECT_EQ(fronts, expected);
  std::set<QString> eventFolders;
  for (const auto& [path, result] : fronts)
    if (path.contains(QStringLiteral("Event"))) eventFolders.insert(path.section(u'/', 0, -2));
  EXPECT_EQ(eventFolders, (std::set<QString>{QStringLiteral("Event"), QStringLiteral("Event/20261114"), QStringLiteral("ParkingEvent"),
                                             QStringLiteral("ParkingEvent/20261114")}));

  const QString locked = card.filePath(QStringLiteral("Verizivi/drf0_20261114_182000.mp4"));
  EXPECT_EQ(DecryptRecording(locked, home.File(QStringLiteral("plain.mp4")), kDemoPassword), DecryptResult::Ok);
  EXPECT_EQ(Read(card.filePath(QStringLiteral("Setup/passwd.bin"))), PasswordFileBytes(kDemoPassword));
  EXPECT_TRUE(QFile::exists(card.filePath(QStringLiteral("Setup/setup.ini"))));
  EXPECT_TRUE(QFile::exists(card.filePath(QStringLiteral("Setup/ver.txt"))));

  // Exactly two logs, each with trips on at least two dates.
  const QStringList logs = QDir(card.filePath(QStringLiteral("Setup"))).entryList({QStringLiteral("*.dat")}, QDir::Files);
  ASSERT_EQ(logs.size(), 2);
  for (const QString& name : logs) {
    DrivingLog log;
    ASSERT_TRUE(ReadDrivingLog(card.filePath(QStringLiteral("Setup/") + name), log));
    EXPECT_GE(log.trips.size(), 2u) << name.toStdString() << " spans at least two dates";
  }
}

}  // namespace
}  // namespace kv
