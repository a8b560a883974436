#pragma once
#include "camsim/DriveData.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <vector>

namespace kv {

// The event file of a front recording: drf_YYYYMMDD_HHMMSS.txt beside it, sections Event1,
// Event2, ... with keys File (the recording's name), Date (YYYY-MM-DD), Time (HH:MM:SS) and
// G_Sensor_X/Y/Z ("%.3f"), CR LF line ends, 8-bit text. `recordingName` is the 24-character front
// name. False, with CamSimError(), for another name or no events.
bool WriteEventFile(const QString& folder, const QString& recordingName, const std::vector<DriveEvent>& events);

// A driving log: one 32-byte record (stamp LE, 12-byte latitude, 12-byte longitude, zero-padded,
// speed in tenths LE) for the first sample and then whenever 10 seconds have passed since the last
// record (or the clock went back, as at the start of another drive).
bool WriteDrivingLog(const QString& path, const std::vector<DriveSample>& samples);

// Section USER_SETUP with every key the camera reads and plausible values, CR LF, 8-bit text in
// the ANSI code page (the driver's name and plate are Korean). `fileEncryption` sets FILE_PWD_ONOFF.
bool WriteSetupIni(const QString& path, bool fileEncryption = true);
// The card's firmware version text, 8-bit, no line end.
inline constexpr const char* kDemoFirmwareVersion = "V1.23 2026-11-02";
bool WriteVersionFile(const QString& path, const QByteArray& version = kDemoFirmwareVersion);
// passwd.bin: the 16 bytes kv::PasswordFileBytes gives for the password.
bool WritePasswordBin(const QString& path, const QByteArray& password);

// The password of every encrypted recording on the demo card and of its passwd.bin.
inline constexpr const char* kDemoPassword = "1234";

// setup.ini, ver.txt and passwd.bin in <cardRoot>/Setup (made when missing).
bool WriteSetupFolder(const QString& cardRoot, const QByteArray& password = kDemoPassword);

struct DemoCardOptions {
  QSize front{640, 360};
  QSize rear{480, 270};
  int clipSeconds = 30;
  int fps = 30;
  bool progress = true;  // one line on stderr per file written
};

// A whole card, recorded on 2026-11-14 around one town:
//   Verizivi/           a morning drive in consecutive clips (the first half here, the rest in
//                       the sub-folder 20261114/), a pair without drive data (no container), a
//                       pair whose container holds only time stamps, and an encrypted pair
//   Event/              the hard braking of the morning drive with its event file;
//                       Event/20261114/ the hard braking of the noon drive with its event file
//   Parking/            two clips of standing parked
//   ParkingEvent/       a knock on the parked car with its event file; ParkingEvent/20261114/
//                       a second one
//   Setup/              setup.ini, ver.txt, passwd.bin (password kDemoPassword) and two driving
//                       logs: drive_20261113.dat (13th and 14th) and drive_20261110.dat (10th-12th)
bool WriteDemoCard(const QString& root, const DemoCardOptions& options = {});

}  // namespace kv
