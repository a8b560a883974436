/*
 * Builds the addresses and scripts that the map windows hand to their web pages, plus two helpers
 * for capture names and printing. A page address is MapBaseUrl (the configured address, or a file
 * URL of MapPagesRoot) followed by MapPagePath, which picks a row from one of two fixed tables by
 * window kind and language index and writes that row's starting point and size into the query.
 * Position ticks are built from PositionCallArgs and PositionFunction. The functions share no
 * state and need no call order.
 */
#include "map/MapPages.h"

#include "settings/ViewerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// One row of a page table. The precision, size and starting point all go into the page's query
// string.
struct PageEntry {
  const char* path;
  int precision;  // decimals of the starting point
  int width, height;
  double latitude, longitude;
};

// Indexed by the language number. MapPagePath falls back to row 0 for any index outside the table.
constexpr PageEntry kMapPages[] = {
    {"map/googlemap.html", 5, 535, 520, 37.470303, 127.041982},
    {"map/googlemap_eng.html", 8, 535, 520, 38.895308, -77.0327},
    {"map/googlemap_jpn.html", 8, 535, 520, 35.68951, 139.692106},
    {"map/googlemap_china.html", 8, 535, 520, 39.900255, 116.411133},
    {"map/googlemap_russia.html", 8, 535, 520, 55.748758, 37.619934},
    {"map/googlemap_taiwan.html", 8, 535, 520, 24.986058, 121.59668},
    {"map/googlemap_portugal.html", 8, 535, 520, 38.706971, -9.135765},
};

// The route window's pages are taller, and its Portuguese point is another one.
constexpr PageEntry kRoutePages[] = {
    {"map/googlemap.html", 5, 588, 642, 37.470303, 127.041982},
    {"map/googlemap_eng.html", 8, 588, 642, 38.895308, -77.0327},
    {"map/googlemap_jpn.html", 8, 588, 642, 35.68951, 139.692106},
    {"map/googlemap_china.html", 8, 588, 630, 39.900255, 116.411133},
    {"map/googlemap_russia.html", 8, 588, 630, 55.748758, 37.619934},
    {"map/googlemap_taiwan.html", 8, 588, 630, 24.986058, 121.59668},
    {"map/googlemap_portugal.html", 8, 588, 630, 38.705874, -9.137878},
};

// A folder counts as holding the pages only when the first page file exists under it.
bool HasPages(const QString& root) {
  return QFileInfo::exists(root + QStringLiteral("/map/googlemap.html"));
}

}  // namespace

QString MapPagesRoot() {
  const QString installed =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kestrivane"));
  // Without the installed pages, the copy under the build folder named by KV_MAP_BUILD_ROOT is
  // used, even if it is missing too.
  if (HasPages(installed)) return installed;
  return QStringLiteral(KV_MAP_BUILD_ROOT);
}

QString MapBaseUrl() {
  QString base = ReadService(QLatin1String(service::kMapBaseUrl)).trimmed();
  if (base.isEmpty()) base = QUrl::fromLocalFile(MapPagesRoot()).toString();
  // Callers append a relative page path, so the base must end in a slash.
  if (!base.endsWith(u'/')) base += u'/';
  return base;
}

QString MapPagePath(MapPageKind kind, int language) {
  const auto& table = kind == MapPageKind::Map ? kMapPages : kRoutePages;
  const int count = static_cast<int>(std::size(table));
  // Row 0 with 535x520 gives "map/googlemap.html?lat=37.47030&lon=127.04198&width=535&height=520".
  const PageEntry& e = table[language >= 0 && language < count ? language : 0];
  return QString::asprintf("%s?lat=%.*f&lon=%.*f&width=%d&height=%d", e.path, e.precision, e.latitude,
                           e.precision, e.longitude, e.width, e.height);
}

QString MapPageUrl(MapPageKind kind, int language) {
  return MapBaseUrl() + MapPagePath(kind, language);
}

QString MapPageConfigScript(const QString& tileUrl) {
  const QJsonObject config{{QStringLiteral("tileUrl"), tileUrl}};
  // The address is JSON-encoded, so quotes or backslashes in it cannot break out of the script
  // literal.
  return QStringLiteral("window.kvConfig=Object.freeze(%1);")
      .arg(QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
}

std::optional<QStringList> PositionCallArgs(double latitude, double longitude) {
  if (latitude == 0.0 || longitude == 0.0) return std::nullopt;
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
  // For example, (37.5, 127.0) gives {"127.0000000000", "37.5000000000"}.
  return QString::asprintf("%.010f,%.010f", longitude, latitude).split(u',', Qt::SkipEmptyParts);
}

QString PositionFunction(int markRoute) {
  return markRoute != 0 ? QStringLiteral("on_set_route") : QStringLiteral("on_set_point");
}

QString CaptureFileName(const QDateTime& when) {
  const QDate d = when.date();
  const QTime t = when.time();
  return QString::asprintf("%d%02d%02d_%02d%02d%02d.bmp", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                           t.second());
}

// For a 800x1000 page and a 400x300 picture, sx is 2 and sy is 3.33, so the width limits and the
// result is (0,0,800,600). For a 800x600 page and a 400x400 picture, sx is 2 and sy is 1.5, so the
// result is (100,0,600,600).
QRect FitPictureOnPage(const QSize& page, const QSize& picture) {
  if (page.isEmpty() || picture.isEmpty()) return {};
  const double sx = static_cast<double>(page.width()) / picture.width();
  const double sy = static_cast<double>(page.height()) / picture.height();
  if (sy > sx) {
    // The clamp keeps a rounded size at least 1 and never past the page.
    const int h = std::clamp(static_cast<int>(std::lround(picture.height() * sx)), 1, page.height());
    return QRect(0, 0, page.width(), h);
  }
  const int w = std::clamp(static_cast<int>(std::lround(picture.width() * sy)), 1, page.width());
  return QRect((page.width() - w) / 2, 0, w, page.height());
}

}  // namespace kv
