/*
 * Tests the viewer's settings file. Each test uses a fresh temporary home, so SettingsFilePath and
 * the default folders point inside it. ReadViewerSetting returns a stored value or the key's
 * ViewerSettingDefault. LoadViewerPreferences turns the stored texts into numbers by the decimal
 * rule and then limits them to range. Writes go through CBIniFile, keep a UTF-16 file's other
 * lines and reject output folders that are not absolute. The language is first taken from the
 * default QLocale and, once stored, from the file.
 */
#include "platform/DataRoot.h"
#include "settings/BIniFile.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::TempHome;

TEST(ViewerSettingsTest, MissingFileGivesEveryDefault) {
  TempHome home;
  // The date defaults are computed on each read, so they are compared with today's date in
  // yyyyMMdd form.
  const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  const std::pair<const char*, QString> expected[] = {
      {"SD_DOWN_FOLDER", home.File(QStringLiteral("SD"))},
      {"CAPTURE_FOLDER", home.File(QStringLiteral("CAPTURE"))},
      {"DECRYPTION_FOLDER", home.File(QStringLiteral("DECRYPTION"))},
      {"LANGUAGE", QStringLiteral("0")},
      {"MARK_ROUTE_ONOFF", QStringLiteral("1")},
      {"ROUTE_INTERVAL", QStringLiteral("1")},
      {"VOLUME", QStringLiteral("5")},
      {"SPEED_UNIT", QStringLiteral("1")},
      {"OPEN_PATH", QString()},
      {"EVENT_PATH", QString()},
      {"SEARCH_PATH", QString()},
      {"SEARCH_START_CHECK", QStringLiteral("1")},
      {"SEARCH_END_CHECK", QStringLiteral("1")},
      {"SEARCH_START_DATE", today},
      {"SEARCH_START_TIME", QStringLiteral("000000")},
      {"SEARCH_END_DATE", today},
      {"SEARCH_END_TIME", QStringLiteral("235959")},
      {"ANSI_CODEPAGE", QStringLiteral("CP949")},
  };
  for (const auto& [key, value] : expected)
    EXPECT_EQ(ReadViewerSetting(QString::fromLatin1(key)), value) << key;

  const ViewerPreferences p = LoadViewerPreferences();
  // With no LANGUAGE key, the language is the one LanguageForLocale gives for the default locale.
  EXPECT_EQ(p.language, LanguageForLocale(QLocale()));  // first run: the system's language
  EXPECT_EQ(p.markRoute, 1);
  // A stored interval of 1 maps to a 3000 ms period.
  EXPECT_EQ(MapIntervalFor(p.routeInterval), 3000);
  EXPECT_EQ(p.volume, 5);
  EXPECT_EQ(p.speedUnit, 1);
  EXPECT_EQ(ReadService(QStringLiteral("CAMERA_KEY")), QStringLiteral("quorvelstaging"));
  // An unknown key's default is a null QString, which isNull tells apart from an empty one.
  EXPECT_TRUE(ViewerSettingDefault(QStringLiteral("NO_SUCH_KEY")).isNull());
}

// Before LANGUAGE is stored the system's language decides; a stored value always wins.
TEST(ViewerSettingsTest, FirstRunLanguageFollowsTheLocaleUntilOneIsStored) {
  TempHome home;
  const QLocale before;
  const struct {
    QLocale::Language locale;
    const char* stored;  // null: no LANGUAGE key
    int language;
  } cases[] = {
      {QLocale::Korean, nullptr, 0}, {QLocale::English, nullptr, 1}, {QLocale::German, nullptr, 1},
      {QLocale::English, "0", 0},    {QLocale::Korean, "1", 1},      {QLocale::Korean, "", 0},
  };
  for (const auto& c : cases) {
    // Changes what a default-constructed QLocale returns, which is what the first-run rule reads.
    QLocale::setDefault(QLocale(c.locale));
    // Deletes the file so each case starts with no LANGUAGE key unless the case writes one.
    QFile::remove(SettingsFilePath());
    if (c.stored) WriteViewerSetting(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.stored));
    EXPECT_EQ(HasViewerSetting(QStringLiteral("LANGUAGE")), c.stored != nullptr);
    // The case of a Korean locale with an empty stored value gives 0 because the key exists and ""
    // reads as 0.
    EXPECT_EQ(LoadViewerPreferences().language, c.language) << c.locale << " " << (c.stored ? c.stored : "-");
  }
  // Puts back the default locale so later tests are not run under the last case's locale.
  QLocale::setDefault(before);
}

TEST(ViewerSettingsTest, IntegersFollowTheDecimalRule) {
  const std::pair<const char*, int> cases[] = {
      {"12abc", 12}, {"abc", 0}, {"", 0}, {"  7", 7}, {"-3x", -3}, {"+4", 4},
      {"1 2", 1},    {"0x10", 0}, {"99999999999999", 2147483647}, {"-99999999999999", -2147483647 - 1},
  };
  // The rule skips leading spaces, takes an optional sign, reads digits up to the first other
  // character, and saturates at the int limits. So "0x10" stops at the x and gives 0.
  for (const auto& [text, value] : cases) EXPECT_EQ(DecimalValue(QString::fromLatin1(text)), value) << text;
}

TEST(ViewerSettingsTest, StoredValuesAreReadAsTheMainWindowAppliesThem) {
  TempHome home;
  home.Write(QStringLiteral("Env_Setup.txt"),
             "[VIEWER_SETUP]\nLANGUAGE=1\nROUTE_INTERVAL=9\nSPEED_UNIT=km\nVOLUME=12abc\nMARK_ROUTE_ONOFF=0\n");
  const ViewerPreferences p = LoadViewerPreferences();
  EXPECT_EQ(p.language, 1);
  // The route interval, 9, lies outside 0 to 6, so MapIntervalFor gives nothing for it.
  EXPECT_EQ(MapIntervalFor(p.routeInterval), std::nullopt);  // leaves the period as it was
  EXPECT_EQ(p.speedUnit, 0);                                 // a letter reads as miles per hour
  EXPECT_EQ(p.volume, 10);                                   // 12 is past the loudest step
  EXPECT_EQ(p.markRoute, 0);
  // Volume is limited to 0 through 10: 50 gives 10 and -3 gives 0.
  for (const auto& [stored, volume] : {std::pair{"50", 10}, {"-3", 0}, {"0", 0}, {"7", 7}}) {
    home.Write(QStringLiteral("Env_Setup.txt"), QByteArray("[VIEWER_SETUP]\nVOLUME=") + stored + "\n");
    EXPECT_EQ(LoadViewerPreferences().volume, volume) << stored;
  }
  for (int i = 0; i <= 6; ++i)
    EXPECT_EQ(MapIntervalFor(i), (std::array{1000, 3000, 5000, 7000, 10000, 15000, 20000}[static_cast<size_t>(i)]));
  EXPECT_EQ(MapIntervalFor(-1), std::nullopt);
}

TEST(ViewerSettingsTest, WritesKeepTheRestOfAWindowsFile) {
  TempHome home;
  const QString text = QStringLiteral("[VIEWER_SETUP]\r\nCAPTURE_FOLDER=C:\\캡처\r\nVOLUME=3\r\n[SERVICES]\r\nTILE_URL=x\r\n");
  // The FF FE mark tells the reader the file is UTF-16 little-endian.
  QByteArray utf16("\xFF\xFE", 2);
  // Appends the text's UTF-16 code units as raw bytes, two per character, after the mark.
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  home.Write(QStringLiteral("Env_Setup.txt"), utf16);
  // A Windows folder is no folder here: the default is used, and the line is kept as it was.
  EXPECT_EQ(ReadViewerSetting(QStringLiteral("CAPTURE_FOLDER")), DefaultCaptureFolder());
  // A key in another section of the same file is still readable.
  EXPECT_EQ(ReadService(QStringLiteral("TILE_URL")), QStringLiteral("x"));
  ASSERT_TRUE(WriteViewerSettingInt(QStringLiteral("VOLUME"), 7));
  EXPECT_EQ(ReadViewerSettingInt(QStringLiteral("VOLUME")), 7);
  const QByteArray stored = TempHome::Read(SettingsFilePath());
  // After a write the file still starts with the UTF-16 mark, and the Windows folder line is kept
  // byte for byte.
  EXPECT_TRUE(stored.startsWith("\xFF\xFE"));
  const QString kept = QStringLiteral("CAPTURE_FOLDER=C:\\캡처\r\n");
  EXPECT_TRUE(stored.contains(QByteArray(reinterpret_cast<const char*>(kept.utf16()), kept.size() * 2)));
}

// The capture and decryption folders are written into: only an absolute path is taken, whether
// it is being stored or was stored by hand.
TEST(ViewerSettingsTest, OutputFoldersMustBeAbsolute) {
  TempHome home;
  for (const char* key : {"CAPTURE_FOLDER", "DECRYPTION_FOLDER"}) {
    SCOPED_TRACE(key);
    const QString k = QString::fromLatin1(key);
    // Rejected inputs include a path relative to the working directory, a tilde path that is not
    // expanded, a path beginning ":/", and a drive-letter path.
    for (const char* bad : {"", "shots", "./shots", "../shots", "~/shots", ":/shots", "C:\\shots"}) {
      SCOPED_TRACE(bad);
      EXPECT_FALSE(WriteViewerSetting(k, QString::fromUtf8(bad)));
      EXPECT_EQ(ReadViewerSetting(k), ViewerSettingDefault(k));
      // Writes the bad value straight through CBIniFile to bypass the check, so the read side is
      // tested on its own.
      CBIniFile(SettingsFilePath()).WriteString(QStringLiteral("VIEWER_SETUP"), k, QString::fromUtf8(bad));
      EXPECT_EQ(ReadViewerSetting(k), ViewerSettingDefault(k));
    }
    ASSERT_TRUE(WriteViewerSetting(k, home.File(QStringLiteral("shots"))));
    EXPECT_EQ(ReadViewerSetting(k), home.File(QStringLiteral("shots")));
  }
  // Other keys take what they are given.
  EXPECT_TRUE(WriteViewerSetting(QStringLiteral("OPEN_PATH"), QStringLiteral("relative")));
  // The absolute-path rule applies only to the two output folders.
  EXPECT_EQ(ReadViewerSetting(QStringLiteral("OPEN_PATH")), QStringLiteral("relative"));
}

// A default-constructed CBIniFile has no path, and SetFileName returns the path it was given.
// GetInt reads the leading integer of the stored text, so "17 apples" gives 17. It falls back to
// 42 only while the key is missing.
TEST(BIniFileTest, PathOnlyAndIntegersThroughText) {
  TempHome home;
  CBIniFile ini;
  EXPECT_TRUE(ini.FileName().isEmpty());
  EXPECT_EQ(ini.SetFileName(home.File(QStringLiteral("x.ini"))), home.File(QStringLiteral("x.ini")));
  EXPECT_EQ(ini.GetInt(QStringLiteral("S"), QStringLiteral("n"), 42), 42);
  ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("17 apples")));
  EXPECT_EQ(ini.GetInt(QStringLiteral("S"), QStringLiteral("n"), 42), 17);
  EXPECT_EQ(ini.GetSectionNames(), QStringList{QStringLiteral("S")});
}

}  // namespace
}  // namespace kv
