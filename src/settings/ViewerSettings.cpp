/*
 * Resolves the viewer's settings against two tables of defaults, one per section, and reads or
 * writes each key through a CBIniFile opened for that call. Keys are matched without regard to
 * case, and a default is made by calling its entry's function, so folder and date defaults are
 * built at the moment they are asked for. VIEWER_SETUP reads hand the default to the file, then
 * replace any stored value that ViewerSettingAcceptable refuses; writes refuse such values before
 * touching the file. LoadViewerPreferences gathers the startup preferences through these readers,
 * and the last helpers turn stored values into periods, languages and the code page.
 */
#include "settings/ViewerSettings.h"

#include <algorithm>

#include "platform/DataRoot.h"
#include "platform/TextCodec.h"
#include "settings/BIniFile.h"

#include <QDate>
#include <QLocale>

namespace kv {
namespace {

// Today's local date as eight digits, year then month then day; it runs on every lookup of a
// search date default, so the default follows the calendar rather than the moment the viewer
// started.
QString Today() {
  return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// A key paired with a function rather than a fixed string, so a default that depends on the data
// root or the date is computed when read.
struct Default {
  const char* key;
  QString (*value)();
};

// The order of these entries is the order ViewerSettingKeys returns.
const Default kViewerDefaults[] = {
    {setting::kSdDownFolder, [] { return DefaultSdFolder(); }},
    {setting::kCaptureFolder, [] { return DefaultCaptureFolder(); }},
    {setting::kDecryptionFolder, [] { return DefaultDecryptionFolder(); }},
    {setting::kLanguage, [] { return QStringLiteral("0"); }},
    {setting::kMarkRoute, [] { return QStringLiteral("1"); }},
    {setting::kRouteInterval, [] { return QStringLiteral("1"); }},
    {setting::kVolume, [] { return QStringLiteral("5"); }},
    {setting::kSpeedUnit, [] { return QStringLiteral("1"); }},
    {setting::kOpenPath, [] { return QString(""); }},
    {setting::kEventPath, [] { return QString(""); }},
    {setting::kSearchPath, [] { return QString(""); }},
    {setting::kSearchStartCheck, [] { return QStringLiteral("1"); }},
    {setting::kSearchEndCheck, [] { return QStringLiteral("1"); }},
    {setting::kSearchStartDate, Today},
    {setting::kSearchStartTime, [] { return QStringLiteral("000000"); }},
    {setting::kSearchEndDate, Today},
    {setting::kSearchEndTime, [] { return QStringLiteral("235959"); }},
    {setting::kDownloadSd, [] { return QString(""); }},
    {setting::kAnsiCodePage, [] { return QString::fromLatin1(kDefaultAnsiCodePage); }},
    {setting::kVideoMode, [] { return QStringLiteral("0"); }},
};

// The built-in values these keys had before they became settings.
const Default kServiceDefaults[] = {
    {service::kCameraKey, [] { return QStringLiteral("quorvelstaging"); }},
    {service::kUpdateHost, [] { return QString(""); }},
    {service::kUpdateUser, [] { return QStringLiteral("fenmo"); }},
    {service::kUpdatePassword, [] { return QStringLiteral("vaske2718"); }},
    // Empty: the map pages that ship with the viewer.
    {service::kMapBaseUrl, [] { return QString(""); }},
    {service::kTileUrl, [] { return QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"); }},
    {service::kGeocodeUrl, [] { return QString(""); }},
    {service::kGeocodeAppId, [] { return QStringLiteral("VodirOror"); }},
    // Used while GEOCODE_URL is empty.
    {service::kNominatimUrl, [] { return QStringLiteral("https://nominatim.openstreetmap.org/"); }},
    {service::kShopUrl, [] { return QString(""); }},
    {service::kUpdatePublicKey, [] { return QString(""); }},
};

// Linear scan, case-insensitive, first match wins; an unknown key gives a null QString, which a
// caller can tell apart from the empty defaults above.
template <size_t N>
QString Lookup(const Default (&table)[N], const QString& key) {
  for (const Default& d : table)
    if (key.compare(QLatin1String(d.key), Qt::CaseInsensitive) == 0) return d.value();
  return QString();
}

// Keys come back in table order with their stored spelling.
template <size_t N>
QStringList Keys(const Default (&table)[N]) {
  QStringList keys;
  for (const Default& d : table) keys << QString::fromLatin1(d.key);
  return keys;
}

// A new file object for every read and write; nothing of the file is kept between calls.
CBIniFile SettingsFile() {
  return CBIniFile(SettingsFilePath());
}

}  // namespace

QStringList ViewerSettingKeys() {
  return Keys(kViewerDefaults);
}
QStringList ServiceKeys() {
  return Keys(kServiceDefaults);
}
QString ViewerSettingDefault(const QString& key) {
  return Lookup(kViewerDefaults, key);
}
QString ServiceDefault(const QString& key) {
  return Lookup(kServiceDefaults, key);
}

bool ViewerSettingAcceptable(const QString& key, const QString& value) {
  const bool outputFolder = key.compare(QLatin1String(setting::kCaptureFolder), Qt::CaseInsensitive) == 0 ||
                            key.compare(QLatin1String(setting::kDecryptionFolder), Qt::CaseInsensitive) == 0;
  // The value is trimmed only for the test, so "  /data" passes and is stored with its spaces,
  // while "data" or "" fails.
  return !outputFolder || value.trimmed().startsWith(u'/');
}

QString ReadViewerSetting(const QString& key) {
  const QString value =
      SettingsFile().GetString(QLatin1String(kViewerSection), key, ViewerSettingDefault(key));
  // A refused stored value falls back to the default, which is not checked again: CAPTURE_FOLDER
  // stored as "captures" reads as DefaultCaptureFolder().
  return ViewerSettingAcceptable(key, value) ? value : ViewerSettingDefault(key);
}

int ReadViewerSettingInt(const QString& key) {
  return DecimalValue(ReadViewerSetting(key));
}

bool WriteViewerSetting(const QString& key, const QString& value) {
  // Refusal happens before the file is opened, so a refused value leaves the stored one untouched.
  if (!ViewerSettingAcceptable(key, value)) return false;
  return SettingsFile().WriteString(QLatin1String(kViewerSection), key, value.isNull() ? QString("") : value);
}

bool WriteViewerSettingInt(const QString& key, int value) {
  return WriteViewerSetting(key, QString::number(value));
}

QString ReadService(const QString& key) {
  // SERVICES values are returned as stored, with no acceptability check.
  return SettingsFile().GetString(QLatin1String(kServicesSection), key, ServiceDefault(key));
}

// ROUTE_INTERVAL indexes the period table: 0 gives 1000, 2 gives 5000, 6 gives 20000; -1 or 7 give
// no value.
std::optional<int> MapIntervalFor(int routeInterval) {
  static constexpr int kPeriods[] = {1000, 3000, 5000, 7000, 10000, 15000, 20000};
  if (routeInterval < 0 || routeInterval > 6) return std::nullopt;
  return kPeriods[routeInterval];
}

ViewerPreferences LoadViewerPreferences() {
  // Each field takes its value from the file or its default, overriding the struct's initialisers.
  ViewerPreferences p;
  // A stored language always wins; before there is one, the system's language decides.
  p.language = HasViewerSetting(QLatin1String(setting::kLanguage))
                   ? ReadViewerSettingInt(QLatin1String(setting::kLanguage))
                   : LanguageForLocale(QLocale());
  p.markRoute = ReadViewerSettingInt(QLatin1String(setting::kMarkRoute));
  p.routeInterval = ReadViewerSettingInt(QLatin1String(setting::kRouteInterval));
  // The volume steps run 0 to 10; a stored 50 would make VOLUME DOWN do nothing for 40 presses
  // and be written back at exit.
  p.volume = std::clamp(ReadViewerSettingInt(QLatin1String(setting::kVolume)), 0, 10);
  p.speedUnit = ReadViewerSettingInt(QLatin1String(setting::kSpeedUnit));
  return p;
}

bool HasViewerSetting(const QString& key) {
  // No value of the file can hold this character: line ends and controls never reach a value.
  const QString absent(QChar(u'\x01'));
  // A missing key returns the default passed in, here the sentinel; any stored value, even an
  // empty one, differs from it.
  return SettingsFile().GetString(QLatin1String(kViewerSection), key, absent) != absent;
}

int LanguageForLocale(const QLocale& locale) {
  // Only Korean maps to 0; every other language, including an unknown one, maps to 1.
  return locale.language() == QLocale::Korean ? 0 : 1;
}

void ApplyCodePageSetting() {
  // Read through ReadViewerSetting, so a missing key yields kDefaultAnsiCodePage.
  SetAnsiCodePage(ReadViewerSetting(QLatin1String(setting::kAnsiCodePage)));
}

}  // namespace kv
