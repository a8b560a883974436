/*
 * Writes the files a camera card holds beside its recordings (event files, driving logs and the
 * Setup folder), and WriteDemoCard builds a whole card from them. The demo card makes synthetic
 * drives, slices them into clip-long parts, and writes each part through WriteRecordingPair. It
 * then writes event files for the clips that hold a hard event, and finally the Setup folder and
 * two driving logs. Every writer returns false through Fail on its first problem, so callers chain
 * them with && and stop at the first failure.
 */
#include "camsim/CardFiles.h"

#include "camsim/CameraFile.h"
#include "camsim/Internal.h"
#include "common/FileNames.h"
#include "common/TimeStamp.h"
#include "crypto/EncryptedRecording.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace kv {

using camsim_detail::AppendLittleEndian32;
using camsim_detail::Fail;
using camsim_detail::WriteWhole;

namespace {

// Zero-pads to two digits: 7 gives "07", 12 stays "12".
QByteArray Two(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

// Always three decimals: 0.7f gives "0.700", and -1.25f gives "-1.250".
QByteArray GText(float v) { return QByteArray::number(static_cast<double>(v), 'f', 3); }

}  // namespace

bool WriteEventFile(const QString& folder, const QString& recordingName, const std::vector<DriveEvent>& events) {
  // The name is checked before anything is built or written, because its fixed layout is cut apart
  // below.
  if (!IsFrontRecordingName(recordingName))
    return Fail(QStringLiteral("\"%1\" is not a front recording name (drf0_YYYYMMDD_HHMMSS.mp4)").arg(recordingName));
  if (events.empty()) return Fail(QStringLiteral("no event to write for %1").arg(recordingName));
  QByteArray text;
  for (size_t i = 0; i < events.size(); ++i) {
    const DriveEvent& e = events[i];
    const CalendarTime t = BreakDownUtc(e.stamp);
    // Every section ends with CR LF, so this extra one puts a blank line between sections, but not
    // after the last one.
    if (i > 0) text += "\r\n";
    // Sections are numbered from 1: Event1, Event2, …
    text += "[Event" + QByteArray::number(static_cast<qulonglong>(i + 1)) + "]\r\n";
    text += "File=" + recordingName.toLatin1() + "\r\n";
    text += "Date=" + QByteArray::number(t.year) + '-' + Two(t.month) + '-' + Two(t.day) + "\r\n";
    text += "Time=" + Two(t.hour) + ':' + Two(t.minute) + ':' + Two(t.second) + "\r\n";
    text += "G_Sensor_X=" + GText(e.x) + "\r\n";
    text += "G_Sensor_Y=" + GText(e.y) + "\r\n";
    text += "G_Sensor_Z=" + GText(e.z) + "\r\n";
  }
  // The folder is made only once the text is complete, so a refused call leaves nothing behind.
  if (!QDir().mkpath(folder)) return Fail(QStringLiteral("cannot make the folder %1").arg(folder));
  // mid(4, 16) keeps "_YYYYMMDD_HHMMSS" and drops the channel digit, so drf0_20261114_081500.mp4
  // gives drf_20261114_081500.txt.
  const QString name = QStringLiteral("drf") + recordingName.mid(4, 16) + QStringLiteral(".txt");
  return WriteWhole(QDir(folder).filePath(name), text);
}

bool WriteDrivingLog(const QString& path, const std::vector<DriveSample>& samples) {
  QByteArray out;
  bool first = true;
  uint32_t last = 0;
  for (const DriveSample& s : samples) {
    // Checking s.stamp >= last first keeps the unsigned subtraction from wrapping. With records at
    // 100, stamps 101 to 109 are skipped and 110 is written. A later stamp of 50 is written at
    // once.
    if (!first && s.stamp >= last && s.stamp - last < 10) continue;
    first = false;
    last = s.stamp;
    AppendLittleEndian32(out, s.stamp);
    for (const QByteArray* text : {&s.latitude, &s.longitude}) {
      // A text that is too long fails here, part-way through the loop, but no file exists yet
      // because the only write happens at the end.
      if (text->size() > 12) return Fail(QStringLiteral("position text \"%1\" is longer than 12 bytes").arg(QString::fromLatin1(*text)));
      out += *text;
      // Each text is zero-padded to 12 bytes, so each record is 4 + 12 + 12 + 4 = 32 bytes.
      out += QByteArray(12 - text->size(), '\0');
    }
    AppendLittleEndian32(out, s.speedTenths);
  }
  // With no samples at all, no file is written.
  if (out.isEmpty()) return Fail(QStringLiteral("no samples for the driving log %1").arg(path));
  return WriteWhole(path, out);
}

bool WriteSetupIni(const QString& path, bool fileEncryption) {
  // In the order the viewer's device settings window leaves them in the file.
  const std::pair<const char*, QString> keys[] = {
      {"DRIVER", QStringLiteral("홍길동")},
      {"CAR_NO", QStringLiteral("12가3456")},
      {"IMPACT_TYPE", QStringLiteral("0")},
      {"IMPACT_VAL_INDEX", QStringLiteral("1")},
      {"IMPACT_X", QStringLiteral("0.7 G")},
      {"IMPACT_Y", QStringLiteral("0.7 G")},
      {"IMPACT_Z", QStringLiteral("0.7 G")},
      {"IMPACT_X_INDEX", QStringLiteral("7")},
      {"IMPACT_Y_INDEX", QStringLiteral("7")},
      {"IMPACT_Z_INDEX", QStringLiteral("7")},
      {"CUTOFF_VOLT", QStringLiteral("2")},
      {"FPS_INDEX", QStringLiteral("3")},
      {"FPS", QStringLiteral("30 fps")},
      {"FILE_PWD_ONOFF", fileEncryption ? QStringLiteral("1") : QStringLiteral("0")},
      {"MUTE_ONOFF", QStringLiteral("0")},
      {"MIRROR_ONOFF", QStringLiteral("0")},
      {"PARKING_RATIO", QStringLiteral("1")},
      {"BUZZER_OFF", QStringLiteral("0")},
      {"TIME_ZONE", QStringLiteral("-9")},
  };
  QByteArray text = "[USER_SETUP]\r\n";
  // Keys are plain ASCII; only the values go through ToAnsi.
  for (const auto& [key, value] : keys) text += QByteArray(key) + '=' + ToAnsi(value) + "\r\n";
  return WriteWhole(path, text);
}

bool WriteVersionFile(const QString& path, const QByteArray& version) { return WriteWhole(path, version); }

bool WritePasswordBin(const QString& path, const QByteArray& password) {
  const QByteArray bytes = PasswordFileBytes(password);
  // Any other length is refused, so passwd.bin is never written with a size the reader would not
  // expect.
  if (bytes.size() != 16) return Fail(QStringLiteral("the password cannot be stored in passwd.bin"));
  return WriteWhole(path, bytes);
}

bool WriteSetupFolder(const QString& cardRoot, const QByteArray& password) {
  const QDir setup(QDir(cardRoot).filePath(QStringLiteral("Setup")));
  if (!QDir().mkpath(setup.path())) return Fail(QStringLiteral("cannot make the folder %1").arg(setup.path()));
  // The chain stops at the first failure, and files written before it stay. setup.ini turns
  // encryption on, and ver.txt holds kDemoFirmwareVersion.
  return WriteSetupIni(setup.filePath(QStringLiteral("setup.ini"))) &&
         WriteVersionFile(setup.filePath(QStringLiteral("ver.txt"))) &&
         WritePasswordBin(setup.filePath(QStringLiteral("passwd.bin")), password);
}

bool WriteDemoCard(const QString& root, const DemoCardOptions& options) {
  // The length is refused before any folder is made.
  if (options.clipSeconds < 1) return Fail(QStringLiteral("clips must last at least a second"));
  const QDir card(root);
  if (!QDir().mkpath(root)) return Fail(QStringLiteral("cannot make the folder %1").arg(root));
  const int clip = options.clipSeconds;
  // A fixed day, together with fixed seeds, gives the same card on every run.
  const QDate day(2026, 11, 14);
  auto at = [&](int h, int m, int s) { return QDateTime(day, QTime(h, m, s), QTimeZone::utc()); };
  auto stampOf = [](const QDateTime& t) { return static_cast<uint32_t>(t.toSecsSinceEpoch()); };
  auto timeOf = [](uint32_t stamp) { return QDateTime::fromSecsSinceEpoch(stamp, QTimeZone::utc()); };

  // Counts every pair call below (6 + 1 + 1 + 1 + 1 + 2 + 1 + 1), for the progress lines only.
  constexpr int kPairs = 14;
  int done = 0;
  // The options are taken by value: drive data, layout and password come from the caller, while
  // sizes, length and frame rate always come from the card options.
  auto pair = [&](const QString& folder, const QDateTime& start, PairOptions pairOptions) {
    pairOptions.front = options.front;
    pairOptions.rear = options.rear;
    pairOptions.seconds = clip;
    pairOptions.fps = options.fps;
    if (options.progress)
      std::fprintf(stderr, "camsim: [%d/%d] %s/%s and drf1\n", ++done, kPairs, qPrintable(folder),
                   qPrintable(RecordingFileName(0, start)));
    return WriteRecordingPair(card.filePath(folder), start, pairOptions);
  };
  auto given = [](std::vector<DriveSample> samples) {
    PairOptions o;
    o.driveData = DriveDataSource::Given;
    o.samples = std::move(samples);
    return o;
  };
  // A clip of `drive` around its first event, named by its own start, with the event file.
  auto eventPair = [&](const QString& folder, const std::vector<DriveSample>& drive) {
    const std::vector<DriveEvent> found = FindEvents(drive);
    if (found.empty()) return Fail(QStringLiteral("the demo drive has no event"));
    const int64_t first = drive.front().stamp, last = drive.back().stamp;
    // The clip is centred on the first event, then clamped into the drive. With clip 30, stamps
    // 1000 to 1179 and the event at 1170, 1155 is clamped to 1150, so the clip ends with the
    // drive. The std::max keeps the upper bound no lower than first when the drive is shorter than
    // a clip, as std::clamp requires.
    const int64_t from = std::clamp<int64_t>(int64_t{found.front().stamp} - clip / 2, first, std::max(first, last + 1 - clip));
    const std::vector<DriveSample> part = SliceDrive(drive, static_cast<uint32_t>(from), clip);
    const QDateTime start = timeOf(static_cast<uint32_t>(from));
    return pair(folder, start, given(part)) &&
           WriteEventFile(card.filePath(folder), RecordingFileName(0, start), FindEvents(part));
  };

  // The morning drive, in consecutive clips: half in the category folder, half in a sub-folder.
  const std::vector<DriveSample> morning = SyntheticDrive(at(8, 15, 0), 6 * clip, 10, 1);
  for (int k = 0; k < 6; ++k) {
    const QDateTime start = at(8, 15, 0).addSecs(qint64{k} * clip);
    if (!pair(k < 3 ? QStringLiteral("Verizivi") : QStringLiteral("Verizivi/20261114"), start,
              given(SliceDrive(morning, stampOf(start), clip))))
      return false;
  }
  if (!eventPair(QStringLiteral("Event"), morning)) return false;

  // A recording without drive data: the camera wrote its time stamps only.
  PairOptions timeOnly = given(SyntheticDrive(at(12, 30, 0), clip, 10, 3));
  // Same drive data, but the container keeps only the stamps.
  timeOnly.layout = DriveDataLayout::TimeOnly;
  if (!pair(QStringLiteral("Verizivi"), at(12, 30, 0), timeOnly)) return false;

  // Three clips long, but only the clip around its event is written.
  const std::vector<DriveSample> noon = SyntheticDrive(at(12, 40, 0), 3 * clip, 10, 2);
  if (!eventPair(QStringLiteral("Event/20261114"), noon)) return false;

  const std::vector<DriveSample> evening = SyntheticDrive(at(18, 20, 0), clip, 10, 4);
  PairOptions locked = given(evening);
  // kDemoPassword is also the default password of WriteSetupFolder below, so the encrypted pair
  // matches passwd.bin.
  locked.password = kDemoPassword;
  if (!pair(QStringLiteral("Verizivi"), at(18, 20, 0), locked)) return false;

  // Standing still, so its only strong moment is the knock found by eventPair below.
  const std::vector<DriveSample> parked = SyntheticDrive(at(9, 0, 0), 2 * clip, 10, 5, DriveProfile::Parking);
  for (int k = 0; k < 2; ++k) {
    const QDateTime start = at(9, 0, 0).addSecs(qint64{k} * clip);
    if (!pair(QStringLiteral("Parking"), start, given(SliceDrive(parked, stampOf(start), clip)))) return false;
  }
  if (!eventPair(QStringLiteral("ParkingEvent"), parked)) return false;
  const std::vector<DriveSample> parkedAgain = SyntheticDrive(at(13, 30, 0), 2 * clip, 10, 6, DriveProfile::Parking);
  if (!eventPair(QStringLiteral("ParkingEvent/20261114"), parkedAgain)) return false;

  if (options.progress) std::fprintf(stderr, "camsim: Setup (setup.ini, ver.txt, passwd.bin, driving logs)\n");
  // Written before the logs, because they go into the Setup folder it creates.
  if (!WriteSetupFolder(root)) return false;
  // One log holds the day before and this day's drives; an older one three days of commuting.
  std::vector<DriveSample> recent = SyntheticDays(QDateTime(day.addDays(-1), QTime(17, 30), QTimeZone::utc()), 1);
  // Appended in time order after the previous evening, so WriteDrivingLog's 10-second thinning
  // runs on across the drives.
  for (const auto* drive : {&morning, &noon, &evening}) recent.insert(recent.end(), drive->begin(), drive->end());
  const QDir setup(card.filePath(QStringLiteral("Setup")));
  return WriteDrivingLog(setup.filePath(QStringLiteral("drive_20261113.dat")), recent) &&
         WriteDrivingLog(setup.filePath(QStringLiteral("drive_20261110.dat")),
                         SyntheticDays(QDateTime(QDate(2026, 11, 10), QTime(7, 40), QTimeZone::utc()), 3));
}

}  // namespace kv
