#pragma once
// A drive's track as a file for map programs and spreadsheets: GPX 1.1, KML 2.2 or CSV. The
// command-line tool and the windows write the same bytes.
#include "map/DrivingLog.h"
#include "recording/RecordingInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace kv {

struct TrackPoint {
  double lat = 0.0, lon = 0.0;  // decimal degrees
  QDateTime time;               // UTC; invalid when the sample's clock is not a date
  int speedKmh = 0;
};

struct TrackSegment {
  QString name;  // the recording's file name or the trip's date
  std::vector<TrackPoint> points;
};

enum class TrackFormat { Gpx, Kml, Csv };

// The format a file name asks for by its suffix (".gpx", ".kml", ".csv", any case).
std::optional<TrackFormat> TrackFormatOfName(const QString& path);

// The samples of a recording that carry a position (a sample without a fix is left out).
TrackSegment RecordingTrack(const QString& name, const RecordingInfo& info);
// The records of one trip of a driving log that carry a position.
TrackSegment TripTrack(const DrivingLog& log, const TripSummary& trip);

// One track of one segment each, "Kestrivane recordings" by default.
QByteArray GpxDocument(const std::vector<TrackSegment>& segments, const QString& trackName);
// One placemark per segment: its line and the time it spans.
QByteArray KmlDocument(const std::vector<TrackSegment>& segments, const QString& documentName);
// index,time,lat,lon,speedKmh; one row per point, segments one after the other.
QByteArray TrackCsv(const std::vector<TrackSegment>& segments);
// Every sample of a recording with all its fields (the position texts quoted as they are in the
// file): index,year,month,day,hour,minute,second,x,y,z,latitude,longitude,lat,lon,speedKmh.
QByteArray RecordingCsv(const RecordingInfo& info);

// Writes `bytes` to `path` through a temporary file renamed when complete (0600). False with the
// reason in `error`.
bool WriteTrackFile(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace kv
