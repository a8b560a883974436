/*
 * Tests the camera's setup and date file helpers. ReadDeviceSettings fills DeviceSettings from
 * setup.ini, falling back key by key to defaults and to the computer's zone given in seconds.
 * WriteDeviceSettings writes the keys back as code-page text in a fixed order, and WriteDateFile
 * writes date.txt. A failing save must leave the disk as it was, including when the card folder
 * holds links or FIFOs.
 */
#include "sdcard/DeviceSetup.h"

#include "platform/TextCodec.h"
#include "support/FifoTrap.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace kv {
namespace {

// -9 h × 3600 = -32400 seconds.
constexpr int kSeoulZone = -32400;  // UTC minus local time at UTC+9

TEST(DeviceSetupTest, MissingFileGivesDefaultsAndTheComputersZone) {
  test::TempHome home;
  // With no file, the zone given in seconds picks the table entry; -32400 is entry 27.
  const DeviceSettings s = ReadDeviceSettings(home.File("Setup/setup.ini"), kSeoulZone);
  EXPECT_EQ(s.driver, "");
  EXPECT_EQ(s.impactType, 0);
  EXPECT_EQ(s.impactValIndex, 1);
  // Threshold indexes map to tenths of a G: index 7 is 0.7 G, just as 12 is 1.2 G and 20 is 2.0 G
  // in the save test.
  EXPECT_EQ(ThresholdTexts()[s.impactX], "0.7 G");
  EXPECT_EQ(ThresholdTexts()[s.impactZ], "0.7 G");
  EXPECT_EQ(FrameRateTexts()[s.fpsIndex], "30 fps");
  EXPECT_EQ(CutoffVoltTexts()[s.cutoffVolt], "11.9 V");
  EXPECT_EQ(s.parkingRatio, 1);
  EXPECT_EQ(s.buzzerOff, 0);
  EXPECT_EQ(s.timeZone, 27);
  // 12345 seconds matches no table entry, so timeZone is -1 rather than a default.
  EXPECT_EQ(ReadDeviceSettings(home.File("none.ini"), 12345).timeZone, -1);  // no entry has it
}

TEST(DeviceSetupTest, StoredValuesAreReadAndBadOnesFallBack) {
  test::TempHome home;
  const QString path = home.Write("setup.ini",
                                  "[USER_SETUP]\r\nDRIVER=\xC8\xAB\xB1\xE6\xB5\xBF\r\nFPS_INDEX=9\r\n"
                                  "IMPACT_X_INDEX=20\r\nIMPACT_Y_INDEX=-1\r\nBUZZER_OFF=2\r\n"
                                  "TIME_ZONE=-5.75\r\nPARKING_RATIO=0\r\n");
  // Out-of-range values fall back to defaults: FPS_INDEX 9 becomes 3 and IMPACT_Y_INDEX -1 becomes
  // 7. IMPACT_X_INDEX 20 is kept as a valid threshold, and BUZZER_OFF 2 reads as 1.
  const DeviceSettings s = ReadDeviceSettings(path, kSeoulZone);
  EXPECT_EQ(s.driver, QStringLiteral("홍길동"));
  EXPECT_EQ(s.fpsIndex, 3);  // 9 is not in the list
  EXPECT_EQ(s.impactX, 20);
  EXPECT_EQ(s.impactY, 7);
  EXPECT_EQ(s.buzzerOff, 1);
  // TIME_ZONE holds UTC minus local time in hours, so -5.75 names the GMT+05:45 entry.
  EXPECT_EQ(QString::fromUtf16(TimeZoneTable[s.timeZone].display), "(GMT+05:45) Katmandu");
  EXPECT_EQ(s.parkingRatio, 0);
  // An unknown zone text takes the computer's zone.
  home.Write("other.ini", "[USER_SETUP]\r\nTIME_ZONE=+9\r\n");
  // "+9" matches no stored text exactly, as "-5.750" does not below, so the computer's zone of 0
  // seconds, entry 13, is used.
  EXPECT_EQ(ReadDeviceSettings(home.File("other.ini"), 0).timeZone, 13);
}

TEST(DeviceSetupTest, SaveWritesEveryKeyInTheCamerasOrderAsAnsiText) {
  test::TempHome home;
  DeviceSettings s;
  s.driver = QStringLiteral("홍길동");
  s.carNo = QStringLiteral("12가3456");
  s.impactValIndex = 0;  // preset 1.3, overwritten by the thresholds in the same save
  s.impactX = 12;
  s.impactY = 0;
  s.impactZ = 20;
  s.fpsIndex = 1;
  s.buzzerOff = 1;
  s.timeZone = 22;  // Katmandu
  const QString path = home.File("setup.ini");
  ASSERT_TRUE(WriteDeviceSettings(path, s));
  // fpsIndex 1 is written as "16 fps", threshold indexes 12, 0 and 20 as 1.2, 0.0 and 2.0 G, and
  // zone entry 22 as -5.75; every line ends with CR LF.
  const QByteArray expected =
      "[USER_SETUP]\r\n"
      "DRIVER=\xC8\xAB\xB1\xE6\xB5\xBF\r\n"
      "CAR_NO=12\xB0\xA1"
      "3456\r\n"
      "IMPACT_TYPE=0\r\n"
      "IMPACT_VAL_INDEX=0\r\n"
      "IMPACT_X=1.2 G\r\n"
      "IMPACT_Y=0.0 G\r\n"
      "IMPACT_Z=2.0 G\r\n"
      "IMPACT_X_INDEX=12\r\n"
      "IMPACT_Y_INDEX=0\r\n"
      "IMPACT_Z_INDEX=20\r\n"
      "CUTOFF_VOLT=2\r\n"
      "FPS_INDEX=1\r\n"
      "FPS=16 fps\r\n"
      "FILE_PWD_ONOFF=0\r\n"
      "MUTE_ONOFF=0\r\n"
      "MIRROR_ONOFF=0\r\n"
      "PARKING_RATIO=1\r\n"
      "BUZZER_OFF=1\r\n"
      "TIME_ZONE=-5.75\r\n";
  EXPECT_EQ(test::TempHome::Read(path), expected);
  // A second save over the file changes values in place and keeps lines the window does not know.
  home.Write("setup.ini", expected + "EXTRA=kept\r\n");
  s.driver.clear();
  s.timeZone = -1;
  // Known keys are replaced where they stand, an empty driver and a timeZone of -1 write empty
  // values, and the unknown EXTRA line stays at the end.
  ASSERT_TRUE(WriteDeviceSettings(path, s));
  QByteArray again = expected;
  again.replace("DRIVER=\xC8\xAB\xB1\xE6\xB5\xBF", "DRIVER=");
  again.replace("TIME_ZONE=-5.75", "TIME_ZONE=");
  EXPECT_EQ(test::TempHome::Read(path), again + "EXTRA=kept\r\n");
  // Only setup.ini is left in the folder, so no temporary or backup file remains after the save.
  EXPECT_EQ(QDir(home.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"setup.ini"});
}

TEST(DeviceSetupTest, SaveFailsWithoutTouchingAnythingWhenTheFolderIsGone) {
  test::TempHome home;
  DeviceSettings s;
  // A missing parent folder is not created.
  EXPECT_FALSE(WriteDeviceSettings(home.File("gone/setup.ini"), s));
}

TEST(DeviceSetupTest, TextTheCodePageCannotHoldIsRefusedNotWrittenAsQuestionMarks) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"홍길동", u""},  {u"12가 3456", u""},     {u"Who? Me", u""}, {u"", u""},
      {u"Müller", u"ü"}, {u"Zoë Ünal ü", u"ëÜü"}, {u"🚗 car", u"🚗"},
  };
  // The letters the code page lacks come back in order. Korean text fits, and a question mark
  // typed by the user is not taken for a lost letter.
  for (const auto& [text, refused] : cases)
    EXPECT_EQ(LettersAnsiCannotHold(QString::fromUtf16(text)), QString::fromUtf16(refused))
        << QString::fromUtf16(text).toStdString();

  test::TempHome home;
  const QString path = home.Write("setup.ini", "[USER_SETUP]\r\nDRIVER=Kim\r\n");
  for (const bool driver : {true, false}) {
    DeviceSettings s;
    (driver ? s.driver : s.carNo) = QStringLiteral("Müller");
    // A letter the code page cannot hold fails the save for either field, and the file keeps its
    // old bytes.
    EXPECT_FALSE(WriteDeviceSettings(path, s));
    EXPECT_EQ(test::TempHome::Read(path), "[USER_SETUP]\r\nDRIVER=Kim\r\n");
  }
}

TEST(DeviceSetupTest, DateFileIsTheLocalTimeWithoutLeadingZerosOrLineEnd) {
  test::TempHome home;
  const QString path = home.Write("date.txt", "old contents that are longer");
  ASSERT_TRUE(WriteDateFile(path, QDateTime(QDate(2010, 3, 7), QTime(9, 5, 0))));
  // Fields are separated by spaces, with no zero padding and no line end. The longer old contents
  // are gone, so the file is truncated.
  EXPECT_EQ(test::TempHome::Read(path), "2010 3 7 9 5 0");
  EXPECT_EQ(DateFileText(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))), "2026 12 31 23 59 58");
  EXPECT_FALSE(WriteDateFile(home.File("gone/date.txt"), QDateTime::currentDateTime()));
}

// A crafted card must not make either save write anywhere but into its own Setup folder: a link
// in a file's place or in the folder's place (made after the card was found) is refused, and
// what it points to stays as it was.
TEST(DeviceSetupTest, SavesNeverWriteThroughALinkOrIntoAFifo) {
  enum class Trick { FileIsLink, FileIsFifo, FolderIsLink };
  struct Case {
    const char* what;
    const char* file;
    Trick trick;
  };
  const Case cases[] = {
      {"date.txt a link", "date.txt", Trick::FileIsLink},
      {"setup.ini a link", "setup.ini", Trick::FileIsLink},
      {"date.txt a FIFO", "date.txt", Trick::FileIsFifo},
      {"setup.ini a FIFO", "setup.ini", Trick::FileIsFifo},
      {"Setup a link (date.txt)", "date.txt", Trick::FolderIsLink},
      {"Setup a link (setup.ini)", "setup.ini", Trick::FolderIsLink},
  };
  // Picks the save by file name, so each case drives the function that writes that file.
  const auto save = [](const QString& path) {
    return path.endsWith(QLatin1String("date.txt"))
               ? WriteDateFile(path, QDateTime(QDate(2010, 3, 7), QTime(9, 5, 0)))
               : WriteDeviceSettings(path, DeviceSettings{});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempHome home;
    // Each case gets a fresh home holding the user's file in home/, the place the links point at.
    const QString outside = home.Write(QStringLiteral("home/%1").arg(QLatin1String(c.file)), "the user's own file");
    const QString setup = home.File(QStringLiteral("card/Setup"));
    const QString path = setup + u'/' + QLatin1String(c.file);
    std::optional<test::FifoTrap> trap;
    switch (c.trick) {
      case Trick::FileIsLink:
        ASSERT_TRUE(QDir().mkpath(setup));
        ASSERT_TRUE(QFile::link(outside, path));
        break;
      case Trick::FileIsFifo:
        ASSERT_TRUE(QDir().mkpath(setup));
        trap.emplace(path);
        ASSERT_TRUE(trap->Made());
        break;
      case Trick::FolderIsLink:
        ASSERT_TRUE(QDir().mkpath(home.File(QStringLiteral("card"))));
        // card/Setup itself becomes a link to home/, so the save path would reach the user's file.
        ASSERT_TRUE(QFile::link(home.File(QStringLiteral("home")), setup));
        break;
    }
    EXPECT_FALSE(save(path));
    EXPECT_EQ(test::TempHome::Read(outside), "the user's own file");
    // home/ still holds only the original file, so nothing was created through the link.
    EXPECT_EQ(QDir(home.File(QStringLiteral("home"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QLatin1String(c.file)});
    if (trap) {
      // The save never opened the FIFO.
      EXPECT_FALSE(trap->Opened());
      EXPECT_FALSE(QFileInfo(path).isFile());  // still the FIFO
    }
    if (c.trick == Trick::FileIsLink) {
      // The link itself stays in place and is not replaced by a regular file.
      EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
  }
}

TEST(DeviceSetupTest, TimeZoneLookups) {
  // Offsets match the stored text exactly, so "-5.750" finds nothing.
  EXPECT_EQ(TimeZoneIndexForOffset("-5.75"), 22);
  EXPECT_EQ(TimeZoneIndexForOffset("0"), 13);
  EXPECT_EQ(TimeZoneIndexForOffset("-5.750"), -1);
  EXPECT_EQ(TimeZoneIndexForSeconds(-32400), 27);
  // 43200 seconds, local time twelve hours behind UTC, is the first entry.
  EXPECT_EQ(TimeZoneIndexForSeconds(43200), 0);
  EXPECT_EQ(SensitivityPreset(0), "1.3");
  EXPECT_EQ(SensitivityPreset(1), "0.9");
  EXPECT_EQ(SensitivityPreset(2), "0.7");
}

}  // namespace
}  // namespace kv
