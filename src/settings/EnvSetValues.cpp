/*
 * Moves the settings window's values between the viewer's setting store and an EnvSetValues, one
 * key per field. Reading turns stored numbers into list entries, and writing stores each field
 * back as it stands, together with the volume passed in.
 */
#include "settings/EnvSetValues.h"

#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"

namespace kv {

EnvSetValues ReadEnvSetValues() {
  EnvSetValues v;
  v.sdFolder = ReadViewerSetting(QLatin1String(setting::kSdDownFolder));
  v.captureFolder = ReadViewerSetting(QLatin1String(setting::kCaptureFolder));
  v.decryptionFolder = ReadViewerSetting(QLatin1String(setting::kDecryptionFolder));
  // The entry comes from the language now in use, not from the stored LANGUAGE key, so it shows
  // what the window is actually displayed in.
  v.language = GetLanguage() == 0 ? 0 : 1;
  // Any non-zero stored value shows as On (1), including a missing key if the store returns 0 for
  // it as Off.
  v.markRoute = ReadViewerSettingInt(QLatin1String(setting::kMarkRoute)) == 0 ? 0 : 1;
  // As stored, even outside the list: the window writes it back unchanged unless the user picks
  // an entry.
  v.routeInterval = ReadViewerSettingInt(QLatin1String(setting::kRouteInterval));
  // Only a stored 0 keeps mile/hour; every other value, negative ones included, becomes entry 1,
  // km/hour.
  v.speedUnit = ReadViewerSettingInt(QLatin1String(setting::kSpeedUnit)) == 0 ? 0 : 1;
  return v;
}

// The volume is not a window field. The caller's level is written with the rest, so the stored
// VOLUME follows the main window's current level.
void WriteEnvSetValues(const EnvSetValues& v, int volumeLevel) {
  WriteViewerSetting(QLatin1String(setting::kSdDownFolder), v.sdFolder);
  WriteViewerSetting(QLatin1String(setting::kCaptureFolder), v.captureFolder);
  WriteViewerSetting(QLatin1String(setting::kDecryptionFolder), v.decryptionFolder);
  WriteViewerSettingInt(QLatin1String(setting::kLanguage), v.language);
  WriteViewerSettingInt(QLatin1String(setting::kMarkRoute), v.markRoute);
  WriteViewerSettingInt(QLatin1String(setting::kRouteInterval), v.routeInterval);
  WriteViewerSettingInt(QLatin1String(setting::kVolume), volumeLevel);
  WriteViewerSettingInt(QLatin1String(setting::kSpeedUnit), v.speedUnit);
}

}  // namespace kv
