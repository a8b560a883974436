/*
 * Tests the profile-file reader and writer against files written byte by byte into a temporary
 * home. ProfileFile opens a path, optionally in ANSI mode through the code page set with
 * SetAnsiCodePage. GetString, GetSection and GetSectionNames read case-insensitively, taking the
 * first match. WriteString, WriteSection and WriteStruct rewrite the file in its own encoding and
 * line ends, changing only the touched lines. The cases cover duplicates, size caps, damaged or
 * oversized files, UTF-16 and BOM files, line injection and hex-encoded structs.
 */
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::TempHome;

// QString::utf16 gives code units in host byte order, so the bytes are UTF-16LE only on a
// little-endian host; the BOM "\xFF\xFE" is prepended unless bom is false.
QByteArray Utf16Le(const QString& text, bool bom = true) {
  QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
  out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return out;
}

TEST(ProfileFileTest, ReadsValuesWithoutRegardToCaseAndTakesTheFirstMatch) {
  TempHome home;
  // Holds a key before any section, padded and duplicate keys, a quoted value, a line without '=',
  // a section that repeats in other case, and a last line without a line end.
  const QString path = home.Write(QStringLiteral("a.ini"),
                                  "; comment\n"
                                  "orphan=before any section\n"
                                  "[Viewer_Setup]\n"
                                  "  Volume =  7  \n"
                                  "VOLUME=9\n"
                                  "quoted=\"  spaced  \"\n"
                                  "noequals\n"
                                  "[viewer_setup]\n"
                                  "LANGUAGE=1\n"
                                  "[other]\n"
                                  "volume=3");  // no final line end
  const ProfileFile file(path);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"VIEWER_SETUP", "volume", "7"},        // first of duplicate keys, trimmed
      {"VIEWER_SETUP", "quoted", "  spaced  "},  // enclosing quotes dropped, inner blanks kept
      {"VIEWER_SETUP", "LANGUAGE", "dflt"},   // a duplicate section is never read
      {"OTHER", "VOLUME", "3"},               // last line without a line end
      {"VIEWER_SETUP", "noequals", "dflt"},
      {"missing", "volume", "dflt"},
      {"VIEWER_SETUP", "orphan", "dflt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file.GetString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("dflt")),
              QString::fromLatin1(c.expected))
        << c.section << "/" << c.key;
  // Section names are listed in file order with their own case, duplicates included.
  EXPECT_EQ(file.GetSectionNames(),
            (QStringList{QStringLiteral("Viewer_Setup"), QStringLiteral("viewer_setup"), QStringLiteral("other")}));
  // GetSection returns the raw key=value lines of the first matching section.
  EXPECT_EQ(file.GetSection(QStringLiteral("OTHER")), QStringList{QStringLiteral("volume=3")});
}

TEST(ProfileFileTest, MissingEmptyAndGarbageFilesGiveTheDefault) {
  TempHome home;
  QByteArray garbage;
  // 7919 is odd, so each 256-byte run of i*7919 & 0xFF holds every byte value once.
  for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 7919) & 0xFF));
  // The NUL file is 9 bytes, so the NUL inside the value is part of the data.
  const QString files[] = {home.File(QStringLiteral("missing.ini")), home.Write(QStringLiteral("empty.ini"), ""),
                           home.Write(QStringLiteral("garbage.ini"), garbage),
                           home.Write(QStringLiteral("nul.ini"), QByteArray("[S]\nk=\0x\n", 9))};
  // None of these files holds that section, so each must give the default without failing on its
  // content.
  for (const QString& path : files) {
    const ProfileFile file(path);
    EXPECT_EQ(file.GetString(QStringLiteral("VIEWER_SETUP"), QStringLiteral("VOLUME"), QStringLiteral("5")),
              QStringLiteral("5"))
        << path.toStdString();
  }
}

TEST(ProfileFileTest, CutsLongValuesToSizeMinusOne) {
  TempHome home;
  const QString path = home.Write(QStringLiteral("long.ini"), "[S]\nk=" + QByteArray(10000, 'x') + "\n");
  const ProfileFile file(path);
  // The default buffer size is 255, so at most 254 characters come back; a size of 11 gives 10. A
  // default longer than the cap is cut the same way, and size 0 gives an empty text.
  EXPECT_EQ(file.GetString(QStringLiteral("S"), QStringLiteral("k"), QString()).size(), 254);
  EXPECT_EQ(file.GetString(QStringLiteral("S"), QStringLiteral("k"), QString(), 11), QString(10, u'x'));
  EXPECT_EQ(file.GetString(QStringLiteral("S"), QStringLiteral("nokey"), QString(300, u'd')).size(), 254);
  EXPECT_TRUE(file.GetString(QStringLiteral("S"), QStringLiteral("k"), QString(), 0).isEmpty());
}

TEST(ProfileFileTest, WritingChangesOneLineAndKeepsEveryOtherByte) {
  TempHome home;
  // A Latin-1 byte that is not UTF-8, odd spacing and a comment must survive a rewrite unchanged.
  const QByteArray before =
      "; kept \xE9\r\n"
      "[VIEWER_SETUP]\r\n"
      "VOLUME = 5\r\n"
      "   odd   line   \r\n"
      "\r\n"
      "[LAST]\r\n"
      "x=1";
  const QString path = home.Write(QStringLiteral("keep.ini"), before);
  ProfileFile file(path);
  // An existing key is replaced by "key=value" written in the caller's case, without the old
  // spacing.
  ASSERT_TRUE(file.WriteString(QStringLiteral("viewer_setup"), QStringLiteral("volume"), QStringLiteral("8")));
  // A new key goes after the section's last non-blank line, ahead of the blank line that ends it.
  ASSERT_TRUE(file.WriteString(QStringLiteral("VIEWER_SETUP"), QStringLiteral("LANGUAGE"), QStringLiteral("1")));
  // A new section is appended at the end. The unterminated "x=1" first gets the file's CRLF line
  // end, and every other byte is unchanged.
  ASSERT_TRUE(file.WriteString(QStringLiteral("NEW"), QStringLiteral("k"), QStringLiteral("v")));
  EXPECT_EQ(TempHome::Read(path),
            QByteArray("; kept \xE9\r\n"
                       "[VIEWER_SETUP]\r\n"
                       "volume=8\r\n"
                       "   odd   line   \r\n"
                       "LANGUAGE=1\r\n"
                       "\r\n"
                       "[LAST]\r\n"
                       "x=1\r\n"
                       "[NEW]\r\n"
                       "k=v\r\n"));
}

TEST(ProfileFileTest, RemovesKeysAndSectionsAndReplacesSections) {
  TempHome home;
  const QString path = home.Write(QStringLiteral("rm.ini"), "[A]\na=1\nb=2\n[B]\nc=3\n");
  ProfileFile file(path);
  // An empty value removes the key, and an empty key removes the whole section.
  ASSERT_TRUE(file.WriteString(QStringLiteral("A"), QStringLiteral("a"), QString()));
  ASSERT_TRUE(file.WriteString(QStringLiteral("B"), QString(), QString()));
  // WriteSection replaces the section's whole body. For a new section it appends one, using the
  // file's "\n" line ends.
  ASSERT_TRUE(file.WriteSection(QStringLiteral("A"), {QStringLiteral("x=9"), QStringLiteral("y=8")}));
  ASSERT_TRUE(file.WriteSection(QStringLiteral("C"), {QStringLiteral("z=7")}));
  EXPECT_EQ(TempHome::Read(path), QByteArray("[A]\nx=9\ny=8\n[C]\nz=7\n"));
}

TEST(ProfileFileTest, ValuesCannotAddLines) {
  TempHome home;
  ProfileFile file(home.File(QStringLiteral("inject.ini")));
  // Each CR and LF in a value becomes a space, so "\r\n" turns into two spaces and no new section
  // appears.
  ASSERT_TRUE(file.WriteString(QStringLiteral("S"), QStringLiteral("name"), QStringLiteral("x\r\n[EVIL]\r\nk=1")));
  EXPECT_EQ(file.GetSectionNames(), QStringList{QStringLiteral("S")});
  EXPECT_EQ(file.GetString(QStringLiteral("S"), QStringLiteral("name"), QString()), QStringLiteral("x  [EVIL]  k=1"));

  // Nothing given to write may open a section of its own or cut a section header short.
  EXPECT_FALSE(file.WriteString(QStringLiteral("S"), QStringLiteral("[EVIL]k"), QStringLiteral("1")));
  EXPECT_FALSE(file.WriteString(QStringLiteral("S"), QStringLiteral("\r [EVIL]"), QStringLiteral("1")));
  // One bad line makes the whole WriteSection fail, and the "a=1" line before it is not written
  // either.
  EXPECT_FALSE(file.WriteSection(QStringLiteral("S"), {QStringLiteral("a=1"), QStringLiteral(" [EVIL]")}));
  // A ']' in a section name is refused.
  EXPECT_FALSE(file.WriteString(QStringLiteral("S]x"), QStringLiteral("k"), QStringLiteral("1")));
  EXPECT_FALSE(file.WriteSection(QStringLiteral("S]x"), {QStringLiteral("a=1")}));
  EXPECT_EQ(file.GetSectionNames(), QStringList{QStringLiteral("S")});
  EXPECT_EQ(file.GetSection(QStringLiteral("S")), QStringList{QStringLiteral("name=x  [EVIL]  k=1")});
}

TEST(ProfileFileTest, ReadsAndKeepsFilesWrittenByWindows) {
  TempHome home;
  const QString text = QStringLiteral("[USER_SETUP]\r\nDRIVER=홍길동\r\nLICENSE=서울12가3456\r\n");
  const QString utf16 = home.Write(QStringLiteral("utf16.ini"), Utf16Le(text));
  ProfileFile file(utf16);
  EXPECT_EQ(file.GetString(QStringLiteral("user_setup"), QStringLiteral("driver"), QString()), QStringLiteral("홍길동"));
  // The UTF-16LE file with its BOM is written back in the same encoding, with only one value
  // changed.
  ASSERT_TRUE(file.WriteString(QStringLiteral("USER_SETUP"), QStringLiteral("LICENSE"), QStringLiteral("부산1")));
  EXPECT_EQ(TempHome::Read(utf16),
            Utf16Le(QStringLiteral("[USER_SETUP]\r\nDRIVER=홍길동\r\nLICENSE=부산1\r\n")));

  const QString utf8bom = home.Write(QStringLiteral("bom.ini"), "\xEF\xBB\xBF[S]\nk=\xEC\x95\x88\n");
  ProfileFile bomFile(utf8bom);
  EXPECT_EQ(bomFile.GetString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("안"));
  // A UTF-8 file keeps its BOM and "\n" line ends when a key is added.
  ASSERT_TRUE(bomFile.WriteString(QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("1")));
  EXPECT_EQ(TempHome::Read(utf8bom), QByteArray("\xEF\xBB\xBF[S]\nk=\xEC\x95\x88\nn=1\n"));
}

TEST(ProfileFileTest, EightBitFilesUseTheAnsiCodePage) {
  TempHome home;
  SetAnsiCodePage(QStringLiteral("CP949"));
  // "운전자" in CP949.
  const QByteArray driver("\xBF\xEE\xC0\xFC\xC0\xDA");
  const QString path = home.Write(QStringLiteral("setup.ini"), "[USER_SETUP]\r\nDRIVER=" + driver + "\r\n");
  // ProfileText::Ansi reads and writes the bytes through the current code page, here CP949.
  ProfileFile file(path, ProfileText::Ansi);
  EXPECT_EQ(file.GetString(QStringLiteral("USER_SETUP"), QStringLiteral("DRIVER"), QString()), QStringLiteral("운전자"));
  ASSERT_TRUE(file.WriteString(QStringLiteral("USER_SETUP"), QStringLiteral("DRIVER"), QStringLiteral("운전자")));
  // Writing the value read back gives the same bytes, line ends included.
  EXPECT_EQ(TempHome::Read(path), "[USER_SETUP]\r\nDRIVER=" + driver + "\r\n");
}

TEST(ProfileFileTest, StructsRoundTripAndRejectDamage) {
  TempHome home;
  ProfileFile file(home.File(QStringLiteral("s.ini")));
  const QByteArray data("\x01\x02\xFF\x00", 4);
  ASSERT_TRUE(file.WriteStruct(QStringLiteral("S"), QStringLiteral("b"), data));
  // The stored hex text is one byte longer than the data.
  EXPECT_EQ(file.GetString(QStringLiteral("S"), QStringLiteral("b"), QString()), QStringLiteral("0102FF0002"));
  EXPECT_EQ(file.GetStruct(QStringLiteral("S"), QStringLiteral("b"), 4), data);
  // GetStruct needs the exact size: asking for 3 bytes of a 4-byte value fails.
  EXPECT_FALSE(file.GetStruct(QStringLiteral("S"), QStringLiteral("b"), 3));
  ASSERT_TRUE(file.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("0102FF0003")));
  // Changing only the final hex byte makes GetStruct refuse the value.
  EXPECT_FALSE(file.GetStruct(QStringLiteral("S"), QStringLiteral("b"), 4));
}

TEST(ProfileFileTest, FailedWritesLeaveTheFileAlone) {
  TempHome home;
  ProfileFile noFolder(home.File(QStringLiteral("missing/folder/x.ini")));
  // The folder does not exist, so the write fails and makes nothing.
  EXPECT_FALSE(noFolder.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));

  // A file too large to hold in full is read in part but never rewritten.
  QByteArray big = "[S]\nk=1\n";
  // Padding by kMaxFileSize puts the file over the limit while the first section stays within what
  // is read.
  big.append(QByteArray(ProfileFile::kMaxFileSize, 'z'));
  const QString path = home.Write(QStringLiteral("big.ini"), big);
  ProfileFile file(path);
  EXPECT_EQ(file.GetString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("1"));
  EXPECT_FALSE(file.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2")));
  // The refused write leaves the file at its original size.
  EXPECT_EQ(QFile(path).size(), big.size());
}

}  // namespace
}  // namespace kv
