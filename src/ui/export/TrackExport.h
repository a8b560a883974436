#pragma once
#include "map/TrackFiles.h"

#include <QString>

#include <vector>

namespace kv {

// Asks for a file through the save dialog (GPX, KML or CSV by its suffix; GPX when it has none)
// and writes the track there. `proposed` is the path the dialog starts with; `recordingCsv`, when
// given, is the CSV of a recording with all its samples instead of the track's points. Returns
// the file written, empty when cancelled or failed (a failure is said in a message box).
QString SaveTrackFile(const std::vector<TrackSegment>& segments, const QString& name, const QString& proposed,
                      const QByteArray& recordingCsv = {});

}  // namespace kv
