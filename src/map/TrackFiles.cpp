/*
 * Turns recording samples and driving-log trip records into track segments of positioned points,
 * renders segments as GPX, KML or CSV bytes, and writes bytes to a file. RecordingTrack and
 * TripTrack drop entries without a fix through HasPosition and stamp each kept point with a UTC
 * time. The three document builders only read the segments, in their order, so segments are built
 * first and a builder is then picked, for instance through TrackFormatOfName. RecordingCsv reads a
 * recording directly, and WriteTrackFile takes any bytes.
 */
#include "map/TrackFiles.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace kv {
namespace {

// A fix: both texts, not both zero (what the camera writes before its first fix).
bool HasPosition(const char* latitude, const char* longitude, double lat, double lon) {
  // For example, lat 0.0 with lon 12.5 passes, while 0.0 with 0.0 is dropped even when both texts
  // are present.
  return latitude[0] != '\0' && longitude[0] != '\0' && (lat != 0.0 || lon != 0.0);
}

QDateTime UtcTime(int year, int month, int day, int hour, int minute, int second) {
  // Out-of-range fields such as month 0 give an invalid QDateTime, which every writer below treats
  // as no time.
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QString Degrees(double v) {
  // Fixed notation with seven decimals: 12.5 becomes 12.5000000.
  return QString::number(v, 'f', 7);
}

QString Latin1(const char* bytes) {
  // Reads up to the first NUL but never more than 13 bytes.
  return QString::fromLatin1(bytes, static_cast<qsizetype>(qstrnlen(bytes, 13)));
}

}  // namespace

std::optional<TrackFormat> TrackFormatOfName(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"gpx") return TrackFormat::Gpx;
  if (suffix == u"kml") return TrackFormat::Kml;
  if (suffix == u"csv") return TrackFormat::Csv;
  return std::nullopt;
}

TrackSegment RecordingTrack(const QString& name, const RecordingInfo& info) {
  TrackSegment segment{name, {}};
  // Only the first sampleCount samples are used, capped at the vector's size: 50 samples with
  // sampleCount 40 give 40 iterations, and sampleCount 60 gives 50.
  const int count =
      static_cast<int>(std::min<qint64>(static_cast<qint64>(info.samples.size()), info.sampleCount));
  for (int i = 0; i < count; ++i) {
    const GpsSample& g = info.samples[static_cast<size_t>(i)].gps;
    const double lat = LatitudeDegrees(g), lon = LongitudeDegrees(g);
    if (!HasPosition(g.latitude, g.longitude, lat, lon)) continue;
    segment.points.push_back(
        {lat, lon, UtcTime(g.year, g.month, g.day, g.hour, g.minute, g.second), g.speed});
  }
  return segment;
}

TrackSegment TripTrack(const DrivingLog& log, const TripSummary& trip) {
  TrackSegment segment{trip.date, {}};
  // The trip's range is clamped to existing records: a negative first starts at 0, a last past the
  // end stops at the final record, and an empty log gives last -1 and no points.
  const int last = std::min(trip.last, static_cast<int>(log.records.size()) - 1);
  for (int i = std::max(0, trip.first); i <= last; ++i) {
    const DrivingLogRecord& r = log.records[static_cast<size_t>(i)];
    GpsSample g;
    // The record's position texts are copied into a GpsSample so that the same degree conversion
    // and fix test as for recordings apply.
    std::copy(std::begin(r.latitude), std::end(r.latitude), std::begin(g.latitude));
    std::copy(std::begin(r.longitude), std::end(r.longitude), std::begin(g.longitude));
    const double lat = LatitudeDegrees(g), lon = LongitudeDegrees(g);
    if (!HasPosition(g.latitude, g.longitude, lat, lon)) continue;
    segment.points.push_back(
        {lat, lon, UtcTime(r.year, r.month, r.day, r.hour, r.minute, r.second), r.speed});
  }
  return segment;
}

QByteArray GpxDocument(const std::vector<TrackSegment>& segments, const QString& trackName) {
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("gpx"));
  // The prefix declared on the root is the one used by the gpxtpx: element names written for each
  // point.
  w.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
  w.writeNamespace(QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v2"),
                   QStringLiteral("gpxtpx"));
  w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
  w.writeAttribute(QStringLiteral("creator"), QStringLiteral("Kestrivane"));
  w.writeStartElement(QStringLiteral("trk"));
  w.writeTextElement(QStringLiteral("name"), trackName);
  for (const TrackSegment& segment : segments) {
    w.writeStartElement(QStringLiteral("trkseg"));
    for (const TrackPoint& p : segment.points) {
      w.writeStartElement(QStringLiteral("trkpt"));
      w.writeAttribute(QStringLiteral("lat"), Degrees(p.lat));
      w.writeAttribute(QStringLiteral("lon"), Degrees(p.lon));
      // A point without a valid time gets no time element rather than an empty one.
      if (p.time.isValid()) w.writeTextElement(QStringLiteral("time"), p.time.toString(Qt::ISODate));
      w.writeStartElement(QStringLiteral("extensions"));
      w.writeStartElement(QStringLiteral("gpxtpx:TrackPointExtension"));
      // Metres per second, as the extension defines it.
      w.writeTextElement(QStringLiteral("gpxtpx:speed"), QString::number(p.speedKmh / 3.6, 'f', 2));
      // Closes TrackPointExtension, then extensions, then trkpt.
      w.writeEndElement();
      w.writeEndElement();
      w.writeEndElement();
    }
    w.writeEndElement();
  }
  // Closes trk, then gpx.
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return xml;
}

QByteArray KmlDocument(const std::vector<TrackSegment>& segments, const QString& documentName) {
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("kml"));
  w.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
  w.writeStartElement(QStringLiteral("Document"));
  w.writeTextElement(QStringLiteral("name"), documentName);
  for (const TrackSegment& segment : segments) {
    w.writeStartElement(QStringLiteral("Placemark"));
    w.writeTextElement(QStringLiteral("name"), segment.name);
    // begin is the first valid time and end the last valid time in point order, not the earliest
    // and latest.
    QDateTime begin, end;
    for (const TrackPoint& p : segment.points) {
      if (!p.time.isValid()) continue;
      if (!begin.isValid()) begin = p.time;
      end = p.time;
    }
    // A segment with no timed point gets no TimeSpan, but its line is still written.
    if (begin.isValid()) {
      w.writeStartElement(QStringLiteral("TimeSpan"));
      w.writeTextElement(QStringLiteral("begin"), begin.toString(Qt::ISODate));
      w.writeTextElement(QStringLiteral("end"), end.toString(Qt::ISODate));
      w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("LineString"));
    w.writeTextElement(QStringLiteral("tessellate"), QStringLiteral("1"));
    QStringList coordinates;
    for (const TrackPoint& p : segment.points)
      coordinates << Degrees(p.lon) + u',' + Degrees(p.lat) + QStringLiteral(",0");
    w.writeTextElement(QStringLiteral("coordinates"), coordinates.join(u' '));
    w.writeEndElement();
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return xml;
}

QByteArray TrackCsv(const std::vector<TrackSegment>& segments) {
  QByteArray csv = "index,time,lat,lon,speedKmh\n";
  // The index runs across all segments and does not restart for each one.
  int index = 0;
  for (const TrackSegment& segment : segments)
    for (const TrackPoint& p : segment.points)
      csv += QStringLiteral("%1,%2,%3,%4,%5\n")
                 .arg(index++)
                 .arg(p.time.isValid() ? p.time.toString(Qt::ISODate) : QString(), Degrees(p.lat),
                      Degrees(p.lon))
                 .arg(p.speedKmh)
                 .toUtf8();
  return csv;
}

QByteArray RecordingCsv(const RecordingInfo& info) {
  QString out =
      QStringLiteral("index,year,month,day,hour,minute,second,x,y,z,latitude,longitude,lat,lon,speedKmh\n");
  // Position texts are quoted: they come from the file and may hold anything.
  const auto quoted = [](const QString& t) {
    // Doubles each quote and wraps the text in quotes: ab"c becomes "ab""c".
    return u'"' + QString(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
  };
  const int count =
      static_cast<int>(std::min<qint64>(static_cast<qint64>(info.samples.size()), info.sampleCount));
  // Unlike RecordingTrack, every sample up to the cap is written, with or without a fix.
  for (int i = 0; i < count; ++i) {
    const MetaSample& s = info.samples[static_cast<size_t>(i)];
    out += QString::number(i) + u',' + QString::number(s.gps.year) + u',' + QString::number(s.gps.month) +
           u',' + QString::number(s.gps.day) + u',' + QString::number(s.gps.hour) + u',' +
           QString::number(s.gps.minute) + u',' + QString::number(s.gps.second) + u',' +
           QString::number(s.g.x, 'g', 9) + u',' + QString::number(s.g.y, 'g', 9) + u',' +
           QString::number(s.g.z, 'g', 9) + u',' + quoted(Latin1(s.gps.latitude)) + u',' +
           quoted(Latin1(s.gps.longitude)) + u',' + Degrees(LatitudeDegrees(s.gps)) + u',' +
           Degrees(LongitudeDegrees(s.gps)) + u',' + QString::number(s.gps.speed) + u'\n';
  }
  return out.toUtf8();
}

bool WriteTrackFile(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // Each step runs only if the one before succeeded; without commit, QSaveFile discards its
  // temporary file, so a failed write leaves any existing file at path as it was.
  const bool ok = file.open(QIODevice::WriteOnly) &&
                  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                  file.write(bytes) == bytes.size() && file.commit();
  // errorString reports the step that failed; with a null error, only the return value tells of
  // the failure.
  if (!ok && error) *error = QStringLiteral("Can't write %1: %2").arg(path, file.errorString());
  return ok;
}

}  // namespace kv
