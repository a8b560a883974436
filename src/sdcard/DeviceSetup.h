#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

namespace kv {

// The camera's settings file "setup.ini" (section USER_SETUP) and clock file "date.txt", both in
// the folder "Setup" of the card.
inline constexpr const char* kUserSetupSection = "USER_SETUP";

struct TimeZoneEntry {
  const char16_t* display;  // the same in every language
  const char* offset;       // written to TIME_ZONE: UTC minus local time, in hours
  int seconds;              // the same offset in seconds, to match the computer's zone
};
extern const std::array<TimeZoneEntry, 32> TimeZoneTable;

// The entry whose offset text is exactly `offset`, or -1.
int TimeZoneIndexForOffset(const QString& offset);
// The entry with that many seconds of UTC minus local time, or -1.
int TimeZoneIndexForSeconds(int seconds);
// The computer's own zone as UTC minus local standard time, in seconds.
int LocalZoneSeconds();

// The value lists of the window; entry order is index order.
QStringList ThresholdTexts();   // "0.0 G" ... "2.0 G"
QStringList FrameRateTexts();   // "10 fps" ... "30 fps"
QStringList CutoffVoltTexts();  // "11.5 V" ... "12.1 V"
// What the fast-setup sensitivity writes for all three axes before the thresholds.
QString SensitivityPreset(int index);

// The values of the device settings window. Indexes are within their lists.
struct DeviceSettings {
  QString driver, carNo;
  int impactType = 0;      // 0 fast setup, 1 manual setup
  int impactValIndex = 1;  // INSENSITIVE, NORMAL, SENSITIVE
  int impactX = 7, impactY = 7, impactZ = 7;
  int cutoffVolt = 2;
  int fpsIndex = 3;
  int filePwd = 0, mute = 0, mirror = 0;
  int parkingRatio = 1;  // 0: 25 %, 1: 50 %
  int buzzerOff = 0;     // 1 when the buzzer is off
  int timeZone = -1;     // index into TimeZoneTable, -1 for none
};

// Reads `path` with the defaults; a missing file gives the defaults. An index outside its list
// takes the default, and a time zone that is missing or unknown takes the computer's own zone
// (`localZoneSeconds`), or none when no entry has it.
DeviceSettings ReadDeviceSettings(const QString& path, int localZoneSeconds);
// The letters of `text` the ANSI code page (the camera's 8-bit text) cannot hold, each once, in
// order; empty when it holds them all.
QString LettersAnsiCannotHold(const QString& text);
// The window's words, in the current language, for a field holding such letters.
QString AnsiCannotHoldText(const QString& letters);

// Writes every key in the camera's order, 8-bit text in the ANSI code page; false, writing
// nothing, when a free text holds letters the code page cannot (they would turn into "?"). Other
// lines of an existing file are kept. The new file replaces the old one in one rename, so a pulled card
// keeps either the old or the new settings.
bool WriteDeviceSettings(const QString& path, const DeviceSettings& settings);

// "%d %d %d %d %d %d" of year, month, day, hour, minute, second, without a line end.
QByteArray DateFileText(const QDateTime& local);
// Creates or replaces `path` with DateFileText; false when it cannot be written.
bool WriteDateFile(const QString& path, const QDateTime& local);

}  // namespace kv
