// Data root, 8-bit text, network state and the scripted prompts.
#include "platform/DataRoot.h"
#include "platform/NetworkState.h"
#include "platform/Prompts.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kv {
namespace {

using test::TempHome;

TEST(DataRootTest, FollowsKestrivaneHomeAndMakesTheFolders) {
  TempHome home;
  // DataRoot is the home set for the test, with the path cleaned.
  EXPECT_EQ(DataRoot(), QDir::cleanPath(home.Path()));
  EXPECT_EQ(SettingsFilePath(), home.File(QStringLiteral("Env_Setup.txt")));
  EXPECT_EQ(FrontWorkCopyPath(), home.File(QStringLiteral("DecodedFrontData.dat")));
  ASSERT_TRUE(EnsureDataFolders());
  for (const QString& folder : {DefaultSdFolder(), DefaultCaptureFolder(), DefaultDecryptionFolder(),
                                EventReportFolder(), UpdateFolder()})
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();

  // Doubled and trailing slashes in the variable are cleaned away, leaving the "sub" folder.
  qputenv("KESTRIVANE_HOME", (home.Path() + QStringLiteral("//sub/")).toUtf8());
  EXPECT_EQ(DataRoot(), home.File(QStringLiteral("sub")));
}

mode_t ModeOf(const QString& path) {
  struct stat st {};
  // The mask keeps the permission, setuid, setgid and sticky bits. A path that cannot be stat'ed
  // gives 0, so a missing folder fails the mode comparison.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(DataRootTest, WhatTheViewerMakesIsTheUsersOnly) {
  TempHome home;
  // The root folder does not exist before EnsureDataFolders, so it and its subfolders are made by
  // the viewer.
  qputenv("KESTRIVANE_HOME", home.File(QStringLiteral("root")).toUtf8());
  ASSERT_TRUE(EnsureDataFolders());
  for (const QString& folder : {DataRoot(), DefaultDecryptionFolder(), DefaultCaptureFolder(), EventReportFolder()})
    EXPECT_EQ(ModeOf(folder), 0700u) << folder.toStdString();
  // The settings file holds the services' secrets; a file elsewhere keeps the usual mode.
  ASSERT_TRUE(ProfileFile(SettingsFilePath()).WriteString(QStringLiteral("SERVICES"), QStringLiteral("K"),
                                                          QStringLiteral("v")));
  EXPECT_EQ(ModeOf(SettingsFilePath()), 0600u);
  const QString card = home.File(QStringLiteral("setup.ini"));
  ASSERT_TRUE(ProfileFile(card).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
  // Any other profile file keeps group or other read access (bit mask 0044) under the process
  // umask, unlike the 0600 settings file.
  EXPECT_NE(ModeOf(card) & 0044, 0u);
}

TEST(DataRootTest, RelativeHomeIsRefusedNotUsedAgainstTheCurrentFolder) {
  TempHome home;
  // No error is reported while the home variable holds the absolute path set by TempHome.
  EXPECT_TRUE(DataRootError().isEmpty());
  qputenv("KESTRIVANE_HOME", "relative/root");
  EXPECT_FALSE(DataRootError().isEmpty());
  // A relative setting is reported, and DataRoot falls back to an absolute path instead of
  // resolving against the working folder.
  EXPECT_FALSE(DataRoot().startsWith(QStringLiteral("relative")));
  EXPECT_TRUE(QDir::isAbsolutePath(DataRoot()));
}

TEST(DataRootTest, DefaultsToVerizIviInTheHomeFolder) {
  const QByteArray old = qgetenv("KESTRIVANE_HOME");
  qunsetenv("KESTRIVANE_HOME");
  EXPECT_EQ(DataRoot(), QDir::homePath() + QStringLiteral("/VerizIvi"));
  // qputenv with an empty value would leave the variable set but empty, so an empty saved value is
  // unset instead.
  qputenv("KESTRIVANE_HOME", old);
  if (old.isEmpty()) qunsetenv("KESTRIVANE_HOME");
}

TEST(TextCodecTest, ConvertsThroughTheCodePage) {
  SetAnsiCodePage(QStringLiteral("CP949"));
  EXPECT_EQ(ToAnsi(u"운전자 A1"), QByteArray("\xBF\xEE\xC0\xFC\xC0\xDA A1"));
  EXPECT_EQ(FromAnsi("\xBF\xEE\xC0\xFC\xC0\xDA A1"), QStringLiteral("운전자 A1"));
  EXPECT_EQ(ToAnsi(u"aก😀b"), QByteArray("a??" "?b"));  // Thai is not in CP949; the emoji is two units
  EXPECT_EQ(FromAnsi("a\xFF\xFF" "b"), QStringLiteral("a\uFFFD\uFFFDb"));
  EXPECT_EQ(FromAnsi("ab\xBF"), QStringLiteral("ab\uFFFD"));  // cut in the middle of a character

  // An unknown name leaves the current code page in place.
  SetAnsiCodePage(QStringLiteral("no-such-code-page"));
  EXPECT_EQ(AnsiCodePage(), QStringLiteral("CP949"));
  SetAnsiCodePage(QStringLiteral("CP1252"));
  EXPECT_EQ(ToAnsi(u"é"), QByteArray("\xE9"));
  // An empty name goes back to CP949, even from CP1252.
  SetAnsiCodePage(QString());
  EXPECT_EQ(AnsiCodePage(), QStringLiteral("CP949"));
}

TEST(TextCodecTest, BufferFunctionsCheckSizesAndPointers) {
  SetAnsiCodePage(QStringLiteral("CP949"));
  char out[8];
  // The size counts the terminator: seven characters and a NUL fit in 8, eight do not. On failure
  // the result is 0, never a cut text.
  EXPECT_EQ(WideToAnsi(u"abcdefg", out, 8), 1);
  EXPECT_STREQ(out, "abcdefg");
  EXPECT_EQ(WideToAnsi(u"abcdefgh", out, 8), 0);  // no room for the terminator
  EXPECT_EQ(WideToAnsi(u"운전자", out, 6), 0);     // six bytes plus the terminator
  EXPECT_EQ(WideToAnsi(nullptr, out, 8), 0);
  EXPECT_EQ(WideToAnsi(u"a", nullptr, 8), 0);

  char16_t wide[4] = {u'x', u'x', u'x', u'x'};
  // Returns the number of UTF-16 units written, without a terminator; input that does not fit
  // gives 0 rather than a partial text.
  EXPECT_EQ(AnsiToWide("", wide, 4), 0);
  EXPECT_EQ(wide[0], u'x');  // the empty text writes nothing
  EXPECT_EQ(AnsiToWide("\xBF\xEE" "ab", wide, 4), 3);
  EXPECT_EQ(std::u16string(wide, 3), u"운ab");
  EXPECT_EQ(wide[3], u'x');  // not terminated
  EXPECT_EQ(AnsiToWide("abcde", wide, 4), 0);
  EXPECT_EQ(AnsiToWide(nullptr, wide, 4), 0);
}

TEST(NetworkStateTest, OverrideDecides) {
  const QByteArray old = qgetenv("KESTRIVANE_ONLINE");
  // "1" and "0" force the online state without asking the system.
  qputenv("KESTRIVANE_ONLINE", "1");
  EXPECT_TRUE(IsOnline());
  qputenv("KESTRIVANE_ONLINE", "0");
  EXPECT_FALSE(IsOnline());
  qputenv("KESTRIVANE_ONLINE", old);
}

TEST(PromptsTest, ScriptedPromptsRecordAndAnswer) {
  ScriptedPrompts fake;
  ScopedPrompts scope(fake);
  Prompts& p = CurrentPrompts();

  // The answers are taken in order. Once the question list is empty, a question gets 0.
  fake.messageAnswers = {0};
  EXPECT_EQ(p.Message({QStringLiteral("question"), true, true, false, {}}), 0);
  EXPECT_EQ(p.Message({QStringLiteral("question"), true, true, false, {}}), 0);  // unscripted question: Cancel
  int searched = 0;
  // A box without buttons that has a callback runs the callback and returns 1.
  EXPECT_EQ(p.Message({QStringLiteral("wait"), false, false, false, [&] { ++searched; }}), 1);
  EXPECT_EQ(searched, 1);
  EXPECT_EQ(fake.MessageTexts(),
            (QStringList{QStringLiteral("question"), QStringLiteral("question"), QStringLiteral("wait")}));

  // The re-input window stays open through a wrong password; the input window does not.
  const auto check = [](const QString& typed) { return typed == QStringLiteral("1234"); };
  fake.passwordAnswers = {QStringLiteral("0000"), QStringLiteral("1234")};
  // Reinput takes answers until the check passes: "0000" fails, "1234" passes, so the result is 1
  // and the list is used up.
  EXPECT_EQ(p.Password({PasswordWindow::Reinput, check}), 1);
  fake.passwordAnswers = {QStringLiteral("0000"), QStringLiteral("1234")};
  // Input takes one answer only; "0000" fails, giving 0 and leaving "1234" for the next call.
  EXPECT_EQ(p.Password({PasswordWindow::Input, check}), 0);
  EXPECT_EQ(p.Password({PasswordWindow::Reinput, check}), 1);  // takes the left-over answer
  fake.passwordAnswers = {std::nullopt};
  // A nullopt answer is a cancel and gives 0.
  EXPECT_EQ(p.Password({PasswordWindow::Reinput, check}), 0);

  // -1 picks the entry the request preselects, 5 is outside the two entries, and nullopt cancels.
  fake.driveAnswers = {-1, 5, std::nullopt};
  const DriveChoiceRequest drives{[] { return std::pair{QStringList{QStringLiteral("E:"), QStringLiteral("G:")}, 1}; }};
  EXPECT_EQ(p.ChooseDrive(drives), QStringLiteral("G:"));  // the preselected entry
  EXPECT_EQ(p.ChooseDrive(drives), std::nullopt);          // out of range
  EXPECT_EQ(p.ChooseDrive(drives), std::nullopt);          // cancelled

  fake.folderAnswers = {QStringLiteral("/x")};
  EXPECT_EQ(p.ChooseFolder({QStringLiteral("t"), {}}), QStringLiteral("/x"));
  // With no folder answers left, the choice is empty.
  EXPECT_TRUE(p.ChooseFolder({QStringLiteral("t"), {}}).isEmpty());
}

TEST(PromptsTest, WithoutInstalledPromptsEverythingIsCancelledButWaitBoxesRun) {
  // With no ScopedPrompts alive, CurrentPrompts returns a set that cancels questions but still
  // runs wait boxes.
  Prompts& p = CurrentPrompts();
  int searched = 0;
  EXPECT_EQ(p.Message({QStringLiteral("wait"), false, false, false, [&] { ++searched; }}), 1);
  EXPECT_EQ(searched, 1);
  EXPECT_EQ(p.Message({QStringLiteral("q"), true, true, false, {}}), 0);
  EXPECT_TRUE(p.OpenFiles({}).isEmpty());
  EXPECT_EQ(p.Password({PasswordWindow::Input, [](const QString&) { return true; }}), 0);
}

}  // namespace
}  // namespace kv
