/*
 * Exercises the recording reader end to end. Each test builds a recording image with
 * RecordingFixture, writes it into a temporary home, reads it through ReadRecordingInfo and checks
 * three things: the result code, the filled RecordingInfo, and the OK-only messages captured by
 * ScriptedPrompts. The result code is 0 when the head is not a recording or the file cannot be
 * opened, 1 when the head is fine but the drive data is bad, and 2 when the recording is usable.
 * Failing reads start from a Stale() info so that ExpectReset can prove they cleared it, while a
 * false readData flag checks the structure alone. The last tests cover the byte sources under the
 * reader and the sample lookups that work on a filled info.
 */
#include "recording/RecordingInfo.h"

#include "platform/Prompts.h"
#include "recording/ByteSource.h"
#include "recording/RecordingFixture.h"
#include "common/TextTable.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <limits>

namespace kv {
namespace {

using test::RecordingFixture;

// The expected messages end with this detail text, not with the path actually read, so the reader
// appends whatever detail it is given.
const QString kDetail = QStringLiteral("/media/card/drf0_20240101_120000.mp4");
const QString kIllegal = QStringLiteral("\nThe file is illegal file.\n\n") + kDetail;
const QString kCantOpen = QStringLiteral("\nCan't open file.\n\n") + kDetail;

class RecordingInfoTest : public ::testing::Test {
 protected:
  // Message texts such as kIllegal are compared literally, so every read runs with language 1
  // selected; TearDown sets 0 again so tests outside this fixture see that setting.
  void SetUp() override { SetLanguage(1); }
  void TearDown() override { SetLanguage(0); }

  // Each call overwrites rec.mp4 in the temporary home and clears the captured prompts first, so
  // Messages() reports only this read.
  int Read(const QByteArray& bytes, RecordingInfo& info, bool readData = true) {
    prompts.asked.clear();
    return ReadRecordingInfo(home.Write(QStringLiteral("rec.mp4"), bytes), readData, info, kDetail);
  }

  // The messages of the last read; every one must be an OK-only box.
  QStringList Messages() const {
    for (const auto& a : prompts.asked) {
      EXPECT_FALSE(a.message.confirm);
      EXPECT_TRUE(a.message.showOk);
      EXPECT_FALSE(a.message.autoClose);
    }
    return prompts.MessageTexts();
  }

  test::TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scoped{prompts};
};

// Something a failed read must clear.
RecordingInfo Stale() {
  RecordingInfo info;
  info.samples.resize(4);
  info.sampleCount = 4;
  info.sampleRate = 1.0;
  info.peakG = 1.0;
  info.currentLatitude = 37.0;
  return info;
}

void ExpectReset(const RecordingInfo& info) {
  EXPECT_TRUE(info.samples.empty());
  EXPECT_EQ(info.sampleCount, 0);
  EXPECT_EQ(info.sampleRate, 0.0);
  EXPECT_EQ(info.peakG, 0.0);
  EXPECT_EQ(info.currentLatitude, 0.0);
}

// Three samples with the fixture's default 60000 ms duration, the known-good base that later tests
// change one part of.
RecordingFixture ThreeSamples() {
  RecordingFixture f;
  f.Fill(3);
  return f;
}

TEST_F(RecordingInfoTest, WellFormedRecordingRoundTrip) {
  RecordingFixture f;
  f.durationMs = 2000;
  // Two samples over 2000 ms give a sampleRate of 2 / 2 s = 1.0, and the first stamp breaks down
  // to 2010-01-01 00:00:00 as checked below.
  f.stamps = {1262304000u, 1700000000u};
  f.g = {{0.5f, 1.2f, 0.0f}, {0.1f, -0.2f, 0.3f}};
  f.gps = {{"3735.1234", "-12700.6000", 1234}, {"-3735.1234", "12700.6000", 9}};

  RecordingInfo info;
  ASSERT_EQ(Read(f.Build(), info), 2);
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(info.sampleCount, 2);
  ASSERT_EQ(info.samples.size(), 2u);
  EXPECT_DOUBLE_EQ(info.sampleRate, 1.0);
  EXPECT_EQ(info.durationMs, 2000.0f);
  // The peak is the largest vector length: sqrt(0.5² + 1.2² + 0²) = sqrt(1.69) = 1.3, above the
  // second sample's sqrt(0.14).
  EXPECT_NEAR(info.peakG, 1.3, 1e-6);

  const GpsSample& a = info.samples[0].gps;
  EXPECT_EQ((std::array{a.year, a.month, a.day, a.hour, a.minute, a.second}),
            (std::array{2010, 1, 1, 0, 0, 0}));
  const GpsSample& b = info.samples[1].gps;
  EXPECT_EQ((std::array{b.year, b.month, b.day, b.hour, b.minute, b.second}),
            (std::array{2023, 11, 14, 22, 13, 20}));
  EXPECT_STREQ(a.latitude, "3735.1234");
  EXPECT_STREQ(a.longitude, "-12700.6000");
  EXPECT_EQ(a.speed, 123);  // truncated tenths
  EXPECT_EQ(b.speed, 0);
  EXPECT_STREQ(b.latitude, "-3735.1234");
  EXPECT_FLOAT_EQ(static_cast<float>(info.samples[1].g.y), -0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(info.samples[1].g.z), 0.3f);
}

TEST_F(RecordingInfoTest, PeakGIsCappedForTheGraphButReturnedWhole) {
  struct Case {
    std::vector<std::array<float, 3>> g;
    double stored, returned;
  };
  // info.peakG is capped at 2.0 while ComputePeakG returns the true magnitude. A single 2.7 G
  // sample on any axis, with either sign, stores 2.0 but returns 2.7; all-zero samples give 0 both
  // ways.
  const Case cases[] = {
      {{{0.5f, 1.2f, 0.0f}, {0.1f, 0.1f, 0.1f}}, 1.3, 1.3},
      {{{0.0f, 0.0f, 2.7f}}, 2.0, 2.7},
      {{{-2.7f, 0.0f, 0.0f}}, 2.0, 2.7},
      {{{0.0f, 0.0f, 0.0f}}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returned);
    RecordingFixture f;
    // Fill sets stamps and default data for that many samples; g is then replaced so only the
    // case's vectors count.
    f.Fill(static_cast<int>(c.g.size()));
    f.g = c.g;
    RecordingInfo info;
    ASSERT_EQ(Read(f.Build(), info), 2);
    EXPECT_NEAR(info.peakG, c.stored, 1e-6);
    EXPECT_NEAR(ComputePeakG(info), c.returned, 1e-6);
  }
}

TEST_F(RecordingInfoTest, SampleCountLimit) {
  struct Case {
    int stamps, result, count;
  };
  // 9000 samples is the largest count accepted; 9001 makes the drive data bad (result 1), shows
  // kIllegal and clears the info. With the 60 s default duration the rate is count / 60, e.g. 9000
  // / 60 = 150 per second, and a cleared info has a rate of 0.
  const Case cases[] = {{0, 2, 0}, {1, 2, 1}, {9000, 2, 9000}, {9001, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamps);
    RecordingFixture f;
    f.Fill(c.stamps);
    RecordingInfo info = Stale();
    ASSERT_EQ(Read(f.Build(), info), c.result);
    EXPECT_EQ(info.sampleCount, c.count);
    EXPECT_EQ(info.samples.size(), static_cast<size_t>(c.count));
    EXPECT_DOUBLE_EQ(info.sampleRate, c.count / 60.0);
    EXPECT_EQ(Messages(), c.result == 2 ? QStringList() : QStringList{kIllegal});
  }
}

TEST_F(RecordingInfoTest, RecordingWithoutSensorDataIsUsableWithoutSamples) {
  // In each case the head is valid but no SENS box follows the stamps. The read therefore succeeds
  // with no message and no samples, the stale values are cleared, and the duration from the head
  // is still reported.
  const std::pair<const char*, std::function<void(RecordingFixture&)>> cases[] = {
      {"ends after the stamps", [](RecordingFixture& f) { f.withSens = f.withGpsi = false; }},
      {"GPSI right after the stamps", [](RecordingFixture& f) { f.withSens = false; }},
      {"other code", [](RecordingFixture& f) { f.sensCode = "SENZ"; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    RecordingFixture f = ThreeSamples();
    change(f);
    RecordingInfo info = Stale();
    ASSERT_EQ(Read(f.Build(), info), 2);
    EXPECT_TRUE(Messages().isEmpty());
    ExpectReset(info);
    EXPECT_EQ(info.durationMs, 60000.0f);
  }
}

TEST_F(RecordingInfoTest, SensorAndGpsEntriesAgainstStamps) {
  // Fewer: the missing entries stay zero.
  RecordingFixture fewer = ThreeSamples();
  // Two g entries and one GPS entry for three stamps: samples without their own entry keep zero g
  // and empty position text, while the date fields still come from the stamps.
  fewer.g.resize(2);
  fewer.gps.resize(1);
  RecordingInfo info;
  ASSERT_EQ(Read(fewer.Build(), info), 2);
  ASSERT_EQ(info.sampleCount, 3);
  EXPECT_EQ(info.samples[1].g.y, -0.5);
  EXPECT_EQ(info.samples[2].g.y, 0.0);
  EXPECT_STREQ(info.samples[0].gps.latitude, "3735.1234");
  EXPECT_STREQ(info.samples[1].gps.latitude, "");
  EXPECT_EQ(info.samples[1].gps.speed, 0);
  EXPECT_EQ(info.samples[2].gps.year, 2010);  // stamps are all there

  // More: the surplus is ignored.
  RecordingFixture more = ThreeSamples();
  // A 9 G vector past the last stamp would lift peakG to the 2.0 cap if it were read. EXPECT_LT
  // shows it is not read, and the third sample keeps the speed from its own entry.
  more.g.push_back({9.0f, 9.0f, 9.0f});
  more.gps.push_back({"1111.1111", "2222.2222", 99990});
  ASSERT_EQ(Read(more.Build(), info), 2);
  ASSERT_EQ(info.sampleCount, 3);
  EXPECT_EQ(info.samples.size(), 3u);
  EXPECT_LT(info.peakG, 2.0);
  EXPECT_EQ(info.samples[2].gps.speed, 2);
}

TEST_F(RecordingInfoTest, MalformedStructure) {
  // Each change breaks the head (brand, box codes and order, mvhd, duration), so the file is not a
  // recording and the result is 0.
  const std::pair<const char*, std::function<void(RecordingFixture&)>> notRecording[] = {
      {"brand isom", [](RecordingFixture& f) { f.brand = "isom"; }},
      {"first box not ftyp", [](RecordingFixture& f) { f.ftypCode = "free"; }},
      {"no mdat", [](RecordingFixture& f) { f.mdatCode = "free"; }},
      {"no moov", [](RecordingFixture& f) { f.moovCode = "free"; }},
      {"mvhd version 1", [](RecordingFixture& f) { f.mvhdVersion = 1; }},
      {"mvhd not first", [](RecordingFixture& f) { f.mvhdCode = "trak"; }},
      {"duration 0", [](RecordingFixture& f) { f.durationMs = 0; }},
      {"mdat reaches into the last bytes",
       [](RecordingFixture& f) {
         f.mdatSize = static_cast<quint32>(f.Build().size() - 24 - 2);  // moov's type would lie past the end
       }},
  };
  // Each change lies past moov and only spoils the drive data, giving result 1; both groups show
  // one kIllegal message and clear the stale info.
  const std::pair<const char*, std::function<void(RecordingFixture&)>> badMetadata[] = {
      {"GPSI code", [](RecordingFixture& f) { f.gpsiCode = "GPSX"; }},
      {"no GPSI", [](RecordingFixture& f) { f.withGpsi = false; }},
      {"nothing after moov", [](RecordingFixture& f) { f.withContainer = false; }},
  };
  auto check = [&](const char* name, const std::function<void(RecordingFixture&)>& change, int expected) {
    SCOPED_TRACE(name);
    RecordingFixture f = ThreeSamples();
    change(f);
    RecordingInfo info = Stale();
    EXPECT_EQ(Read(f.Build(), info), expected);
    EXPECT_EQ(Messages(), QStringList{kIllegal});
    ExpectReset(info);
  };
  for (const auto& [name, change] : notRecording) check(name, change, 0);
  for (const auto& [name, change] : badMetadata) check(name, change, 1);
}

// A size of 0 or below the header would never move the walk on; a negative one or one that runs
// past the end must never steer a seek or an allocation.
TEST_F(RecordingInfoTest, BadBoxSizes) {
  using Knob = std::optional<quint32> RecordingFixture::*;
  const std::tuple<const char*, Knob, int> boxes[] = {
      {"ftyp", &RecordingFixture::ftypSize, 0}, {"mdat", &RecordingFixture::mdatSize, 0},
      {"moov", &RecordingFixture::moovSize, 0}, {"container", &RecordingFixture::containerSize, 1},
      {"time", &RecordingFixture::timeSize, 1}, {"SENS", &RecordingFixture::sensSize, 1},
      {"GPSI", &RecordingFixture::gpsiSize, 1},
  };
  // Worked sizes: 0 and 7 are below the 8-byte box header, 0x80000000 and 0xFFFFFFF8 are negative
  // as signed 32-bit values, and 0x7FFFFFFF and 1 << 20 run far past this small file. A bad size
  // in a head box gives 0, and one inside the drive data gives 1.
  const quint32 sizes[] = {0, 7, 0x80000000u, 0xFFFFFFF8u, 0x7FFFFFFFu, 1u << 20};
  for (const auto& [box, knob, expected] : boxes) {
    for (quint32 size : sizes) {
      SCOPED_TRACE(testing::Message() << box << " size " << size);
      RecordingFixture f = ThreeSamples();
      // The member pointer picks which box's size override is set, so one loop covers all seven
      // boxes.
      f.*knob = size;
      RecordingInfo info = Stale();
      EXPECT_EQ(Read(f.Build(), info), expected);
      EXPECT_EQ(Messages(), QStringList{kIllegal});
      ExpectReset(info);
    }
  }
}

TEST_F(RecordingInfoTest, MissingFileCannotBeOpened) {
  RecordingInfo info = Stale();
  prompts.asked.clear();
  // A path that does not exist shows kCantOpen instead of kIllegal and still clears the info.
  EXPECT_EQ(ReadRecordingInfo(home.File(QStringLiteral("missing.mp4")), true, info, kDetail), 0);
  EXPECT_EQ(Messages(), QStringList{kCantOpen});
  ExpectReset(info);
}

// Every cut of a recording must give a clean result. With true sizes, a cut inside the head is not
// a recording and a cut in the drive data is bad metadata.
TEST_F(RecordingInfoTest, TruncatedAtEveryLength) {
  const RecordingFixture f = ThreeSamples();
  const QByteArray full = f.Build();
  for (qsizetype cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    RecordingInfo info = Stale();
    // A cut before the end of moov loses part of the head, giving 0; a later cut loses part of the
    // drive data, giving 1; only the whole file gives 2 with three samples.
    const int expected = cut < f.MoovEnd() ? 0 : cut < full.size() ? 1 : 2;
    ASSERT_EQ(Read(full.left(cut), info), expected);
    EXPECT_EQ(Messages().size(), expected == 2 ? 0 : 1);
    EXPECT_EQ(info.sampleCount, expected == 2 ? 3 : 0);
    // With readData false only the head is checked, so any cut that keeps all of moov reads as 2.
    EXPECT_EQ(Read(full.left(cut), info, false), cut < f.MoovEnd() ? 0 : 2);
  }
}

// The same with a container that claims only its header, so each inner box meets the cut itself.
TEST_F(RecordingInfoTest, TruncatedInsideTheDriveData) {
  RecordingFixture f = ThreeSamples();
  f.containerSize = 8;
  const QByteArray full = f.Build();
  // The stamps end at: moov end, plus the 8-byte container header, plus the 8-byte time box
  // header, plus three 4-byte stamps.
  const qint64 stampsEnd = f.MoovEnd() + 8 + 8 + 3 * 4;
  for (qsizetype cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    // A cut from stampsEnd up to 7 bytes later leaves less than a box header after the stamps. The
    // reader then sees no SENS box and treats the file as a usable recording with sampleCount 0.
    int expected = 1;
    if (cut < f.MoovEnd())
      expected = 0;
    else if (cut >= stampsEnd && cut < stampsEnd + 8)
      expected = 2;  // no "SENS" to be seen
    else if (cut == full.size())
      expected = 2;
    RecordingInfo info = Stale();
    ASSERT_EQ(Read(full.left(cut), info), expected);
    EXPECT_EQ(info.sampleCount, cut == full.size() ? 3 : 0);
  }
}

TEST_F(RecordingInfoTest, PositionTextsKeepTheirBytes) {
  RecordingFixture f;
  f.Fill(2);
  // Position texts are kept as raw bytes, non-ASCII ones included; the degree lookups parse only a
  // leading number.
  f.gps[0] = {QByteArray("3735.1234\xC2\xB0N"), QByteArray(12, '\xFF'), 0};
  f.gps[1] = {QByteArray("\xB1\xE8-1.5"), QByteArray("12700.6000ABCDEF"), 0};  // the second is cut at 12
  RecordingInfo info;
  ASSERT_EQ(Read(f.Build(), info), 2);
  const GpsSample& a = info.samples[0].gps;
  EXPECT_EQ(QByteArray(a.latitude), QByteArray("3735.1234\xC2\xB0N"));
  EXPECT_EQ(QByteArray(a.longitude), QByteArray(12, '\xFF'));
  // "3735.1234" reads as degrees then minutes: 37 + 35.1234 / 60 = 37.585390, and the bytes after
  // the number are ignored.
  EXPECT_NEAR(LatitudeDegrees(a), 37.585390, 1e-6);
  // A text with no leading number gives 0.0.
  EXPECT_EQ(LongitudeDegrees(a), 0.0);
  const GpsSample& b = info.samples[1].gps;
  EXPECT_EQ(LatitudeDegrees(b), 0.0);
  EXPECT_EQ(QByteArray(b.longitude), QByteArray("12700.6000AB"));
  // The longitude was cut to 12 bytes, "12700.6000AB", which still reads as 127 + 0.6 / 60 =
  // 127.01.
  EXPECT_NEAR(LongitudeDegrees(b), 127.01, 1e-9);
}

// Restores the process time zone after a test that changes it.
class TimeZoneGuard {
 public:
  // Records whether TZ was set at all, because restoring an empty value is not the same as
  // unsetting it.
  TimeZoneGuard() : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {}
  ~TimeZoneGuard() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    // tzset makes the C library read TZ again after the restore; without it, later tests would
    // keep the zone this test set.
    tzset();
  }
  // Copying is deleted so only one guard restores the variable.
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

 private:
  bool had_;
  QByteArray old_;
};

TEST_F(RecordingInfoTest, StampsAreBrokenDownWithoutZoneAndLeaveTheZoneAlone) {
  TimeZoneGuard guard;
  // A zone nine hours off UTC, so a breakdown into local time would shift every hour field below.
  qputenv("TZ", "JST-9");
  tzset();
  struct Case {
    quint32 stamp;
    std::array<int, 6> fields;
  };
  // The largest 32-bit stamp still breaks down to a date in 2106, so stamps are taken as unsigned.
  // The leap-day cases cross midnight and come back, showing that no stamp depends on the one
  // before it.
  const Case cases[] = {
      {0u, {1970, 1, 1, 0, 0, 0}},
      {0xFFFFFFFFu, {2106, 2, 7, 6, 28, 15}},
      {951782400u, {2000, 2, 29, 0, 0, 0}},
      // Across midnight and back: each stamp stands alone.
      {951868799u, {2000, 2, 29, 23, 59, 59}},
      {951868800u, {2000, 3, 1, 0, 0, 0}},
      {951782401u, {2000, 2, 29, 0, 0, 1}},
  };
  constexpr int kCases = static_cast<int>(std::size(cases));
  RecordingFixture f;
  f.Fill(kCases);
  for (int i = 0; i < kCases; ++i) f.stamps[static_cast<size_t>(i)] = cases[i].stamp;
  RecordingInfo info;
  ASSERT_EQ(Read(f.Build(), info), 2);
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].stamp);
    const GpsSample& g = info.samples[static_cast<size_t>(i)].gps;
    EXPECT_EQ((std::array{g.year, g.month, g.day, g.hour, g.minute, g.second}), cases[i].fields);
  }
  // The reader must leave TZ as it found it.
  EXPECT_EQ(qgetenv("TZ"), QByteArray("JST-9"));
}

// The structure check of the second file of a pair must not disturb the first file's data.
TEST_F(RecordingInfoTest, StructureOnlyReadLeavesInfoAlone) {
  RecordingInfo info;
  ASSERT_EQ(Read(ThreeSamples().Build(), info), 2);
  // hasMetadata is set by hand so the checks can see that a structure-only read leaves even this
  // flag alone.
  info.hasMetadata = true;
  const auto same = [&info] {
    EXPECT_EQ(info.sampleCount, 3);
    EXPECT_EQ(info.samples.size(), 3u);
    EXPECT_EQ(info.durationMs, 60000.0f);
    EXPECT_TRUE(info.hasMetadata);
  };

  RecordingFixture other;
  other.Fill(5);
  other.durationMs = 1000;
  EXPECT_EQ(Read(other.Build(), info, false), 2);
  same();

  RecordingFixture badTail = ThreeSamples();
  badTail.containerSize = 0;  // never looked at
  EXPECT_EQ(Read(badTail.Build(), info, false), 2);
  EXPECT_TRUE(Messages().isEmpty());
  same();

  RecordingFixture badHead = ThreeSamples();
  badHead.durationMs = 0;
  // With readData false a bad head still fails and shows kIllegal, but info keeps the first file's
  // data.
  EXPECT_EQ(Read(badHead.Build(), info, false), 0);
  EXPECT_EQ(Messages(), QStringList{kIllegal});
  same();
}

// An encrypted recording is read through its deciphered header, without a plain copy.
TEST_F(RecordingInfoTest, PatchedHeaderReadsAsTheOriginal) {
  const QByteArray original = ThreeSamples().Build();
  ASSERT_GT(original.size(), 128);
  // The first 128 bytes are replaced with filler and 32 bytes are appended, so the file on its own
  // is not a recording; PatchedHeaderSource lays the real 128 bytes over it.
  const QByteArray hidden = QByteArray(128, '\x5A') + original.mid(128) + QByteArray(32, '\x33');
  const QString path = home.Write(QStringLiteral("hidden.mp4"), hidden);

  RecordingInfo plain, patched;
  ASSERT_EQ(Read(original, plain), 2);
  std::array<uint8_t, 128> header;
  std::memcpy(header.data(), original.constData(), header.size());
  PatchedHeaderSource source(path, header);
  ASSERT_TRUE(source.IsOpen());
  // Size counts the whole file, appended bytes included.
  EXPECT_EQ(source.Size(), hidden.size());
  ASSERT_EQ(ReadRecordingInfo(source, true, patched, kDetail), 2);
  ASSERT_EQ(patched.sampleCount, plain.sampleCount);
  EXPECT_EQ(patched.sampleRate, plain.sampleRate);
  // The samples are compared byte for byte, so every field of all three MetaSample entries must
  // match.
  EXPECT_EQ(0, std::memcmp(patched.samples.data(), plain.samples.data(), sizeof(MetaSample) * 3));

  RecordingInfo info;
  // Read by path, the filler head is not a recording, so the result is 0.
  EXPECT_EQ(ReadRecordingInfo(path, true, info, kDetail), 0);
}

TEST_F(RecordingInfoTest, SourcesReadOnlyWhatIsThere) {
  QByteArray bytes(200, '\0');
  // Each of the 200 bytes holds its own index, so any offset error shows in the content.
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  const QString path = home.Write(QStringLiteral("bytes.bin"), bytes);
  std::array<uint8_t, 128> header;
  header.fill(0xEE);
  FileByteSource file(path);
  PatchedHeaderSource patched(path, header);
  // Through PatchedHeaderSource the first 128 bytes read as the 0xEE header and the rest come from
  // the file.
  const QByteArray patchedBytes = QByteArray(128, '\xEE') + bytes.mid(128);

  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  struct Case {
    qint64 offset, length;
    bool ok;
  };
  // A read succeeds only when offset and length are non-negative and their sum is at most the
  // size. 199 + 1 and 200 + 0 end exactly at the end, 190 + 11 is one byte past it, 201 + 0 starts
  // past it, and the kMax sums are refused without wrapping.
  const Case cases[] = {
      {0, 200, true},   {120, 16, true},  {199, 1, true},      {200, 0, true},
      {190, 11, false}, {201, 0, false},  {-1, 1, false},      {0, -1, false},
      {kMax, 1, false}, {1, kMax, false}, {kMax, kMax, false},
  };
  const std::pair<ByteSource*, QByteArray> sources[] = {{&file, bytes}, {&patched, patchedBytes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
    for (const auto& [source, expected] : sources) {
      // A refused read must not write at all, so the buffer is kept small for those.
      QByteArray buffer(c.ok ? c.length : 16, '\0');
      ASSERT_EQ(source->ReadAt(c.offset, buffer.data(), c.length), c.ok);
      if (c.ok) {
        // The case 120 + 16 crosses the 128-byte header boundary, so both the patched part and the
        // file part are checked.
        EXPECT_EQ(buffer, expected.mid(c.offset, c.length));
      }
    }
  }

  // A file that changes under the reader is asked for its size again.
  ASSERT_TRUE(QFile::resize(path, 100));
  EXPECT_EQ(file.Size(), 100);
  char b[100];
  // 50 + 51 is one byte past the new size of 100.
  EXPECT_FALSE(file.ReadAt(50, b, 51));
  EXPECT_TRUE(file.ReadAt(0, b, 100));
  ASSERT_TRUE(QFile::resize(path, 300));
  // After the file grows to 300 bytes a read at 250 succeeds, so the size is not fixed at
  // construction.
  EXPECT_TRUE(file.ReadAt(250, b, 50));

  FileByteSource missing(home.File(QStringLiteral("missing.bin")));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Size(), 0);
  // Even a zero-length read fails on a source that is not open.
  EXPECT_FALSE(missing.ReadAt(0, b, 0));
}

TEST(RecordingLookupTest, SampleIndexAt) {
  RecordingInfo info;
  info.sampleCount = 10;
  info.sampleRate = 2.0;
  struct Case {
    double seconds;
    int index;
  };
  // Ten samples at 2 per second: 1.6 s is 3.2, truncated to 3; 4.5 s is 9; any later time clamps
  // to the last index, 9; negative times and NaN give 0.
  const Case cases[] = {
      {0.0, 0}, {1.6, 3}, {4.5, 9}, {100.0, 9}, {1e300, 9}, {-1.0, 0}, {-0.2, 0}, {-1e300, 0}, {NAN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(SampleIndexAt(info, c.seconds), c.index);
  }
  info.sampleCount = 1;
  // With one sample, every time maps to index 0.
  EXPECT_EQ(SampleIndexAt(info, 5.0), 0);
}

TEST(RecordingLookupTest, UpdateCurrentPosition) {
  RecordingInfo info;
  info.currentLatitude = 5.0;
  // With no samples the position is set to 0, not kept.
  UpdateCurrentPosition(info, 0);  // no samples
  EXPECT_EQ(info.currentLatitude, 0.0);
  EXPECT_EQ(info.currentLongitude, 0.0);

  info.samples.resize(3);
  info.sampleCount = 3;
  info.sampleRate = 1.0;
  std::strcpy(info.samples[0].gps.latitude, "3735.1234");
  std::strcpy(info.samples[0].gps.longitude, "12700.6000");
  std::strcpy(info.samples[1].gps.latitude, "-3735.1234");
  std::strcpy(info.samples[2].gps.latitude, "3700.0000");
  struct Case {
    int seconds;
    double latitude, longitude;
  };
  // Each second maps to one sample. Sample 1 has only a latitude, so its longitude reads 0; 60 s
  // clamps to the last sample and -5 s to the first.
  const Case cases[] = {
      {0, 37.585390, 127.01}, {1, -37.585390, 0.0}, {2, 37.0, 0.0}, {60, 37.0, 0.0}, {-5, 37.585390, 127.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    UpdateCurrentPosition(info, c.seconds);
    EXPECT_NEAR(info.currentLatitude, c.latitude, 1e-6);
    EXPECT_NEAR(info.currentLongitude, c.longitude, 1e-6);
  }

  // With a zero rate no sample is looked up, and the position from the last update stays.
  info.sampleRate = 0.0;
  UpdateCurrentPosition(info, 1);
  EXPECT_NEAR(info.currentLatitude, 37.585390, 1e-6);  // kept from the last update
}

TEST(RecordingLookupTest, ResetReleasesEverything) {
  RecordingInfo info;
  info.samples.resize(100);
  info.sampleCount = 100;
  info.sampleRate = 2.0;
  info.peakG = 1.5;
  info.currentLatitude = 37.5;
  info.currentLongitude = 127.0;
  info.hasMetadata = true;
  ResetRecordingInfo(info);
  // A capacity of 0 shows the sample storage is released, not just emptied.
  EXPECT_EQ(info.samples.capacity(), 0u);
  EXPECT_EQ(info.sampleCount, 0);
  EXPECT_EQ(info.sampleRate, 0.0);
  EXPECT_EQ(info.peakG, 0.0);
  EXPECT_EQ(info.currentLatitude, 0.0);
  EXPECT_EQ(info.currentLongitude, 0.0);
  EXPECT_FALSE(info.hasMetadata);
}

}  // namespace
}  // namespace kv
