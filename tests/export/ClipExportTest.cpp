// Clip export end to end: real camsim pairs, FFmpeg's libraries, the result read back by ffprobe
// and ffmpeg.
#include "export/ClipExport.h"

#include "camsim/CameraFile.h"
#include "export/ExportOverlay.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kv {
namespace {

// Every pair is written from this start time, and the recordings' file names come from it through
// RecordingFileName, so Path and the folder copies below must use the same value to find what
// SetUpTestSuite wrote.
const QDateTime kStart(QDate(2026, 3, 7), QTime(14, 20, 0), Qt::UTC);
// The rear a little larger than the front, so its half is scaled down as a 1080p rear beside a
// smaller front picture would be.
const QSize kFront(320, 180), kRear(384, 216);

// Filled from ffprobe's JSON; an entry ffprobe does not report keeps its empty or zero default.
struct Probe {
  QString codec, pixelFormat;
  QSize size;
  double duration = 0.0;
  int frames = 0;
};

// What ffprobe reads from a file; nothing when it cannot.
std::optional<Probe> ProbeFile(const QString& path) {
  QProcess p;
  // With -count_frames ffprobe decodes the whole first video stream, so nb_read_frames is the
  // number of pictures that actually decode rather than a figure from the header.
  p.start(QStringLiteral("ffprobe"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
           QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
           QStringLiteral("stream=codec_name,pix_fmt,width,height,nb_read_frames:format=duration"),
           QStringLiteral("-of"), QStringLiteral("json"), path});
  // A missing program, a run past 60 seconds or a nonzero exit all give nullopt, and the caller's
  // ASSERT_TRUE stops the test.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  // When there is no video stream, at(0) gives an undefined value whose object is empty, so the
  // Probe comes back with an empty codec and a 0x0 size instead of nullopt.
  const QJsonObject s = o[QStringLiteral("streams")].toArray().at(0).toObject();
  Probe r;
  r.codec = s[QStringLiteral("codec_name")].toString();
  r.pixelFormat = s[QStringLiteral("pix_fmt")].toString();
  r.size = QSize(s[QStringLiteral("width")].toInt(), s[QStringLiteral("height")].toInt());
  // ffprobe writes these two entries as JSON strings, so they are read as text and then converted;
  // reading them as JSON numbers would give 0.
  r.frames = s[QStringLiteral("nb_read_frames")].toString().toInt();
  r.duration = o[QStringLiteral("format")].toObject()[QStringLiteral("duration")].toString().toDouble();
  return r;
}

// Every picture of a file, decoded by the ffmpeg program.
std::vector<QImage> Pictures(const QString& path, QSize size) {
  QProcess p;
  // Raw rgb24 on standard output has no container, so the pictures arrive back to back, each
  // exactly width times height times 3 bytes.
  p.start(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
       QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
  // The wait's result is not checked: whatever reached standard output is split into pictures, so
  // a decode that fails shows up as fewer pictures, which callers compare against their expected
  // counts.
  p.waitForFinished(120000);
  const QByteArray bytes = p.readAllStandardOutput();
  // The size is widened before multiplying; for the side-by-side 640x180 output one picture is 640
  // * 180 * 3 = 345,600 bytes.
  const qsizetype frame = static_cast<qsizetype>(size.width()) * size.height() * 3;
  std::vector<QImage> out;
  // frame > 0 keeps an empty size from looping forever, and a trailing partial picture is dropped.
  for (qsizetype at = 0; frame > 0 && at + frame <= bytes.size(); at += frame)
    out.push_back(QImage(reinterpret_cast<const uchar*>(bytes.constData() + at), size.width(), size.height(),
                         size.width() * 3, QImage::Format_RGB888)
                      .copy());
  return out;
}

QStringList Entries(const QString& folder) {
  // Hidden files are included so a leftover temporary file would be caught, and sorting by name
  // makes the before and after lists comparable with EXPECT_EQ.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ClipExportTest : public ::testing::Test {
 protected:
  // Runs once for the suite. Because o is reused, each write changes only what it sets: plain is 8
  // s, locked is 3 s with a password, short is 2 s, and lone keeps the 2 s but has no rear and no
  // drive data. Each step is chained with &&, so the first failure skips the rest and leaves ok_
  // false.
  static void SetUpTestSuite() {
    home_ = new test::TempHome;
    // Without FFmpeg nothing is written and ok_ stays false, so SetUp stops every test.
    if (!FfmpegAvailable()) return;
    PairOptions o;
    o.front = kFront;
    o.rear = kRear;
    o.seconds = 8;
    o.frameCode = true;
    ok_ = WriteRecordingPair(home_->File(QStringLiteral("plain")), kStart, o);
    o.seconds = 3;
    o.password = "ab12";
    ok_ = ok_ && WriteRecordingPair(home_->File(QStringLiteral("locked")), kStart, o);
    // short must be unencrypted, because its rear is copied into uneven and is read there without
    // a password.
    o.password.clear();
    o.seconds = 2;
    ok_ = ok_ && WriteRecordingPair(home_->File(QStringLiteral("short")), kStart, o);
    o.withRear = false;
    o.driveData = DriveDataSource::None;
    ok_ = ok_ && WriteRecordingPair(home_->File(QStringLiteral("lone")), kStart, o);
    // The 8-second front beside a rear that stopped after 2 seconds.
    const QString uneven = home_->File(QStringLiteral("uneven"));
    // The front comes from plain (channel 0) and the rear from short (channel 1). Both are renamed
    // to kStart's names so that Path and the export treat them as one pair.
    ok_ = ok_ && QDir().mkpath(uneven) &&
          QFile::copy(Path(QStringLiteral("plain"), 0), uneven + u'/' + RecordingFileName(0, kStart)) &&
          QFile::copy(Path(QStringLiteral("short"), 1), uneven + u'/' + RecordingFileName(1, kStart));
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  // count_ is incremented before use, so every test in the suite gets its own output folder,
  // out-1, out-2 and so on, and checks on out_ see only that test's files.
  void SetUp() override {
    if (!ok_) KV_SKIP_OR_FAIL_IN_CI("no test pairs: " + CamSimError().toStdString());
    out_ = home_->File(QStringLiteral("out-%1").arg(++count_));
    QDir().mkpath(out_);
  }

  static QString Path(const QString& folder, int channel) {
    return home_->File(folder + u'/' + RecordingFileName(channel, kStart));
  }
  // Only the front is named; the rear half in the tests below comes from the export finding its
  // partner beside it. The ultrafast preset keeps encoding time down.
  ExportRequest Request(const QString& folder, const QString& name) const {
    ExportRequest r;
    r.front = Path(folder, 0);
    r.output = out_ + u'/' + name;
    r.x264Preset = QStringLiteral("ultrafast");
    return r;
  }
  // Prepares and runs; the result's message says why it failed.
  static ExportResult Run(const ExportRequest& request,
                          const std::function<void(const ExportProgress&)>& progress = {},
                          std::stop_source stop = {}) {
    const PreparedExport prepared = PrepareExport(request);
    // A refused request is turned into the same shape as a run's result, Failed with zero frames,
    // so tests check both kinds of failure the same way.
    if (!prepared.plan) return ExportResult{ExportStatus::Failed, prepared.error, 0, {}};
    return RunExport(*prepared.plan, stop.get_token(), progress);
  }

  static inline test::TempHome* home_ = nullptr;
  static inline bool ok_ = false;
  static inline int count_ = 0;
  QString out_;
};

// The range's frames exactly (not cut at key frames), the rear picture for the same instant in
// the other half, an encrypted pair through its password, nothing but the export left behind.
TEST_F(ClipExportTest, RangeIsFrameExactInBothHalves) {
  // Recordings are 30 fps with a code in each frame, so firstCode is from * 30 and frames is (to -
  // from) * 30. For example, plain from 2.0 to 6.0 gives 60 and 120, and locked from 0.5 to 2.5
  // gives 15 and 60.
  struct Case {
    const char* folder;
    QByteArray password;
    double from, to;
    int firstCode, frames;
  };
  for (const Case& c : {Case{"plain", {}, 2.0, 6.0, 60, 120}, Case{"locked", "ab12", 0.5, 2.5, 15, 60}}) {
    SCOPED_TRACE(c.folder);
    ExportRequest r =
        Request(QString::fromLatin1(c.folder), QString::fromLatin1(c.folder) + QStringLiteral("/x.mp4"));
    // The output sits in a subfolder named after the case, so the check that only x.mp4 remains
    // looks at this case alone.
    QDir().mkpath(QFileInfo(r.output).path());
    r.fromSeconds = c.from;
    r.toSeconds = c.to;
    // Without the overlay nothing is painted over the frame codes that ReadFrameCode reads.
    r.overlay = false;
    r.password = c.password;
    const QStringList before = Entries(QFileInfo(r.front).path());
    const ExportResult result = Run(r);
    ASSERT_EQ(result.status, ExportStatus::Done) << result.message.toStdString();
    EXPECT_EQ(result.frames, c.frames);
    // Side by side keeps the front's 320x180 for each half, so the 384x216 rear is scaled down
    // into a 320-pixel half and the output is 640x180.
    const std::vector<QImage> pictures = Pictures(r.output, QSize(2 * kFront.width(), kFront.height()));
    ASSERT_EQ(static_cast<int>(pictures.size()), c.frames);
    for (int i = 0; i < c.frames; ++i) {
      const QImage& p = pictures[static_cast<size_t>(i)];
      ASSERT_EQ(ReadFrameCode(p.copy(0, 0, kFront.width(), kFront.height())), c.firstCode + i)
          << "front " << i;
      // Matching codes in both halves show the rear picture comes from the same instant as the
      // front, frame by frame and not just at key frames.
      ASSERT_EQ(ReadFrameCode(p.copy(kFront.width(), 0, kFront.width(), kFront.height())), c.firstCode + i)
          << "rear " << i;
    }
    // Nothing deciphered or temporary is left beside the recordings or the export.
    EXPECT_EQ(Entries(QFileInfo(r.front).path()), before);
    EXPECT_EQ(Entries(QFileInfo(r.output).path()), QStringList{QStringLiteral("x.mp4")});
  }
}

TEST_F(ClipExportTest, LayoutsGiveAPlayableH264FileOfTheirSize) {
  struct Case {
    ExportLayout layout;
    QSize size;  // asked for
    QSize picture;
  };
  // With no size asked, the layout takes its size from the sources: two fronts side by side, or a
  // camera alone at its own size (the rear stays 384x216). Inset uses the size it is given.
  for (const Case& c :
       {Case{ExportLayout::SideBySide, {}, {640, 180}}, Case{ExportLayout::Inset, {640, 360}, {640, 360}},
        Case{ExportLayout::FrontOnly, {}, {320, 180}}, Case{ExportLayout::RearOnly, {}, {384, 216}}}) {
    SCOPED_TRACE(ExportLayoutName(c.layout).toStdString());
    ExportRequest r = Request(QStringLiteral("plain"), ExportLayoutName(c.layout) + QStringLiteral(".mp4"));
    r.layout = c.layout;
    r.size = c.size;
    // One second at 30 fps, hence the 30 frames and a duration within 0.05 s of 1.0.
    r.fromSeconds = 1.0;
    r.toSeconds = 2.0;
    const ExportResult result = Run(r);
    ASSERT_EQ(result.status, ExportStatus::Done) << result.message.toStdString();
    const std::optional<Probe> probe = ProbeFile(r.output);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codec, QStringLiteral("h264"));
    EXPECT_EQ(probe->pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(probe->size, c.picture);
    EXPECT_EQ(probe->frames, 30);
    EXPECT_NEAR(probe->duration, 1.0, 0.05);
    // Private, and ready to stream: the index (moov) before the media data.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(r.output).constData(), &st), 0);
    // 0600 means only the owner can read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(r.output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(4096);
    // > 0 rather than >= 0 because every box begins with its 4-byte size, so a box type can never
    // sit at offset 0.
    EXPECT_GT(head.indexOf("moov"), 0);
    // If mdat starts beyond the first 4096 bytes, indexOf gives -1 and the order check passes.
    EXPECT_TRUE(head.indexOf("mdat") < 0 || head.indexOf("moov") < head.indexOf("mdat"));
  }
}

TEST_F(ClipExportTest, OverlayPaintsTheSpeedOverThePicture) {
  ExportRequest r = Request(QStringLiteral("plain"), QStringLiteral("with.mp4"));
  r.layout = ExportLayout::FrontOnly;
  r.size = QSize(640, 360);
  // About 3 frames at 30 fps; only the first picture of each file is compared.
  r.fromSeconds = 3.0;
  r.toSeconds = 3.1;
  ASSERT_EQ(Run(r).status, ExportStatus::Done);
  // The bare copy differs only in its output path and overlay, so any difference between the two
  // files is what the overlay painted.
  ExportRequest bare = r;
  bare.output = out_ + QStringLiteral("/without.mp4");
  bare.overlay = false;
  ASSERT_EQ(Run(bare).status, ExportStatus::Done);
  const std::vector<QImage> with = Pictures(r.output, r.size), without = Pictures(bare.output, r.size);
  ASSERT_FALSE(with.empty());
  ASSERT_EQ(with.size(), without.size());
  const QRect speed = OverlayGeometryFor(r.size).speed;
  // For 640x360 this is the 100x40 box at (520, 180), 20 pixels from the right edge.
  const QRect clear(r.size.width() - 120, r.size.height() / 2, 100, 40);  // far from the panel
  int changed = 0, changedElsewhere = 0;
  for (int y = speed.top(); y <= speed.bottom(); ++y)
    for (int x = speed.left(); x <= speed.right(); ++x)
      changed += qAbs(qGray(with[0].pixel(x, y)) - qGray(without[0].pixel(x, y))) > 40;
  for (int y = clear.top(); y <= clear.bottom(); ++y)
    for (int x = clear.left(); x <= clear.right(); ++x)
      changedElsewhere += qAbs(qGray(with[0].pixel(x, y)) - qGray(without[0].pixel(x, y))) > 40;
  // At least one pixel in twenty inside the speed box must change.
  EXPECT_GT(changed, speed.width() * speed.height() / 20);
  EXPECT_EQ(changedElsewhere, 0);
}

// The overlay's values follow the sample of each frame's time.
TEST(ExportOverlayTest, ValuesOfTheSampleAtATime) {
  RecordingInfo info;
  // At one sample per second, sample i covers second i, so time 1.5 selects sample 1 (50 km/h,
  // second 01, g.x 0.5). That shows the lookup takes the sample at or before the time, not the
  // nearest one.
  info.sampleRate = 1.0;
  for (int i = 0; i < 3; ++i) {
    MetaSample s;
    s.gps.year = 2026, s.gps.month = 3, s.gps.day = 7, s.gps.hour = 14, s.gps.minute = 20, s.gps.second = i;
    s.gps.speed = 40 + i * 10;
    s.g.x = 0.5 * i;
    qstrcpy(s.gps.latitude, "3728.1999");
    qstrcpy(s.gps.longitude, "12702.5391");
    info.samples.push_back(s);
  }
  // sampleCount is set apart from the vector, once all three samples are in.
  info.sampleCount = 3;
  const OverlayValues v = OverlayValuesAt(info, 1.5);
  EXPECT_TRUE(v.hasData);
  EXPECT_EQ(v.dateTime, QStringLiteral("2026-03-07 14:20:01"));
  EXPECT_EQ(v.kmh, 50);
  EXPECT_DOUBLE_EQ(v.g.x, 0.5);
  EXPECT_FALSE(v.latitude.isEmpty());
  EXPECT_EQ(OverlayValuesAt(info, 99.0).kmh, 60);  // past the end: the last sample
  EXPECT_FALSE(OverlayValuesAt(RecordingInfo{}, 1.0).hasData);
}

TEST_F(ClipExportTest, CancelHalfwayLeavesNothing) {
  ExportRequest r = Request(QStringLiteral("plain"), QStringLiteral("cancelled.mp4"));
  std::stop_source stop;
  int last = 0;
  const ExportResult result = Run(
      r,
      [&](const ExportProgress& p) {
        last = p.framesDone;
        // With no range set, the whole 8 s recording is exported, 240 frames, so the stop is asked
        // for at frame 120; last staying 120 shows no progress was reported after the stop.
        if (p.framesDone * 2 >= p.framesTotal) stop.request_stop();
      },
      stop);
  EXPECT_EQ(result.status, ExportStatus::Cancelled);
  EXPECT_EQ(last, 120);  // 8 s at 30 fps: stopped at the half
  // The half-written file is removed along with anything temporary.
  EXPECT_TRUE(Entries(out_).isEmpty());
}

// Pairs that are not whole, and requests that cannot be met: a playable file with what there is,
// or a clear message and no file.
TEST_F(ClipExportTest, IncompletePairsAndBadRequests) {
  struct Case {
    const char* name;
    const char* folder;
    ExportLayout layout;
    QByteArray password;
    double from, to;
    const char* error;  // nullptr: exported
    const char* note;
  };
  // A toSeconds of -1 runs to the end of the recording. plain is 8 s long, so 9 to 10 lies past
  // its end, and 3 to 3 is empty.
  const Case cases[] = {
      {"lone front side by side", "lone", ExportLayout::SideBySide, {}, 0, -1, nullptr, "front"},
      {"lone front asked for its rear", "lone", ExportLayout::RearOnly, {}, 0, -1, "no rear", nullptr},
      {"no password", "locked", ExportLayout::SideBySide, {}, 0, 1, "password", nullptr},
      {"wrong password", "locked", ExportLayout::SideBySide, "xy99", 0, 1, "Wrong password", nullptr},
      {"empty range", "plain", ExportLayout::SideBySide, {}, 3, 3, "range", nullptr},
      {"range past the end", "plain", ExportLayout::SideBySide, {}, 9, 10, "after the end", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest r = Request(QString::fromLatin1(c.folder), QStringLiteral("x.mp4"));
    r.layout = c.layout;
    r.password = c.password;
    r.fromSeconds = c.from;
    r.toSeconds = c.to;
    const PreparedExport prepared = PrepareExport(r);
    // The same as Run, done inline so that prepared stays available for its note. A default stop
    // token can never be stopped.
    const ExportResult result = prepared.plan ? RunExport(*prepared.plan, {}, {})
                                              : ExportResult{ExportStatus::Failed, prepared.error, 0, {}};
    if (c.error) {
      EXPECT_EQ(result.status, ExportStatus::Failed);
      EXPECT_TRUE(result.message.contains(QLatin1String(c.error), Qt::CaseInsensitive))
          << result.message.toStdString();
      EXPECT_TRUE(Entries(out_).isEmpty());
    } else {
      ASSERT_EQ(result.status, ExportStatus::Done) << result.message.toStdString();
      EXPECT_TRUE(prepared.note.contains(QLatin1String(c.note))) << prepared.note.toStdString();
      const std::optional<Probe> probe = ProbeFile(r.output);
      ASSERT_TRUE(probe);
      // Side by side with no rear falls back to the front alone, at the front's own size.
      EXPECT_EQ(probe->size, kFront);  // the front alone
      QFile::remove(r.output);
    }
  }
  // The export never replaces a recording.
  ExportRequest onto = Request(QStringLiteral("plain"), QString());
  // The output points at plain's own rear recording, and PrepareExport must refuse it with no
  // plan.
  onto.output = Path(QStringLiteral("plain"), 1);
  EXPECT_FALSE(PrepareExport(onto).plan);
}

// A rear that stopped recording before the front: its half shows no picture from then on.
TEST_F(ClipExportTest, RearShorterThanFrontEndsItsHalf) {
  // The front is 8 s and the rear 2 s, so the range 1.0 to 3.0 gives 60 frames whose rear half
  // runs out after the first 30.
  ExportRequest r = Request(QStringLiteral("uneven"), QStringLiteral("uneven.mp4"));
  r.fromSeconds = 1.0;
  r.toSeconds = 3.0;
  r.overlay = false;
  const ExportResult result = Run(r);
  ASSERT_EQ(result.status, ExportStatus::Done) << result.message.toStdString();
  const std::vector<QImage> pictures = Pictures(r.output, QSize(2 * kFront.width(), kFront.height()));
  ASSERT_EQ(pictures.size(), 60u);
  const auto rear = [&](int i) {
    return ReadFrameCode(
        pictures[static_cast<size_t>(i)].copy(kFront.width(), 0, kFront.width(), kFront.height()));
  };
  // Frame 0 is at 1.0 s, code 30; frame 29 is code 59, the last of the 2 s rear's 60 pictures.
  EXPECT_EQ(rear(0), 30);
  EXPECT_EQ(rear(29), 59);  // the rear's last picture
  // Then the dark "no picture" area.
  const QPoint probe(kFront.width() + kFront.width() * 3 / 8, kFront.height() / 4);  // a bright bar
  const QRgb after = pictures[59].pixel(probe), before = pictures[0].pixel(probe);
  EXPECT_LT(qGray(after), 40);
  EXPECT_GT(qAbs(qGray(after) - qGray(before)), 40);
  // The front keeps going, so frame 59 still shows its code, 30 + 59 = 89.
  EXPECT_EQ(ReadFrameCode(pictures[59].copy(0, 0, kFront.width(), kFront.height())), 89);
}

// A damaged stretch in the middle of the front's video: what decodes is exported, the file plays.
TEST_F(ClipExportTest, DamagedSamplesStillGiveAPlayableFile) {
  const QString folder = home_->File(QStringLiteral("damaged"));
  QDir().mkpath(folder);
  const QString front = folder + u'/' + RecordingFileName(0, kStart);
  ASSERT_TRUE(QFile::copy(Path(QStringLiteral("plain"), 0), front));
  QFile f(front);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 size = f.size();
  // A tenth of the file, starting 40% of the way in, is overwritten with one repeated byte. The
  // damaged folder has no rear, hence the FrontOnly layout.
  f.seek(size * 2 / 5);
  f.write(QByteArray(static_cast<int>(size / 10), '\xA5'));
  f.close();
  ExportRequest r = Request(QStringLiteral("damaged"), QStringLiteral("damaged.mp4"));
  r.layout = ExportLayout::FrontOnly;
  const ExportResult result = Run(r);
  ASSERT_EQ(result.status, ExportStatus::Done) << result.message.toStdString();
  const std::optional<Probe> probe = ProbeFile(r.output);
  ASSERT_TRUE(probe);
  EXPECT_GT(probe->frames, 0);
  // The frame count the export reports must equal what actually decodes from the file.
  EXPECT_EQ(probe->frames, result.frames);
}

// The worker object: progress and the end arrive on its thread; ending it mid-way leaves nothing.
TEST_F(ClipExportTest, ExporterRunsOnItsWorker) {
  ClipExporter exporter;
  QSignalSpy progress(&exporter, &ClipExporter::Progress);
  QSignalSpy finished(&exporter, &ClipExporter::Finished);
  ExportRequest r = Request(QStringLiteral("plain"), QStringLiteral("worker.mp4"));
  r.toSeconds = 2.0;
  QString error;
  ASSERT_TRUE(exporter.Start(r, &error)) << error.toStdString();
  // A second Start while the first is running is refused.
  EXPECT_FALSE(exporter.Start(r, &error));  // one at a time
  ASSERT_TRUE(test::WaitFor([&] { return !finished.isEmpty(); }, 120000));
  EXPECT_EQ(finished[0][0].toInt(), static_cast<int>(ExportStatus::Done));
  ASSERT_FALSE(progress.isEmpty());
  // 0 to 2.0 s at 30 fps gives 60 frames, the last progress value.
  EXPECT_EQ(progress.back()[0].toInt(), 60);
  EXPECT_TRUE(QFileInfo(r.output).isFile());

  QString running = out_ + QStringLiteral("/gone.mp4");
  {
    ClipExporter shortLived;
    r.output = running;
    // Running to the end keeps the export going when shortLived goes out of scope, so the checks
    // below see what destroying a running exporter leaves behind: no gone.mp4, and nothing but the
    // first export's file.
    r.toSeconds = -1.0;
    ASSERT_TRUE(shortLived.Start(r, &error));
  }
  EXPECT_FALSE(QFileInfo::exists(running));
  EXPECT_EQ(Entries(out_), QStringList{QStringLiteral("worker.mp4")});
}

TEST(ExportNamesTest, DefaultNameFromRecordingAndRange) {
  const QString front = QStringLiteral("/card/Verizivi/drf0_20260307_142000.mp4");
  // The date and time come from the front's file name; 0 to -1 is named "full", a -1 end becomes
  // "end", and seconds are shown with one decimal.
  EXPECT_EQ(DefaultExportName(front, 0.0, -1.0), QStringLiteral("20260307_142000_full.mp4"));
  EXPECT_EQ(DefaultExportName(front, 2.0, 6.5), QStringLiteral("20260307_142000_2.0-6.5s.mp4"));
  EXPECT_EQ(DefaultExportName(front, 2.0, -1.0), QStringLiteral("20260307_142000_2.0s-end.mp4"));
}

}  // namespace
}  // namespace kv
