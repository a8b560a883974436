/*
 * Tests the decryption flow the user drives. DecryptAndSave takes a recording path and asks for a
 * password through scripted prompts. It writes deciphered copies of the front recording, and of
 * the matching rear one when that exists, into the default decryption folder, and reports each
 * outcome as a message. The CardRecordingsTest fixture builds plain and encrypted recordings in a
 * temporary home and records the windows opened and the messages shown. DecryptionAllowedTest
 * checks the order in which the preconditions for starting are tested.
 */
#include "crypto/Decryption.h"

#include "common/Messages.h"
#include "crypto/EncryptedRecording.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "recording/RecordingFixture.h"
#include "support/CardRecordings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace kv {
namespace {

class DecryptionTest : public test::CardRecordingsTest {};

TEST_F(DecryptionTest, DecryptAndSaveRefusals) {
  const QString plain = Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5));
  const QString missing = Front(QStringLiteral("nowhere"));
  const QString tiny = Plain(QStringLiteral("tiny/drf0_20100203_040506.mp4"), QByteArray(100, '\x5a'));
  // Long enough, but its password block deciphers to nothing: no typed password could match.
  const QString noPassword = Plain(QStringLiteral("nopw/drf0_20100203_040506.mp4"), QByteArray(400, '\x5a'));
  ASSERT_TRUE(FilePassword(*ReadHiddenParts(noPassword)).isEmpty());
  // Each refusal must show exactly one message and open no password window.
  const struct {
    const char* name;
    QString path;
    QString message;
  } cases[] = {
      {"plain recording", plain, MessageText(kMsgNotEncrypted, QString())},
      // A file that cannot be opened is not an encrypted one, and the check for that comes first.
      {"missing file", missing, MessageText(kMsgNotEncrypted, QString())},
      {"too short to hold a password", tiny, Cant(tiny)},
      {"no password in the file", noPassword, MessageText(kMsgIllegalFile, noPassword)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Prompt records are cleared before each case, so messages from an earlier case do not count.
    ClearAsked();
    DecryptAndSave(c.path);
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{c.message});
    EXPECT_TRUE(Windows().isEmpty());
  }
  // None of the refusals may leave a file in the decryption folder.
  EXPECT_TRUE(QDir(DefaultDecryptionFolder()).isEmpty());
}

TEST_F(DecryptionTest, DecryptAndSaveNamesADamagedHeaderOnlyAfterThePassword) {
  const QString path = Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5), "ab12CD");
  QByteArray bytes = test::TempHome::Read(path);
  bytes[5] = static_cast<char>(bytes[5] ^ 0x40);  // the header no longer deciphers to an MP4 one
  home_.Write(QStringLiteral("card/drf0_20100203_040506.mp4"), bytes);
  // The right password is given, so the damaged header is reported only after the input window, as
  // kMsgIllegalFile naming the source.
  Answer({QStringLiteral("ab12CD")});
  DecryptAndSave(path);
  EXPECT_EQ(Windows(), QStringList{"input"});
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgIllegalFile, path)});
  EXPECT_TRUE(QDir(DefaultDecryptionFolder()).isEmpty());
}

TEST_F(DecryptionTest, DecryptedCopiesAreTheUsersOnlyAndNeverFillTheDisk) {
  const QByteArray front = Recording(5, 4000);
  const QString path = Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), front, "ab12CD");
  // The folder is removed first, so the later permission check sees it as it is created by the
  // save.
  QDir(DefaultDecryptionFolder()).removeRecursively();
  {
    // Less room than the copy needs: nothing is begun, the user is told.
    qputenv("KESTRIVANE_FREE_BYTES", "1000");
    Answer({QStringLiteral("ab12CD")});
    DecryptAndSave(path);
    // The variable is unset straight after the call, so it affects only this one save.
    qunsetenv("KESTRIVANE_FREE_BYTES");
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgLowDiskSpace, Decrypted(kFrontName))});
    EXPECT_TRUE(QDir(DefaultDecryptionFolder()).isEmpty());
  }
  ClearAsked();
  Answer({QStringLiteral("ab12CD")});
  DecryptAndSave(path);
  EXPECT_EQ(test::TempHome::Read(Decrypted(kFrontName)), Deciphered(front, path));
  // Neither the copy nor its folder may be readable by group or others.
  EXPECT_EQ(
      QFileInfo(Decrypted(kFrontName)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
      QFileDevice::Permissions());
  EXPECT_EQ(
      QFileInfo(DefaultDecryptionFolder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
      QFileDevice::Permissions());
}

TEST_F(DecryptionTest, DecryptAndSavePair) {
  // "drf0" in a folder name stays: only the file name names the channel.
  const QByteArray front = Recording(5), rear = Recording(3);
  const QString frontPath = Encrypted(QStringLiteral("drf0_trip/drf0_20100203_040506.mp4"), front, "ab12CD");
  const QString rearPath = Encrypted(QStringLiteral("drf0_trip/drf1_20100203_040506.mp4"), rear, "ab12CD");
  Answer({QStringLiteral("ab12CD")});
  DecryptAndSave(frontPath);
  // One input window is enough: the rear shares the front's password and is not asked for
  // separately.
  EXPECT_EQ(Windows(), QStringList{"input"});
  EXPECT_EQ(test::TempHome::Read(Decrypted(kFrontName)), Deciphered(front, frontPath));
  EXPECT_EQ(test::TempHome::Read(Decrypted(kRearName)), Deciphered(rear, rearPath));
  // A single message names both copies, one per line.
  EXPECT_EQ(prompts_.MessageTexts(),
            QStringList{MessageText(kMsgDecrypted, Decrypted(kFrontName) + "\n" + Decrypted(kRearName))});
}

TEST_F(DecryptionTest, DecryptAndSaveRearWithAnotherPassword) {
  const QByteArray rear = Recording(3);
  const QString frontPath = Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5), "1111");
  const QString rearPath = Encrypted(QStringLiteral("card/drf1_20100203_040506.mp4"), rear, "2222");
  // One scripted answer per input window, in order; a rear with its own password needs a second
  // window.
  Answer({QStringLiteral("1111"), QStringLiteral("2222")});
  DecryptAndSave(frontPath);
  EXPECT_EQ(Windows(), (QStringList{"input", "input"}));
  EXPECT_EQ(test::TempHome::Read(Decrypted(kRearName)), Deciphered(rear, rearPath));

  // Declined: only the front is written and named.
  QDir(DefaultDecryptionFolder()).removeRecursively();
  ClearAsked();
  // std::nullopt answers the second window by declining it.
  Answer({QStringLiteral("1111"), std::nullopt});
  DecryptAndSave(frontPath);
  EXPECT_FALSE(QFileInfo::exists(Decrypted(kRearName)));
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgDecrypted, Decrypted(kFrontName))});
}

TEST_F(DecryptionTest, DecryptAndSaveOutputThatCannotBeWritten) {
  const QByteArray rear = Recording(3);
  const QString frontPath =
      Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5), "ab12CD");
  const QString rearPath = Encrypted(QStringLiteral("card/drf1_20100203_040506.mp4"), rear, "ab12CD");
  QDir().mkpath(Decrypted(kFrontName));  // a folder sits where the front's copy goes
  Answer({QStringLiteral("ab12CD")});
  DecryptAndSave(frontPath);
  // The front's failure is reported first; the rear is still written and reported after it.
  EXPECT_EQ(prompts_.MessageTexts(),
            (QStringList{Cant(Decrypted(kFrontName)), MessageText(kMsgDecrypted, Decrypted(kRearName))}));
  EXPECT_EQ(test::TempHome::Read(Decrypted(kRearName)), Deciphered(rear, rearPath));
}

// Each row fails at a different check, which shows the order: busy first with no message, then
// playing, then an empty list, then no selection.
TEST(DecryptionAllowedTest, ChecksInOrder) {
  ScriptedPrompts prompts;
  ScopedPrompts scope(prompts);
  const struct {
    bool busy, playing;
    int rows, selected;
    bool allowed;
    int message;  // -1: none
  } cases[] = {
      {true, true, 0, -1, false, -1},
      {false, true, 3, 1, false, kMsgStopPlayingFirst},
      {false, false, 0, -1, false, kMsgNoFileForDecryption},
      {false, false, 3, -1, false, kMsgSelectPlayListItem},
      {false, false, 3, 2, true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.busy << c.playing << " rows " << c.rows << " selected "
                                    << c.selected);
    prompts.asked.clear();
    EXPECT_EQ(DecryptionAllowed(c.busy, c.playing, c.rows, c.selected), c.allowed);
    EXPECT_EQ(prompts.MessageTexts(),
              c.message < 0 ? QStringList() : QStringList{MessageText(c.message, QString())});
  }
}

}  // namespace
}  // namespace kv
