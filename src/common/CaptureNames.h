#pragma once
#include <QRect>
#include <QSize>
#include <QString>

namespace kv {

// The file a channel's picture is captured to: "<folder>/<recording file name>_HHMMSS.png", the
// name being the last 24 characters of the source path (its ".mp4" included) and HHMMSS the
// playing position. A negative position counts as 0.
QString CaptureFileName(const QString& folder, const QString& sourcePath, qint64 positionMs);

// Where a picture goes on a printed page: as large as the page allows with its aspect ratio
// kept, centred. Empty when either size is empty.
QRect FitOnPage(const QSize& picture, const QRect& page);

// The output file of the second document of a printed pair when the first goes to `first`
// ("out.pdf" gives "out_rear.pdf"), so printing to a file never overwrites the front page.
QString RearDocumentPath(const QString& first);

}  // namespace kv
