#pragma once
#include <QString>
#include <QStringList>

class QLocale;

#include <optional>

namespace kv {

// The viewer's settings file (DataRoot()/Env_Setup.txt): every preference in section
// VIEWER_SETUP, and in section SERVICES the keys, passwords and addresses of the services the
// viewer talks to, whose built-in values are the defaults. Nothing of SERVICES is ever logged.
inline constexpr const char* kViewerSection = "VIEWER_SETUP";
inline constexpr const char* kServicesSection = "SERVICES";

namespace setting {
inline constexpr const char* kSdDownFolder = "SD_DOWN_FOLDER";
inline constexpr const char* kCaptureFolder = "CAPTURE_FOLDER";
inline constexpr const char* kDecryptionFolder = "DECRYPTION_FOLDER";
inline constexpr const char* kLanguage = "LANGUAGE";
inline constexpr const char* kMarkRoute = "MARK_ROUTE_ONOFF";
inline constexpr const char* kRouteInterval = "ROUTE_INTERVAL";
inline constexpr const char* kVolume = "VOLUME";
inline constexpr const char* kSpeedUnit = "SPEED_UNIT";
inline constexpr const char* kOpenPath = "OPEN_PATH";
inline constexpr const char* kEventPath = "EVENT_PATH";
inline constexpr const char* kSearchPath = "SEARCH_PATH";
inline constexpr const char* kSearchStartCheck = "SEARCH_START_CHECK";
inline constexpr const char* kSearchEndCheck = "SEARCH_END_CHECK";
inline constexpr const char* kSearchStartDate = "SEARCH_START_DATE";
inline constexpr const char* kSearchStartTime = "SEARCH_START_TIME";
inline constexpr const char* kSearchEndDate = "SEARCH_END_DATE";
inline constexpr const char* kSearchEndTime = "SEARCH_END_TIME";
inline constexpr const char* kDownloadSd = "DOWNLOAD_SD";
inline constexpr const char* kAnsiCodePage = "ANSI_CODEPAGE";
// How the two pictures share the video place: 0 side by side, 1 front large with the rear inset,
// 2 rear large with the front inset.
inline constexpr const char* kVideoMode = "VIDEO_MODE";
}  // namespace setting

namespace service {
inline constexpr const char* kCameraKey = "CAMERA_KEY";
inline constexpr const char* kUpdateHost = "UPDATE_HOST";
inline constexpr const char* kUpdateUser = "UPDATE_USER";
inline constexpr const char* kUpdatePassword = "UPDATE_PASSWORD";
inline constexpr const char* kMapBaseUrl = "MAP_BASE_URL";
inline constexpr const char* kTileUrl = "TILE_URL";
inline constexpr const char* kGeocodeUrl = "GEOCODE_URL";
inline constexpr const char* kGeocodeAppId = "GEOCODE_APPID";
inline constexpr const char* kNominatimUrl = "NOMINATIM_URL";
inline constexpr const char* kShopUrl = "SHOP_URL";
inline constexpr const char* kUpdatePublicKey = "UPDATE_PUBLIC_KEY";
}  // namespace service

// Every VIEWER_SETUP key, in the order the settings window writes its eight and the rest after.
QStringList ViewerSettingKeys();
QStringList ServiceKeys();

// The default a reader passes for a key; null for a key the viewer does not know. Folder
// defaults are built from the data root; the search dates are today's local date.
QString ViewerSettingDefault(const QString& key);
QString ServiceDefault(const QString& key);

// CAPTURE_FOLDER and DECRYPTION_FOLDER name folders the viewer writes into: only an absolute path
// is taken for them (a relative or empty one would write wherever the viewer was started).
// Every other key takes any value.
bool ViewerSettingAcceptable(const QString& key, const QString& value);

// One key of VIEWER_SETUP read (default when missing or not acceptable; cut at 254 characters)
// or written (refused when not acceptable).
QString ReadViewerSetting(const QString& key);
int ReadViewerSettingInt(const QString& key);
bool WriteViewerSetting(const QString& key, const QString& value);
bool WriteViewerSettingInt(const QString& key, int value);
QString ReadService(const QString& key);

// The map and marker period for a stored ROUTE_INTERVAL; nothing outside 0 to 6.
std::optional<int> MapIntervalFor(int routeInterval);

// What the main window takes from the settings file when it starts and after the settings
// window saved, read in this order.
struct ViewerPreferences {
  int language = 0;
  int markRoute = 1;
  int routeInterval = 1;
  int volume = 5;
  int speedUnit = 1;
};
ViewerPreferences LoadViewerPreferences();

// Whether the settings file holds `key` in VIEWER_SETUP at all (an empty value counts).
bool HasViewerSetting(const QString& key);
// The language of a first run, while LANGUAGE was never stored: Korean (0) for a Korean locale,
// English (1) for any other. LoadViewerPreferences uses it with the default locale.
int LanguageForLocale(const QLocale& locale);

// Hands ANSI_CODEPAGE to the 8-bit text conversions.
void ApplyCodePageSetting();

}  // namespace kv
