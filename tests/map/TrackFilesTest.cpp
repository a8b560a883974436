/*
 * Checks how recordings and driving-log trips become track segments, and how those are written as
 * GPX, KML and CSV. Samples and records without a fix are dropped from the segments. The written
 * documents are then read back by an external schema check, an XML stream reader and plain row
 * splitting. Writing a file with owner-only permissions and picking a format from a file name
 * complete the path from data to saved file.
 */
#include "map/TrackFiles.h"

#include "support/TempDir.h"

#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Builds a camera sample dated 2026-03-07 14:20 with the given second and speed, copying the
// coordinate texts into the sample's fixed buffers.
MetaSample Sample(const char* latitude, const char* longitude, int second, int kmh) {
  MetaSample s;
  qstrcpy(s.gps.latitude, latitude);
  qstrcpy(s.gps.longitude, longitude);
  s.gps.year = 2026, s.gps.month = 3, s.gps.day = 7, s.gps.hour = 14, s.gps.minute = 20,
  s.gps.second = second;
  s.gps.speed = kmh;
  return s;
}

// Two good fixes around two without one (no texts; the zeros a camera writes before its first fix).
RecordingInfo Recording() {
  RecordingInfo info;
  // Samples 1 and 2 have no fix. Sample 3 has a negative longitude, and its sign covers the
  // minutes too.
  info.samples = {Sample("3728.1999", "12702.5391", 0, 36), Sample("", "", 1, 0),
                  Sample("0000.0000", "00000.0000", 2, 0), Sample("3728.2100", "-00002.5000", 3, 54)};
  info.sampleCount = 4;
  info.sampleRate = 1.0;
  return info;
}

TEST(TrackFilesTest, PointsWithAFixOnly) {
  const TrackSegment track = RecordingTrack(QStringLiteral("drf0.mp4"), Recording());
  ASSERT_EQ(track.points.size(), 2u);
  // Degrees and minutes: 37 + 28.1999/60 ≈ 37.4699983.
  EXPECT_NEAR(track.points[0].lat, 37.0 + 28.1999 / 60.0, 1e-9);
  EXPECT_NEAR(track.points[1].lon, -(2.5 / 60.0), 1e-9);
  // Sample times are written in UTC, with the Z suffix.
  EXPECT_EQ(track.points[1].time.toString(Qt::ISODate), QStringLiteral("2026-03-07T14:20:03Z"));
  EXPECT_EQ(track.points[1].speedKmh, 54);

  DrivingLog log;
  for (int i = 0; i < 4; ++i) {
    DrivingLogRecord r;
    r.year = 2026, r.month = 3, r.day = 7, r.hour = 9, r.minute = i;
    // Record 2 has no latitude text and is skipped like a missing fix.
    qstrcpy(r.latitude, i == 2 ? "" : "3728.1999");
    qstrcpy(r.longitude, "12702.5391");
    log.records.push_back(r);
  }
  TripSummary trip;
  trip.first = 1;
  // first and last are inclusive record indices, so records 1, 2 and 3 are considered and 1 and 3
  // become points.
  trip.last = 3;
  trip.date = QStringLiteral("2026-03-07");
  const TrackSegment fromLog = TripTrack(log, trip);
  EXPECT_EQ(fromLog.name, trip.date);
  ASSERT_EQ(fromLog.points.size(), 2u);  // records 1 and 3
  EXPECT_EQ(fromLog.points[1].time.time().minute(), 3);
}

// The written documents are what their readers accept: GPX against the GPX 1.1 schema, KML read
// back by an XML reader with its coordinates in longitude,latitude order, CSV one row a point.
TEST(TrackFilesTest, DocumentsReadBack) {
  // A name full of XML special characters checks escaping, and the empty segment checks that a
  // track with no points is still written.
  const std::vector<TrackSegment> segments = {RecordingTrack(QStringLiteral("a <&> \"b\".mp4"), Recording()),
                                              TrackSegment{QStringLiteral("empty"), {}}};
  test::TempHome home;
  QString error;
  const QString gpx = home.File(QStringLiteral("track.gpx"));
  ASSERT_TRUE(WriteTrackFile(gpx, GpxDocument(segments, QStringLiteral("Trip <1>")), &error))
      << error.toStdString();
  // The written file is readable and writable by its owner only.
  EXPECT_EQ(QFile(gpx).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser);
  QProcess lint;
  // Needs xmllint on the PATH; a non-zero exit code means the GPX broke the schema.
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                         QStringLiteral(KV_TEST_DATA "/gpx-1.1-subset.xsd"), gpx});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  QXmlStreamReader kml(KmlDocument(segments, QStringLiteral("Trip <1>")));
  QStringList names, coordinates;
  while (!kml.atEnd()) {
    if (kml.readNext() != QXmlStreamReader::StartElement) continue;
    if (kml.name() == u"name") names << kml.readElementText();
    if (kml.name() == u"coordinates") coordinates << kml.readElementText();
    if (kml.name() == u"kml") {
      EXPECT_EQ(kml.namespaceUri(), QStringLiteral("http://www.opengis.net/kml/2.2"));
    }
  }
  ASSERT_FALSE(kml.hasError()) << kml.errorString().toStdString();
  // The document name comes first, then each segment's name in order, read back exactly as given.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Trip <1>"), QStringLiteral("a <&> \"b\".mp4"),
                                QStringLiteral("empty")}));
  ASSERT_EQ(coordinates.size(), 2);
  const QStringList points = coordinates[0].split(u' ');
  ASSERT_EQ(points.size(), 2);
  // Longitude, latitude and an altitude of 0, with seven decimals: 127 + 2.5391/60 ≈ 127.0423183.
  EXPECT_EQ(points[0], QStringLiteral("127.0423183,37.4699983,0"));

  const QList<QByteArray> rows = TrackCsv(segments).split('\n');
  // split leaves an empty last element after the final newline, hence four.
  ASSERT_EQ(rows.size(), 4);  // header, two points, the final line end
  EXPECT_EQ(rows[0], "index,time,lat,lon,speedKmh");
  // The index counts points within the segment from 0, so the second point is 1.
  EXPECT_EQ(rows[2], "1,2026-03-07T14:20:03Z,37.4701667,-0.0416667,54");
  // The recording's own CSV keeps every sample, fix or not.
  EXPECT_EQ(RecordingCsv(Recording()).count('\n'), 5);

  // Writing into a directory that does not exist fails and fills in the error text.
  EXPECT_FALSE(WriteTrackFile(home.File(QStringLiteral("missing/track.gpx")), "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(TrackFilesTest, FormatFromName) {
  // The extension is matched without regard to case, and an unknown one gives no format.
  EXPECT_EQ(TrackFormatOfName(QStringLiteral("/a/b.GPX")), TrackFormat::Gpx);
  EXPECT_EQ(TrackFormatOfName(QStringLiteral("b.kml")), TrackFormat::Kml);
  EXPECT_EQ(TrackFormatOfName(QStringLiteral("b.csv")), TrackFormat::Csv);
  EXPECT_FALSE(TrackFormatOfName(QStringLiteral("b.txt")));
}

}  // namespace
}  // namespace kv
