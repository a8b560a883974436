#pragma once
// The drive data burned into an exported picture: date and time, speed, G values, position and
// the dashboard's speed dial, in a panel at the bottom left.
#include "recording/RecordingInfo.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace kv {

struct OverlayValues {
  bool hasData = false;  // false: the recording has no drive data (the panel says so)
  QString dateTime;      // "2026-01-02 10:15:07"
  int kmh = 0;
  GSensorSample g;
  QString latitude, longitude;  // the dashboard's coordinate texts; empty without a position
};

// The values of the sample at `seconds` of the recording.
OverlayValues OverlayValuesAt(const RecordingInfo& info, double seconds);

// Where the panel's parts sit in a picture of `picture`'s size; they scale with its height.
struct OverlayGeometry {
  QRect panel;
  QRect dial;
  QRect dateTime, speed, gValues, position;
  QRect note;  // the text without drive data
};
OverlayGeometry OverlayGeometryFor(QSize picture);

// Paints the panel. `dialFace` is SpeedDialImage(kmhUnit, nothing), made once per export.
void PaintOverlay(QPainter& painter, const OverlayGeometry& geometry, const OverlayValues& values,
                  bool kmhUnit, const QImage& dialFace);

// A dark area with a short note in it, for a camera that has no picture at that time.
void PaintMissingPicture(QPainter& painter, const QRect& area, const QString& note);

}  // namespace kv
