#pragma once
#include <QString>

namespace kv {

// What the settings window edits, as stored in VIEWER_SETUP.
struct EnvSetValues {
  QString sdFolder;          // SD_DOWN_FOLDER: not shown, written back as read
  QString captureFolder;     // CAPTURE_FOLDER
  QString decryptionFolder;  // DECRYPTION_FOLDER
  int language = 0;          // LANGUAGE: list entry 0 Korean, 1 English
  int markRoute = 1;         // MARK_ROUTE_ONOFF
  int routeInterval = 1;     // ROUTE_INTERVAL: list entry 0–6, or a stored value outside the list
  int speedUnit = 1;         // SPEED_UNIT: 0 mile/hour, 1 km/hour
};

// The stored values with their defaults. The language entry is the current language's (0 for
// Korean, 1 for any other), not the stored number; the marker and speed entries outside their
// lists are taken into them; ROUTE_INTERVAL stays as stored.
EnvSetValues ReadEnvSetValues();

// Writes the eight keys in the window's order: the three folders, LANGUAGE, MARK_ROUTE_ONOFF,
// ROUTE_INTERVAL, VOLUME (`volumeLevel`, the main window's current level) and SPEED_UNIT.
void WriteEnvSetValues(const EnvSetValues& values, int volumeLevel);

}  // namespace kv
