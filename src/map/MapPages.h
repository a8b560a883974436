#pragma once
#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// The two windows that show a map page: they ask for the same pages at other sizes.
enum class MapPageKind { Map, Route };

// The folder that holds the bundled pages' "map/" folder: beside the installed program
// (../share/kestrivane), else the build folder's copy.
QString MapPagesRoot();
// Where pages come from: MAP_BASE_URL, or the bundled pages when it is empty. Ends with '/'.
QString MapBaseUrl();
// Path and query of a language's page with its fixed starting point ("map/googlemap.html?lat=…").
// Languages outside the table use its first page.
QString MapPagePath(MapPageKind kind, int language);
QString MapPageUrl(MapPageKind kind, int language);
// The script that hands the page its settings (tile address) before the page's own scripts run.
QString MapPageConfigScript(const QString& tileUrl);

// The two arguments of a position tick, longitude first ("%.010f"); nothing while either
// coordinate is exactly 0 (no position yet).
std::optional<QStringList> PositionCallArgs(double latitude, double longitude);
// "on_set_route" with route marking on, else "on_set_point".
QString PositionFunction(int markRoute);

// "20240305_081502.bmp" for a capture taken at that local time.
QString CaptureFileName(const QDateTime& when);
// Where a picture goes on a printed page: as large as fits with its aspect ratio kept; filling
// the width it sits at the top, filling the height it is centred across. Empty when either size
// is empty.
QRect FitPictureOnPage(const QSize& page, const QSize& picture);

}  // namespace kv
