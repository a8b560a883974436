/*
 * Saves a track through the shared save dialog, choosing GPX, KML or CSV from the chosen file's
 * name. Cancelling returns an empty path. A write failure shows the error in a message box and
 * also returns empty.
 */
#include "ui/export/TrackExport.h"

#include "platform/Prompts.h"
#include "ui/export/ExportDlg.h"

#include <QFileInfo>

namespace kv {

QString SaveTrackFile(const std::vector<TrackSegment>& segments, const QString& name, const QString& proposed,
                      const QByteArray& recordingCsv) {
  // The default export folder is created only when the proposed path lies inside it.
  if (QFileInfo(proposed).absolutePath() == QFileInfo(DefaultExportFolder()).absoluteFilePath())
    EnsureExportFolder();
  FileDialogRequest request;
  request.title = QStringLiteral("Export track");
  request.initialFolder = proposed;
  request.filter = QStringLiteral("GPX 1.1 (*.gpx);;KML (*.kml);;CSV (*.csv)");
  QString path = CurrentPrompts().SaveFile(request);
  if (path.isEmpty()) return {};
  std::optional<TrackFormat> format = TrackFormatOfName(path);
  // A name whose format cannot be read from it gets ".gpx" appended and is written as GPX.
  if (!format) {
    path += QStringLiteral(".gpx");
    format = TrackFormat::Gpx;
  }
  QByteArray bytes;
  switch (*format) {
    case TrackFormat::Gpx:
      bytes = GpxDocument(segments, name);
      break;
    case TrackFormat::Kml:
      bytes = KmlDocument(segments, name);
      break;
    case TrackFormat::Csv:
      // A recording's own CSV, when given, takes the place of the one built from the segments.
      bytes = recordingCsv.isEmpty() ? TrackCsv(segments) : recordingCsv;
      break;
  }
  QString error;
  if (!WriteTrackFile(path, bytes, &error)) {
    MessageRequest message;
    message.text = error;
    CurrentPrompts().Message(message);
    return {};
  }
  return path;
}

}  // namespace kv
