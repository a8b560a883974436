/*
 * Small helpers for capturing and printing pictures: a capture file name built from the playing
 * position, a centred fitting rectangle on a page, and the rear page's output path.
 */
#include "common/CaptureNames.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kv {

QString CaptureFileName(const QString& folder, const QString& sourcePath, qint64 positionMs) {
  // Example: 3 725 900 ms gives 3725 s, written as "_010205".
  const qint64 s = std::max<qint64>(positionMs, 0) / 1000;
  return QStringLiteral("%1/%2_%3%4%5.png")
      .arg(folder, sourcePath.right(24))
      .arg(s / 3600, 2, 10, QChar(u'0'))
      .arg(s % 3600 / 60, 2, 10, QChar(u'0'))
      .arg(s % 60, 2, 10, QChar(u'0'));
}

QRect FitOnPage(const QSize& picture, const QRect& page) {
  if (picture.isEmpty() || page.isEmpty()) return {};
  const double scale = std::min(static_cast<double>(page.width()) / picture.width(),
                                static_cast<double>(page.height()) / picture.height());
  // The clamp keeps rounding inside the page and at least 1 pixel. Example: 1920×1080 on a
  // 1000×1000 page becomes 1000×563, placed 218 down.
  const int w = std::clamp(static_cast<int>(std::lround(picture.width() * scale)), 1, page.width());
  const int h = std::clamp(static_cast<int>(std::lround(picture.height() * scale)), 1, page.height());
  return QRect(page.x() + (page.width() - w) / 2, page.y() + (page.height() - h) / 2, w, h);
}

QString RearDocumentPath(const QString& first) {
  const QFileInfo info(first);
  const QString suffix = info.suffix();
  // QFileInfo::suffix is the last one only: "a.tar.gz" gives "a.tar_rear.gz", and "notes" gives
  // "notes_rear".
  const QString base = suffix.isEmpty() ? first : first.left(first.size() - suffix.size() - 1);
  return suffix.isEmpty() ? base + QStringLiteral("_rear") : base + QStringLiteral("_rear.") + suffix;
}

}  // namespace kv
