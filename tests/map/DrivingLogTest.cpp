#include "map/DrivingLog.h"

#include "common/Geodesy.h"
#include "common/TimeStamp.h"
#include "support/FifoTrap.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <initializer_list>
#include <stop_token>

namespace kv {
namespace {

// A fix as the camera logs it: time, position texts, speed in tenths of km/h.
struct Fix {
  CalendarTime time;
  const char* latitude;
  const char* longitude;
  uint32_t speedTenths = 0;
};

void AppendLittleEndian32(QByteArray& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((value >> shift) & 0xFF));
}

QByteArray RawRecord(uint32_t stamp, const char* latitude, const char* longitude, uint32_t speedTenths) {
  QByteArray out;
  AppendLittleEndian32(out, stamp);
  QByteArray lat(latitude), lon(longitude);
  out += lat.leftJustified(12, '\0', true);
  out += lon.leftJustified(12, '\0', true);
  AppendLittleEndian32(out, speedTenths);
  return out;
}

QByteArray LogOf(std::initializer_list<Fix> fixes) {
  QByteArray out;
  for (const Fix& f : fixes) out += RawRecord(SecondsSince1970(f.time), f.latitude, f.longitude, f.speedTenths);
  return out;
}

CalendarTime At(int day, int hour, int minute, int second, int month = 3) {
  return CalendarTime{2024, month, day, hour, minute, second};
}

// Three points on one parallel, 0.88 km apart, and a text with no fix.
constexpr const char* kLat = "3730.0000";
constexpr const char* kLonA = "12700.0000";
constexpr const char* kLonB = "12700.6000";
constexpr const char* kLonC = "12701.2000";
double Km(const char* lat1, const char* lon1, const char* lat2, const char* lon2) {
  return GeodesicDistanceKm(DegreesFromPositionText(lat1), DegreesFromPositionText(lon1),
                            DegreesFromPositionText(lat2), DegreesFromPositionText(lon2));
}
const double kLegAB = Km(kLat, kLonA, kLat, kLonB);
const double kLegBC = Km(kLat, kLonB, kLat, kLonC);

// A log with earlier content, to see what a read keeps or replaces.
DrivingLog StaleLog() {
  DrivingLog log;
  log.records.resize(3);
  log.records[0].year = 1999;
  log.trips.resize(1);
  log.trips[0].last = 2;
  return log;
}

class DrivingLogTest : public testing::Test {
 protected:
  bool Read(const QByteArray& bytes, DrivingLog& log) {
    return ReadDrivingLog(home_.Write(QStringLiteral("Setup/drive.dat"), bytes), log);
  }
  test::TempHome home_;
};

TEST_F(DrivingLogTest, FileSizeDecidesTheRecordCount) {
  const QByteArray one = RawRecord(0, kLat, kLonA, 0);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool ok;
    size_t records;
  };
  const Case cases[] = {
      {"empty", QByteArray(), false, 0},
      {"31 bytes", one.left(31), false, 0},
      {"one record", one, true, 1},
      {"63 bytes: the partial tail is ignored", one + one.left(31), true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivingLog log = StaleLog();
    EXPECT_EQ(Read(c.bytes, log), c.ok);
    EXPECT_EQ(log.records.size(), c.records);
    EXPECT_TRUE(log.trips.empty());  // one record moves nowhere; a failure leaves no stale trip
  }
}

// A file that cannot be read is not a log: reported as such, and the earlier log's trips do not
// come back as if they were this file's.
TEST_F(DrivingLogTest, FileThatCannotBeReadIsNotALog) {
  const QString unreadable = home_.Write(QStringLiteral("locked.dat"), QByteArray(64, '\0'));
  QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
  test::FifoTrap fifo(home_.File(QStringLiteral("fifo.dat")));
  ASSERT_TRUE(fifo.Made());
  const struct {
    const char* what;
    QString path;
  } cases[] = {
      {"missing", home_.File(QStringLiteral("missing.dat"))},
      {"a FIFO", fifo.Path()},
      {"no permission", unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.path == unreadable && ::geteuid() == 0) continue;  // root reads it all the same
    DrivingLog log = StaleLog();
    EXPECT_FALSE(ReadDrivingLog(c.path, log));
    EXPECT_TRUE(log.records.empty());
    EXPECT_TRUE(log.trips.empty());
  }
  EXPECT_FALSE(fifo.Opened());
}

// A read on a worker that is no longer wanted ends as a failure and holds nothing, not a part of
// the log that could pass for the whole.
TEST_F(DrivingLogTest, StoppedReadIsNotALog) {
  const QString path = home_.Write(QStringLiteral("drive.dat"), LogOf({{At(5, 9, 0, 0), kLat, kLonA, 300},
                                                                      {At(5, 9, 0, 10), kLat, kLonB, 300}}));
  std::stop_source stop;
  stop.request_stop();
  DrivingLog log = StaleLog();
  EXPECT_FALSE(ReadDrivingLog(path, log, stop.get_token()));
  EXPECT_TRUE(log.records.empty());
  EXPECT_TRUE(log.trips.empty());
  // Unstopped, the same file is a log of one trip.
  EXPECT_TRUE(ReadDrivingLog(path, log, std::stop_source().get_token()));
  EXPECT_EQ(log.trips.size(), 1u);
}

TEST_F(DrivingLogTest, LogLargerThanYearsOfDrivingIsRefusedBeforeReading) {
  // Sparse zeros are valid records (1970-01-01); one record past the limit is not a log, however
  // valid its records are, and is refused before anything is held in memory.
  const QString path = home_.Write(QStringLiteral("huge.dat"), QByteArray());
  QFile file(path);
  ASSERT_TRUE(file.resize((kMaxDrivingLogRecords + 1) * 32));
  DrivingLog log = StaleLog();
  EXPECT_FALSE(ReadDrivingLog(path, log));
  EXPECT_TRUE(log.records.empty());
  EXPECT_TRUE(log.trips.empty());
}

TEST_F(DrivingLogTest, TimeStampsBreakDownAsUtcUpTo2100) {
  struct Case {
    uint32_t stamp;
    bool ok;
    CalendarTime time;
  };
  const Case cases[] = {
      {0, true, {1970, 1, 1, 0, 0, 0}},
      {1709629507, true, {2024, 3, 5, 9, 5, 7}},
      {4133980799u, true, {2100, 12, 31, 23, 59, 59}},
      {4133980800u, false, {}},  // 2101-01-01
      {0xFFFFFFFFu, false, {}},  // 2106
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    DrivingLog log = StaleLog();
    // The stamp under test comes second, so a bad one must also discard the good record before it.
    const QByteArray bytes = RawRecord(0, kLat, kLonA, 0) + RawRecord(c.stamp, kLat, kLonA, 0);
    ASSERT_EQ(Read(bytes, log), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(log.records.empty());
      EXPECT_TRUE(log.trips.empty());
      continue;
    }
    ASSERT_EQ(log.records.size(), 2u);
    const DrivingLogRecord& r = log.records[1];
    EXPECT_EQ(r.year, c.time.year);
    EXPECT_EQ(r.month, c.time.month);
    EXPECT_EQ(r.day, c.time.day);
    EXPECT_EQ(r.hour, c.time.hour);
    EXPECT_EQ(r.minute, c.time.minute);
    EXPECT_EQ(r.second, c.time.second);
  }
}

TEST_F(DrivingLogTest, RecordFieldsAreDecoded) {
  DrivingLog log;
  // Twelve characters fill the field without a terminator of their own.
  ASSERT_TRUE(Read(RawRecord(0, "3730.1234567", "-12700.50000", 1239), log));
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_STREQ(log.records[0].latitude, "3730.1234567");
  EXPECT_STREQ(log.records[0].longitude, "-12700.50000");
  EXPECT_EQ(log.records[0].speed, 123);  // tenths, fraction dropped
  EXPECT_EQ(log.records[0].segmentKm, 0.0);
}

TEST_F(DrivingLogTest, LegsOverOneKilometreAreJumps) {
  struct Case {
    const char* nextLatitude;
    bool counted;
  };
  const Case cases[] = {
      {"3730.5400", true},   // 0.9989 km
      {"3730.5410", false},  // 1.0007 km
      {"3730.8100", false},  // 1.5 km
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nextLatitude);
    DrivingLog log;
    ASSERT_TRUE(Read(LogOf({{At(5, 9, 0, 0), kLat, kLonA, 300},
                            {At(5, 9, 0, 10), c.nextLatitude, kLonA, 300},
                            {At(5, 9, 0, 20), c.nextLatitude, kLonA, 300}}),
                     log));
    const double km = Km(kLat, kLonA, c.nextLatitude, kLonA);
    ASSERT_EQ(km < 1.0, c.counted);  // the case really lies on its side of the limit
    EXPECT_DOUBLE_EQ(log.records[0].segmentKm, c.counted ? km : 0.0);
    EXPECT_EQ(log.records[2].segmentKm, 0.0);
    EXPECT_EQ(log.trips.size(), c.counted ? 1u : 0u);
  }
}

TEST_F(DrivingLogTest, TripsSplitByDate) {
  DrivingLog log;
  ASSERT_TRUE(Read(LogOf({{At(5, 9, 5, 7), kLat, kLonA, 300},
                          {At(5, 9, 30, 0), kLat, kLonB, 0},  // stopped, with a fix next
                          {At(5, 10, 0, 0), kLat, kLonB, 0},  // last of the date: in no sum
                          {At(6, 8, 0, 0), kLat, kLonB, 400},
                          {At(6, 8, 0, 10), kLat, kLonC, 600},
                          {At(6, 8, 0, 20), kLat, kLonC, 0}}),
                   log));
  ASSERT_EQ(log.trips.size(), 2u);

  const TripSummary& first = log.trips[0];
  EXPECT_EQ(first.number, QStringLiteral("   001"));
  EXPECT_EQ(first.date, QStringLiteral("2024-03-05"));
  EXPECT_EQ(first.range, QStringLiteral("9:5:7~10:0:0"));
  EXPECT_EQ(first.first, 0);
  EXPECT_EQ(first.last, 2);
  EXPECT_FLOAT_EQ(first.distanceKm, static_cast<float>(kLegAB));
  EXPECT_EQ(first.drivingSeconds, 10);
  EXPECT_EQ(first.stoppedSeconds, 10);
  EXPECT_EQ(first.averageKmh, 30.0f);  // over driving samples only
  EXPECT_EQ(first.maximumKmh, 30.0);

  // Drawn from the last record of the day before, listed from the first of its own date.
  const TripSummary& second = log.trips[1];
  EXPECT_EQ(second.number, QStringLiteral("   002"));
  EXPECT_EQ(second.date, QStringLiteral("2024-03-06"));
  EXPECT_EQ(second.range, QStringLiteral("8:0:0~8:0:20"));
  EXPECT_EQ(second.first, 2);
  EXPECT_EQ(second.last, 5);
  EXPECT_FLOAT_EQ(second.distanceKm, static_cast<float>(kLegBC));
  EXPECT_EQ(second.drivingSeconds, 20);
  EXPECT_EQ(second.stoppedSeconds, 0);
  EXPECT_EQ(second.averageKmh, 50.0f);
  EXPECT_EQ(second.maximumKmh, 60.0);
}

// The trip table keeps floats: an average of 43 / 20 km/h shows as "2.2" with one decimal, as a
// float of it does, where a double would show "2.1".
TEST_F(DrivingLogTest, TripFiguresAreFloatsAsTheyAreShown) {
  QByteArray bytes;
  for (int i = 0; i <= 20; ++i)
    bytes += RawRecord(SecondsSince1970(At(5, 9, 0, i)), kLat, i % 2 ? kLonB : kLonA, i < 17 ? 20 : 30);
  DrivingLog log;
  ASSERT_TRUE(Read(bytes, log));
  ASSERT_EQ(log.trips.size(), 1u);
  ASSERT_TRUE(log.trips[0].averageKmh.has_value());
  EXPECT_EQ(QString::asprintf("%.01f", *log.trips[0].averageKmh), QStringLiteral("2.2"));
  EXPECT_EQ(*log.trips[0].averageKmh, 2.15f);
}

TEST_F(DrivingLogTest, DateWithoutMovementRunsIntoTheNextTrip) {
  DrivingLog log;
  ASSERT_TRUE(Read(LogOf({{At(5, 9, 0, 0), kLat, kLonA, 200},
                          {At(5, 9, 0, 10), kLat, kLonB, 200},
                          {At(5, 9, 0, 20), kLat, kLonB, 200},
                          // A date parked in one place: no row of its own.
                          {At(6, 7, 0, 0), kLat, kLonB, 100},
                          {At(6, 7, 0, 10), kLat, kLonB, 100},
                          {At(6, 7, 0, 20), kLat, kLonB, 100},
                          {At(7, 18, 0, 0), kLat, kLonB, 400},
                          {At(7, 18, 0, 10), kLat, kLonC, 400},
                          {At(7, 18, 0, 20), kLat, kLonC, 400}}),
                   log));
  ASSERT_EQ(log.trips.size(), 2u);
  const TripSummary& trip = log.trips[1];
  EXPECT_EQ(trip.date, QStringLiteral("2024-03-07"));
  EXPECT_EQ(trip.range, QStringLiteral("7:0:0~18:0:20"));  // starts on the parked date
  EXPECT_EQ(trip.first, 2);
  EXPECT_EQ(trip.last, 8);
  EXPECT_EQ(trip.drivingSeconds, 40);  // two samples of each date
  EXPECT_EQ(trip.averageKmh, (10 + 10 + 40 + 40) / 4.0f);
  EXPECT_FLOAT_EQ(trip.distanceKm, static_cast<float>(kLegBC));
}

TEST_F(DrivingLogTest, StoppedNeedsZeroSpeedAndAFixNext) {
  struct Case {
    const char* name;
    uint32_t speedTenths;
    const char* nextLatitude;
    bool stopped;
  };
  const Case cases[] = {
      {"standing with a fix", 0, kLat, true},
      {"moving with a fix", 50, kLat, false},
      {"standing, no fix next", 0, "0000.0000", false},
      {"standing, southern text next", 0, "-3730.0000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivingLog log;
    ASSERT_TRUE(Read(LogOf({{At(5, 9, 0, 0), kLat, kLonA, 500},
                            {At(5, 9, 0, 10), kLat, kLonB, c.speedTenths},
                            {At(5, 9, 0, 20), c.nextLatitude, kLonB, 0}}),
                     log));
    ASSERT_EQ(log.trips.size(), 1u);
    const TripSummary& trip = log.trips[0];
    EXPECT_EQ(trip.stoppedSeconds, c.stopped ? 10 : 0);
    EXPECT_EQ(trip.drivingSeconds, c.stopped ? 10 : 20);
    EXPECT_EQ(trip.averageKmh, static_cast<float>((50.0 + c.speedTenths / 10) / (c.stopped ? 1 : 2)));
  }
}

TEST_F(DrivingLogTest, TripWithoutDrivingSamplesHasNoAverage) {
  // The fix moves while the speed reads 0 throughout: distance, but every sample stopped.
  DrivingLog log;
  ASSERT_TRUE(Read(LogOf({{At(5, 9, 0, 0), kLat, kLonA, 0},
                          {At(5, 9, 0, 10), kLat, kLonB, 0},
                          {At(5, 9, 0, 20), kLat, kLonB, 0}}),
                   log));
  ASSERT_EQ(log.trips.size(), 1u);
  EXPECT_GT(log.trips[0].distanceKm, 0.0);
  EXPECT_EQ(log.trips[0].drivingSeconds, 0);
  EXPECT_EQ(log.trips[0].stoppedSeconds, 20);
  EXPECT_FALSE(log.trips[0].averageKmh.has_value());
}

TEST_F(DrivingLogTest, EveryDateGetsItsTripBeyondTwentyFour) {
  QByteArray bytes;
  for (int day = 1; day <= 30; ++day) {
    bytes += LogOf({{At(day, 9, 0, 0, 4), kLat, kLonA, 300}, {At(day, 9, 0, 10, 4), kLat, kLonB, 300}});
    bytes += LogOf({{At(day, 9, 0, 20, 4), kLat, kLonB, 300}});
  }
  DrivingLog log;
  ASSERT_TRUE(Read(bytes, log));
  ASSERT_EQ(log.trips.size(), 30u);
  for (size_t k = 0; k < log.trips.size(); ++k) {
    SCOPED_TRACE(k);
    const TripSummary& trip = log.trips[k];
    EXPECT_EQ(trip.number, QString::asprintf("   %03d", static_cast<int>(k) + 1));
    EXPECT_EQ(trip.date, QString::asprintf("2024-04-%02d", static_cast<int>(k) + 1));
    EXPECT_EQ(trip.last, static_cast<int>(3 * k + 2));
    EXPECT_EQ(trip.first, k == 0 ? 0 : log.trips[k - 1].last);
  }
}

TEST_F(DrivingLogTest, ComputeTripsReplacesEarlierTrips) {
  DrivingLog log = StaleLog();
  log.records.clear();
  ComputeTrips(log);
  EXPECT_TRUE(log.trips.empty());
}

}  // namespace
}  // namespace kv
