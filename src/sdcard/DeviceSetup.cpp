/*
 * Reads and writes the camera's settings and clock files and supplies the value lists the settings
 * window shows. ReadDeviceSettings turns USER_SETUP keys into list indexes, holding each within
 * its list and falling back to the computer's zone through TimeZoneTable; WriteDeviceSettings
 * turns the indexes back into the texts the camera reads. A write first refuses free texts the
 * ANSI code page would change, then builds the new file in a temporary copy off the card and hands
 * its bytes to ReplaceFile, the same path date.txt takes.
 */
#include "sdcard/DeviceSetup.h"

#include "platform/ProfileFile.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "settings/BIniFile.h"
#include "settings/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimeZone>

namespace kv {

// Both offset and seconds count UTC minus local time, so a zone east of Greenwich is negative:
// +09:00 is "-9" and -32400.
const std::array<TimeZoneEntry, 32> TimeZoneTable = {{
    {u"(GMT-12:00) Eniwetok, Kwajalein", "12", 43200},
    {u"(GMT-11:00) Midway Island, Samoa", "11", 39600},
    {u"(GMT-10:00) Hawaii", "10", 36000},
    {u"(GMT-09:00) Alaska", "9", 32400},
    {u"(GMT-08:00) Pacific Time (US & Canada), Tijuana", "8", 28800},
    {u"(GMT-07:00) Mountain Time (US & Canada), Arizona", "7", 25200},
    {u"(GMT-06:00) Central Time (US & Canada), Mexico City", "6", 21600},
    {u"(GMT-05:00) Eastern Time (US & Canada), Bogota, Lima, Quito", "5", 18000},
    {u"(GMT-04:00) Atlantic Time (Canada), Caracas, La Paz", "4", 14400},
    {u"(GMT-03:30) Newfoundland", "3.5", 12600},
    {u"(GMT-03:00) Brassila, Buenos Aires, Georgetown, Falkland Is", "3", 10800},
    {u"(GMT-02:00) Mid-Atlantic, Ascension Is., St. Helena", "2", 7200},
    {u"(GMT-01:00) Azores, Cape Verde Islands", "1", 3600},
    {u"(GMT) Casablanca, Dublin, Edinburgh, London, Lisbon, Monrovia", "0", 0},
    {u"(GMT+01:00) Amsterdam, Berlin, Brussels, Madrid, Paris, Rome", "-1", -3600},
    {u"(GMT+02:00) Cairo, Helsinki, Kaliningrad, South Africa", "-2", -7200},
    {u"(GMT+03:00) Baghdad, Riyadh, Moscow, Nairobi", "-3", -10800},
    {u"(GMT+03:30) Tehran", "-3.5", -12600},
    {u"(GMT+04:00) Abu Dhabi, Baku, Muscat, Tbilisi", "-4", -14400},
    {u"(GMT+04:30) Kabul", "-4.5", -16200},
    {u"(GMT+05:00) Ekaterinburg, Islamabad, Karachi, Tashkent", "-5", -18000},
    {u"(GMT+05:30) Bombay, Calcutta, Madras, New Delhi", "-5.5", -19800},
    {u"(GMT+05:45) Katmandu", "-5.75", -20700},
    {u"(GMT+06:00) Almaty, Colombo, Dhaka, Novosibirsk", "-6", -21600},
    {u"(GMT+06:30) Rangoon", "-6.5", -23400},
    {u"(GMT+07:00) Bangkok, Hanoi, Jakarta", "-7", -25200},
    {u"(GMT+08:00) Beijing, Hong Kong, Perth, Singapore, Taipei", "-8", -28800},
    {u"(GMT+09:00) Osaka, Sapporo, Seoul, Tokyo, Yakutsk", "-9", -32400},
    {u"(GMT+09:30) Adelaide, Darwin", "-9.5", -34200},
    {u"(GMT+10:00) Canberra, Guam, Melbourne, Sydney, Vladivostok", "-10", -36000},
    {u"(GMT+11:00) Magadan, New Caledonia, Solomon Islands", "-11", -39600},
    {u"(GMT+12:00) Auckland, Wellington, Fiji, Marshall Island", "-12", -43200},
}};

// An exact text match: "9" finds the GMT-09:00 entry, but "09" gives -1, which ReadDeviceSettings
// treats as unknown.
int TimeZoneIndexForOffset(const QString& offset) {
  for (size_t i = 0; i < TimeZoneTable.size(); ++i)
    if (offset == QLatin1String(TimeZoneTable[i].offset)) return static_cast<int>(i);
  return -1;
}

int TimeZoneIndexForSeconds(int seconds) {
  for (size_t i = 0; i < TimeZoneTable.size(); ++i)
    if (TimeZoneTable[i].seconds == seconds) return static_cast<int>(i);
  return -1;
}

int LocalZoneSeconds() {
  // standardTimeOffset is local minus UTC without daylight saving, so it is negated to match the
  // table: +32400 at UTC+9 becomes -32400, the "-9" entry.
  return -QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTimeUtc());
}

QStringList ThresholdTexts() {
  QStringList texts;
  // Division and remainder split i into whole and tenths: 7 gives "0.7 G" and 20 gives "2.0 G", 21
  // texts in all.
  for (int i = 0; i <= 20; ++i) texts << QStringLiteral("%1.%2 G").arg(i / 10).arg(i % 10);
  return texts;
}

QStringList FrameRateTexts() {
  return {QStringLiteral("10 fps"), QStringLiteral("16 fps"), QStringLiteral("24 fps"),
          QStringLiteral("30 fps")};
}

QStringList CutoffVoltTexts() {
  return {QStringLiteral("11.5 V"), QStringLiteral("11.7 V"), QStringLiteral("11.9 V"),
          QStringLiteral("12.1 V")};
}

QString SensitivityPreset(int index) {
  // Index 0 gives "1.3", 1 gives "0.9", and any other index gives "0.7".
  if (index == 0) return QStringLiteral("1.3");
  if (index == 1) return QStringLiteral("0.9");
  return QStringLiteral("0.7");
}

namespace {

// A stored index the window's list cannot show takes the default, so a save never writes -1.
int IndexIn(const ProfileSnapshot& file, const char* key, int defaultValue, int count) {
  // The default is also the text for a missing key, so a missing key and an out-of-range value
  // both end at defaultValue: an IMPACT_X_INDEX of 25 against 21 entries gives 7.
  const int value = DecimalValue(
      file.GetString(QLatin1String(kUserSetupSection), QLatin1String(key), QString::number(defaultValue)));
  return value >= 0 && value < count ? value : defaultValue;
}

int OnOff(const ProfileSnapshot& file, const char* key, int defaultValue) {
  return IndexIn(file, key, defaultValue, 2);
}

}  // namespace

DeviceSettings ReadDeviceSettings(const QString& path, int localZoneSeconds) {
  const ProfileSnapshot file = ProfileSnapshot::Read(path, ProfileText::Ansi);
  const QString section = QLatin1String(kUserSetupSection);
  DeviceSettings s;
  s.driver = file.GetString(section, QStringLiteral("DRIVER"), QString());
  s.carNo = file.GetString(section, QStringLiteral("CAR_NO"), QString());
  s.impactType = OnOff(file, "IMPACT_TYPE", 0);
  s.impactValIndex = IndexIn(file, "IMPACT_VAL_INDEX", 1, 3);
  s.impactX = IndexIn(file, "IMPACT_X_INDEX", 7, 21);
  s.impactY = IndexIn(file, "IMPACT_Y_INDEX", 7, 21);
  s.impactZ = IndexIn(file, "IMPACT_Z_INDEX", 7, 21);
  s.cutoffVolt = IndexIn(file, "CUTOFF_VOLT", 2, 4);
  s.fpsIndex = IndexIn(file, "FPS_INDEX", 3, 4);
  s.filePwd = OnOff(file, "FILE_PWD_ONOFF", 0);
  s.mute = OnOff(file, "MUTE_ONOFF", 0);
  s.mirror = OnOff(file, "MIRROR_ONOFF", 0);
  s.parkingRatio = OnOff(file, "PARKING_RATIO", 1);
  // Any value but 0 means the buzzer is off.
  s.buzzerOff = DecimalValue(file.GetString(section, QStringLiteral("BUZZER_OFF"), QStringLiteral("0"))) != 0;
  // When the table has no exact match for TIME_ZONE, the computer's zone is used; if the table
  // lacks that too, timeZone stays -1.
  s.timeZone = TimeZoneIndexForOffset(file.GetString(section, QStringLiteral("TIME_ZONE"), QString()));
  if (s.timeZone < 0) s.timeZone = TimeZoneIndexForSeconds(localZoneSeconds);
  return s;
}

QString LettersAnsiCannotHold(const QString& text) {
  QString letters;
  // Steps by code point, so a letter outside the BMP is tested as its surrogate pair; a high
  // surrogate in last place is taken alone.
  for (qsizetype i = 0; i < text.size();) {
    // One character, with its surrogate pair when it has one.
    const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString one = text.mid(i, len);
    i += len;
    // A letter the code page lacks does not survive the round trip to ANSI and back; contains()
    // keeps each such letter once, in order of first appearance.
    if (FromAnsi(ToAnsi(one)) != one && !letters.contains(one)) letters += one;
  }
  return letters;
}

QString AnsiCannotHoldText(const QString& letters) {
  // %1 is the letters and %2 the code page name, in both languages.
  if (GetLanguage() == kKorean)
    return QStringLiteral("\"%1\" 글자는 카메라 설정 파일(%2)에 쓸 수 없습니다.\n다른 글자로 입력하십시오.")
        .arg(letters, AnsiCodePage());
  return QStringLiteral(
             "The letters \"%1\" cannot be written in the camera's settings file (%2).\n"
             "Please use other letters.")
      .arg(letters, AnsiCodePage());
}

bool WriteDeviceSettings(const QString& path, const DeviceSettings& s) {
  // Never a "?" in place of a letter while the window says the settings were saved.
  if (!LettersAnsiCannotHold(s.driver).isEmpty() || !LettersAnsiCannotHold(s.carNo).isEmpty()) return false;
  // The keys go into a private copy off the card; the card's file is then replaced in one rename
  // beside it, with its folder looked at again at that moment.
  QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/kestrivane-setup.XXXXXX"));
  // QTemporaryFile makes its unique name on open and deletes the file when it goes out of scope,
  // so every early return leaves nothing behind.
  if (!temp.open()) return false;
  if (!IsPlainFolder(QFileInfo(path).path())) return false;
  // An existing file, or a link even when its target is gone, is copied whole, so lines this code
  // does not write are kept.
  if (QFileInfo(path).exists() || IsSymLink(path)) {
    // A FIFO or a link in the card's place of setup.ini is never opened or written through.
    QFile old;
    if (!OpenRegularFile(old, path)) return false;
    const qint64 size = old.size();
    if (size > ProfileFile::kMaxFileSize) return false;  // not ours to rewrite
    // A short read or write would leave a partial copy, so the byte count must equal the size
    // found before reading.
    if (temp.write(old.readAll()) != size) return false;
  }
  temp.close();
  const QStringList thresholds = ThresholdTexts();
  const QStringList fps = FrameRateTexts();
  const QString preset = SensitivityPreset(s.impactValIndex);
  auto n = [](int v) { return QString::number(v); };
  // An index outside its list gives a null text, which is written as an empty value.
  auto text = [](const QStringList& list, int i) { return i >= 0 && i < list.size() ? list[i] : QString(); };
  // Array order is write order: each of IMPACT_X, IMPACT_Y and IMPACT_Z is written first with the
  // preset and later with its threshold text.
  const std::pair<const char*, QString> keys[] = {
      {"DRIVER", s.driver},
      {"CAR_NO", s.carNo},
      {"IMPACT_TYPE", n(s.impactType)},
      {"IMPACT_VAL_INDEX", n(s.impactValIndex)},
      {"IMPACT_X", preset},
      {"IMPACT_Y", preset},
      {"IMPACT_Z", preset},
      {"IMPACT_X_INDEX", n(s.impactX)},
      {"IMPACT_Y_INDEX", n(s.impactY)},
      {"IMPACT_Z_INDEX", n(s.impactZ)},
      {"IMPACT_X", text(thresholds, s.impactX)},
      {"IMPACT_Y", text(thresholds, s.impactY)},
      {"IMPACT_Z", text(thresholds, s.impactZ)},
      {"CUTOFF_VOLT", n(s.cutoffVolt)},
      {"FPS_INDEX", n(s.fpsIndex)},
      {"FPS", text(fps, s.fpsIndex)},
      {"FILE_PWD_ONOFF", n(s.filePwd)},
      {"MUTE_ONOFF", n(s.mute)},
      {"MIRROR_ONOFF", n(s.mirror)},
      {"PARKING_RATIO", n(s.parkingRatio)},
      {"BUZZER_OFF", n(s.buzzerOff)},
      {"TIME_ZONE", s.timeZone >= 0 && s.timeZone < static_cast<int>(TimeZoneTable.size())
                        ? QString::fromLatin1(TimeZoneTable[static_cast<size_t>(s.timeZone)].offset)
                        : QString()},
  };
  // Each WriteString edits the temporary copy, and the first failure returns before the card is
  // touched.
  ProfileFile file(temp.fileName(), ProfileText::Ansi);
  for (const auto& [key, value] : keys) {
    // A null value would remove the key; the camera's file keeps every key, empty or not.
    const QString written = value.isNull() ? QStringLiteral("") : value;
    if (!file.WriteString(QLatin1String(kUserSetupSection), QLatin1String(key), written)) return false;
  }
  // The edited copy is read back and its bytes go to ReplaceFile, which puts them at path in one
  // step.
  QFile edited;
  if (!OpenRegularFile(edited, temp.fileName())) return false;
  const QByteArray bytes = edited.readAll();
  return ReplaceFile(path, bytes);
}

QByteArray DateFileText(const QDateTime& local) {
  const QDate d = local.date();
  const QTime t = local.time();
  // No zero padding: 5 March 2024, 07:08:09 gives "2024 3 5 7 8 9". Each .arg fills the lowest
  // remaining marker, and digits and spaces fit Latin-1.
  return QStringLiteral("%1 %2 %3 %4 %5 %6")
      .arg(d.year())
      .arg(d.month())
      .arg(d.day())
      .arg(t.hour())
      .arg(t.minute())
      .arg(t.second())
      .toLatin1();
}

bool WriteDateFile(const QString& path, const QDateTime& local) {
  // Written as setup.ini is: a date.txt that is a link never gets what it points to replaced.
  return ReplaceFile(path, DateFileText(local));
}

}  // namespace kv
