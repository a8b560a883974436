/*
 * Tests the encrypted recording format and the card's password file. EncryptRecording enciphers a
 * plain recording's first 128 bytes under the password and puts the first 128 cipher bytes in
 * their place. The body is left as it was, and a 32-byte trailer is appended: a password block,
 * then the last header-cipher block. ReadHiddenParts splits the pieces back out, FilePassword
 * reads the stored password, DecipherHeader recovers the header, and DecryptRecording and
 * WritePlainCopy write copies whose header is plain again. The password rules, the
 * Setup/passwd.bin writer, and the refusal of links, folders and FIFOs are covered too.
 */
#include "crypto/EncryptedRecording.h"

#include "common/Messages.h"
#include "common/RecordingFormat.h"
#include "crypto/Cipher.h"
#include "platform/TextCodec.h"
#include "support/FifoTrap.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

const uint8_t* U(const QByteArray& a) {
  return reinterpret_cast<const uint8_t*>(a.constData());
}

// Copies a byte container such as std::array into a QByteArray for comparison.
QByteArray FromArray(const auto& a) {
  return QByteArray(reinterpret_cast<const char*>(a.data()), a.size());
}

// A plain recording as far as these functions care: the file-type box first, then anything.
QByteArray FakeRecording(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  // The first 12 bytes become the header of a 24-byte ftyp box with brand mp42; the rest keeps the
  // i*13+5 pattern.
  bytes.replace(0, 12,
                QByteArray("\0\0\0\x18"
                           "ftypmp42",
                           12));
  return bytes;
}

// Builds the expected header cipher with CryptBuffer and the password zero-extended to 16 bytes;
// 128 header bytes give 144, padding block included.
QByteArray HeaderCipher(const QByteArray& header, const QByteArray& password) {
  QByteArray out(header.size() + 16, '\0');
  uint32_t n = 0;
  const QByteArray key = password + QByteArray(16 - password.size(), '\0');
  CryptBuffer(0, U(header), header.size(), reinterpret_cast<uint8_t*>(out.data()), &n, U(key), 16);
  return out.left(n);
}

class EncryptedRecordingTest : public testing::Test {
 protected:
  // Writes a fresh plain.mp4 on each call, overwriting the one before.
  QString Plain(int size = 4096) { return home_.Write(QStringLiteral("plain.mp4"), FakeRecording(size)); }
  // The test fails but goes on if encryption is refused, and the path is returned either way.
  QString Encrypted(const QByteArray& password) {
    const QString path = home_.File(QStringLiteral("drf0_20100203_040506.mp4"));
    EXPECT_TRUE(EncryptRecording(Plain(), path, password));
    return path;
  }
  QStringList Entries(const QString& folder) {
    // Hidden entries are listed too, so a leftover temporary file would show up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  test::TempHome home_;  // no settings file: the built-in key is the default one
};

TEST_F(EncryptedRecordingTest, EncryptThenDecryptRoundTrip) {
  for (const QByteArray& password : {QByteArray("1234"), QByteArray("ab12CD")}) {
    SCOPED_TRACE(password.constData());
    const QByteArray plain = FakeRecording(4096);
    const QString path = Encrypted(password);
    const QByteArray encrypted = test::TempHome::Read(path);
    // The file grows by exactly the 32-byte trailer: 4096 plain bytes give 4128.
    ASSERT_EQ(encrypted.size(), plain.size() + 32);
    EXPECT_EQ(IsEncryptedRecording(path), 1);

    // Layout: header cipher split around the plain body; password block, then the last block.
    const QByteArray headerCipher = HeaderCipher(plain.left(128), password);
    ASSERT_EQ(headerCipher.size(), 144);
    EXPECT_EQ(encrypted.left(128), headerCipher.left(128));
    EXPECT_EQ(encrypted.mid(128, plain.size() - 128), plain.mid(128));
    // The 144-byte header cipher does not fit in the 128 header bytes, so its last block follows
    // the password block in the trailer.
    EXPECT_EQ(encrypted.right(32), PasswordFileBytes(password) + headerCipher.right(16));

    const std::optional<HiddenParts> parts = ReadHiddenParts(path);
    ASSERT_TRUE(parts);
    EXPECT_EQ(FilePassword(*parts), password);
    const auto header = DecipherHeader(*parts, password);
    ASSERT_TRUE(header);
    EXPECT_EQ(FromArray(*header), plain.left(128));

    // The target's folder is made first, because a missing folder is refused.
    const QString target = home_.File(QStringLiteral("DECRYPTION/out.mp4"));
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_EQ(DecryptRecording(path, target, password), DecryptResult::Ok);
    const QByteArray copy = test::TempHome::Read(target);
    EXPECT_EQ(copy.size(), encrypted.size());  // the trailer stays in the copy
    EXPECT_EQ(copy.left(128), plain.left(128));
    EXPECT_EQ(copy.mid(128), encrypted.mid(128));
    // The copy starts as a plain MP4 again even though the trailer stays in it.
    EXPECT_EQ(IsEncryptedRecording(target), 0);
  }
}

TEST_F(EncryptedRecordingTest, DecryptRefusals) {
  const QString encrypted = Encrypted("ab12CD");
  const QString notMp4 = home_.Write(QStringLiteral("short.bin"), QByteArray(100, 'z'));
  const QString plain = Plain();
  struct Case {
    const char* name;
    QString source;
    QString target;
    QByteArray password;
    DecryptResult expected;
  };
  // A missing source cannot be opened. A plain one is not encrypted. 100 bytes are too short for
  // the 160 bytes of header and trailer. An empty password never matches, and writing onto the
  // source itself is refused.
  const Case cases[] = {
      {"missing source", home_.File(QStringLiteral("none.mp4")), home_.File(QStringLiteral("t1.mp4")),
       "ab12CD", DecryptResult::CantOpen},
      {"plain source", plain, home_.File(QStringLiteral("t2.mp4")), "ab12CD", DecryptResult::NotEncrypted},
      {"too short for the trailer", notMp4, home_.File(QStringLiteral("t3.mp4")), "ab12CD",
       DecryptResult::CantOpen},
      {"wrong password", encrypted, home_.File(QStringLiteral("t4.mp4")), "ab12CE",
       DecryptResult::WrongPassword},
      {"empty password", encrypted, home_.File(QStringLiteral("t5.mp4")), "", DecryptResult::WrongPassword},
      {"target folder missing", encrypted, home_.File(QStringLiteral("no/t6.mp4")), "ab12CD",
       DecryptResult::CantWrite},
      {"target is the source", encrypted, encrypted, "ab12CD", DecryptResult::CantWrite},
  };
  // The source must be byte for byte unchanged after every refusal, including the case that names
  // it as the target.
  const QByteArray before = test::TempHome::Read(encrypted);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecryptRecording(c.source, c.target, c.password), c.expected);
    if (c.target != c.source) {
      EXPECT_FALSE(QFileInfo::exists(c.target));
    }
  }
  EXPECT_EQ(test::TempHome::Read(encrypted), before);
}

// A password block that does not decipher leaves no stored password; the header alone decides.
TEST_F(EncryptedRecordingTest, UnreadablePasswordBlock) {
  const QString path = Encrypted("ab12CD");
  QByteArray bytes = test::TempHome::Read(path);
  // A block whose plaintext ends in a zero byte fails the padding check under the built-in key.
  CipherContext c;
  // The built-in default key as 16 bytes, the same one the CryptBuffer null-key tests use.
  const QByteArray key("quorvelstaging\0\0", 16);
  QByteArray block(16, '\0');
  uint32_t n = 0;
  InitContext(kModeEcb, kPaddingNone, nullptr, c);
  SetEncryptKey(U(key), 16, c);
  EncryptInit(c);
  const QByteArray plainBlock(16, '\0');
  ASSERT_EQ(EncryptUpdate(c, U(plainBlock), 16, reinterpret_cast<uint8_t*>(block.data()), &n), CTR_SUCCESS);
  // The password block sits 32 bytes from the end, just before the last header block.
  bytes.replace(bytes.size() - 32, 16, block);
  home_.Write(QStringLiteral("garbled.mp4"), bytes);
  const QString garbled = home_.File(QStringLiteral("garbled.mp4"));

  const std::optional<HiddenParts> parts = ReadHiddenParts(garbled);
  ASSERT_TRUE(parts);
  EXPECT_TRUE(FilePassword(*parts).isEmpty());
  // With no stored password, only whether the header deciphers decides: a wrong password fails and
  // the right one succeeds.
  EXPECT_EQ(DecryptRecording(garbled, home_.File(QStringLiteral("a.mp4")), "zzzz"),
            DecryptResult::WrongPassword);
  EXPECT_EQ(DecryptRecording(garbled, home_.File(QStringLiteral("b.mp4")), "ab12CD"), DecryptResult::Ok);
}

TEST_F(EncryptedRecordingTest, HiddenPartsNeedTheWholeTrailer) {
  // Anything under 160 bytes (128 header bytes plus the 32-byte trailer) is refused.
  for (int size : {0, 100, 159}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ReadHiddenParts(home_.Write(QStringLiteral("f.bin"), QByteArray(size, 'x'))));
  }
  EXPECT_FALSE(ReadHiddenParts(home_.File(QStringLiteral("missing.bin"))));
  // Each byte holds its own index, so the three parts can be told apart: 0 to 127, 128 to 143 and
  // 144 to 159.
  QByteArray exact(160, '\0');
  for (int i = 0; i < 160; ++i) exact[i] = static_cast<char>(i);
  const std::optional<HiddenParts> parts = ReadHiddenParts(home_.Write(QStringLiteral("f.bin"), exact));
  ASSERT_TRUE(parts);
  EXPECT_EQ(FromArray(parts->headerCipher), exact.left(128));
  EXPECT_EQ(FromArray(parts->passwordBlock), exact.mid(128, 16));
  EXPECT_EQ(FromArray(parts->lastHeaderBlock), exact.mid(144, 16));
}

TEST_F(EncryptedRecordingTest, EncryptRefusals) {
  const QString plain = Plain();
  // 127 bytes is one short of the header.
  const QString shortPlain = home_.Write(QStringLiteral("short.mp4"), FakeRecording(127));
  struct Case {
    const char* name;
    QString source;
    QByteArray password;
  };
  // A password must be 1 to 15 bytes with no zero byte, so that it fits one padded block; 16 bytes
  // would need two blocks.
  const Case cases[] = {
      {"shorter than the header", shortPlain, "1234"},
      {"missing", home_.File(QStringLiteral("none.mp4")), "1234"},
      {"empty password", plain, ""},
      {"password of one whole block", plain, QByteArray(16, 'a')},
      {"password with a zero byte", plain, QByteArray("ab\0cd", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = home_.File(QStringLiteral("enc.mp4"));
    EXPECT_FALSE(EncryptRecording(c.source, target, c.password));
    // A refused encryption leaves no target file behind.
    EXPECT_FALSE(QFileInfo::exists(target));
  }
  EXPECT_TRUE(EncryptRecording(plain, home_.File(QStringLiteral("enc.mp4")), QByteArray(15, 'a')));
}

TEST_F(EncryptedRecordingTest, PlainCopyIsAllOrNothing) {
  // The header written over the first 128 bytes is all zeros, which is easy to spot in the copy.
  const std::array<uint8_t, 128> header{};
  const QString target = home_.Write(QStringLiteral("out/copy.mp4"), "old contents");
  EXPECT_FALSE(WritePlainCopy(home_.File(QStringLiteral("none.mp4")), header, target));
  // Neither failure (a missing source, or a 4-byte one) may touch the old target or leave a
  // temporary file beside it.
  EXPECT_FALSE(WritePlainCopy(home_.Write(QStringLiteral("tiny.mp4"), "tiny"), header, target));
  EXPECT_EQ(test::TempHome::Read(target), "old contents");
  EXPECT_EQ(Entries(home_.File(QStringLiteral("out"))), QStringList{QStringLiteral("copy.mp4")});

  // More than one copy block, so the body is copied in several reads.
  const QByteArray big = FakeRecording(3 * 1024 * 1024 + 77);
  const QString source = home_.Write(QStringLiteral("big.mp4"), big);
  ASSERT_TRUE(WritePlainCopy(source, header, target));
  // The copy is the given header followed by the source from byte 128 on.
  EXPECT_EQ(test::TempHome::Read(target), QByteArray(128, '\0') + big.mid(128));
}

TEST_F(EncryptedRecordingTest, PasswordFileBytes) {
  // The password file is a single 16-byte block that deciphers back to the password under the
  // built-in key, which the null key selects.
  const QByteArray bytes = PasswordFileBytes("ab12CD");
  ASSERT_EQ(bytes.size(), 16);
  uint8_t plain[32] = {};
  uint32_t n = 0;
  ASSERT_EQ(CryptBuffer(1, U(bytes), 16, plain, &n, nullptr, 0), 1);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(plain), n), "ab12CD");
  EXPECT_TRUE(PasswordFileBytes(QByteArray(16, 'a')).isEmpty());  // needs two blocks

  // The block is refused exactly when it holds a zero byte. Some 4-digit passwords do.
  int refused = 0;
  for (int i = 0; i < 400; ++i) {
    // Passwords 1000 to 1399, each enciphered under the built-in key; at least one must hold a
    // zero byte, so the refusal path is really exercised.
    const QByteArray password = QByteArray::number(1000 + i);
    uint8_t block[32] = {};
    ASSERT_EQ(CryptBuffer(0, U(password), 4, block, &n, nullptr, 0), 1);
    const bool hasZero = QByteArray(reinterpret_cast<const char*>(block), 16).contains('\0');
    EXPECT_EQ(PasswordFileBytes(password).isEmpty(), hasZero) << password.constData();
    refused += hasZero;
  }
  EXPECT_GT(refused, 0);
}

TEST(PasswordRulesTest, NewPasswordChecks) {
  struct Case {
    QString password;
    QString confirm;
    PasswordCheck expected;
    int message;
  };
  // The checks run in this order: empty, then length (4 to 6), then letters and digits only, then
  // a case-sensitive confirmation. Non-ASCII letters such as Ł and ı are refused.
  const Case cases[] = {
      {"", "", PasswordCheck::Empty, kMsgInputPassword},
      {"abc", "abc", PasswordCheck::TooShort, kMsgInputFourToSix},
      {"abcdefg", "abcdefg", PasswordCheck::TooShort, kMsgInputFourToSix},
      {"ab c", "ab c", PasswordCheck::NotLettersOrDigits, kMsgLettersDigitsOnly},
      {"ab-1", "ab-1", PasswordCheck::NotLettersOrDigits, kMsgLettersDigitsOnly},
      {QString::fromUtf8("\u0141abc"), QString::fromUtf8("\u0141abc"), PasswordCheck::NotLettersOrDigits,
       kMsgLettersDigitsOnly},
      {QString(QChar(0x0131)) + "abc", QString(QChar(0x0131)) + "abc", PasswordCheck::NotLettersOrDigits,
       kMsgLettersDigitsOnly},                                      // low byte 0x31 is '1'
      {"abc", "abd", PasswordCheck::TooShort, kMsgInputFourToSix},  // rules come before the confirmation
      {"abcd", "abce", PasswordCheck::Mismatch, kMsgPasswordsDiffer},
      {"abcd", "", PasswordCheck::Mismatch, kMsgPasswordsDiffer},
      {"abcd", "ABCD", PasswordCheck::Mismatch, kMsgPasswordsDiffer},
      {"Ab09zZ", "Ab09zZ", PasswordCheck::Ok, -1},
      {"1234", "1234", PasswordCheck::Ok, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password.toStdString() + " / " + c.confirm.toStdString());
    const PasswordCheck check = CheckNewPassword(c.password, c.confirm);
    EXPECT_EQ(check, c.expected);
    // A passing check maps to -1, meaning no message.
    EXPECT_EQ(PasswordCheckMessage(check), c.message);
  }
}

TEST_F(EncryptedRecordingTest, WritePasswordFileToCard) {
  const QString card = home_.File(QStringLiteral("card"));
  home_.Write(QStringLiteral("card/Setup/test.bin"), "camera file");
  // -1 means success; any other value is the number of the message to show.
  ASSERT_EQ(WritePasswordFile(card, QStringLiteral("ab12CD")), -1);
  const QString passwd = card + QStringLiteral("/Setup/passwd.bin");
  // The file holds the password converted with ToAnsi and made into a password block.
  EXPECT_EQ(test::TempHome::Read(passwd), PasswordFileBytes(ToAnsi(u"ab12CD")));
  EXPECT_EQ(test::TempHome::Read(card + QStringLiteral("/Setup/test.bin")), "camera file");
  // Only passwd.bin is added next to the card's other files, and no temporary file stays.
  EXPECT_EQ(Entries(card + QStringLiteral("/Setup")), (QStringList{"passwd.bin", "test.bin"}));

  // A read-only file from an earlier save is replaced.
  QFile::setPermissions(passwd, QFileDevice::ReadOwner);
  ASSERT_EQ(WritePasswordFile(card, QStringLiteral("9876")), -1);
  EXPECT_EQ(test::TempHome::Read(passwd), PasswordFileBytes("9876"));

  // A card without its Setup folder gets one.
  const QString fresh = home_.File(QStringLiteral("fresh"));
  QDir().mkpath(fresh);
  EXPECT_EQ(WritePasswordFile(fresh, QStringLiteral("1234")), -1);
  EXPECT_EQ(test::TempHome::Read(fresh + QStringLiteral("/Setup/passwd.bin")).size(), 16);
}

// A stick can hold links: neither a "Setup" nor a passwd.bin that is one may lead a write or a
// mode change off the card.
TEST_F(EncryptedRecordingTest, WritePasswordFileNeverFollowsALink) {
  const QString document = home_.Write(QStringLiteral("home/document.txt"), "the user's text");
  // The document is made read-only so that any mode change on it would show in the final check.
  QFile::setPermissions(document, QFileDevice::ReadOwner);
  const QFileDevice::Permissions mode = QFileInfo(document).permissions();

  const QString linkedFile = home_.File(QStringLiteral("card1"));
  QDir().mkpath(linkedFile + QStringLiteral("/Setup"));
  ASSERT_TRUE(QFile::link(document, linkedFile + QStringLiteral("/Setup/passwd.bin")));
  // A passwd.bin that is a link fails as kMsgFailSetPassword; a Setup folder that is a link fails
  // earlier, as kMsgNoSdOrWriteProtected.
  EXPECT_EQ(WritePasswordFile(linkedFile, QStringLiteral("1234")), kMsgFailSetPassword);

  const QString linkedFolder = home_.File(QStringLiteral("card2"));
  QDir().mkpath(linkedFolder);
  ASSERT_TRUE(QFile::link(home_.File(QStringLiteral("home")), linkedFolder + QStringLiteral("/Setup")));
  EXPECT_EQ(WritePasswordFile(linkedFolder, QStringLiteral("1234")), kMsgNoSdOrWriteProtected);

  // Whatever the links point at keeps its contents, its mode and its folder listing.
  EXPECT_EQ(test::TempHome::Read(document), QByteArray("the user's text"));
  EXPECT_EQ(QFileInfo(document).permissions(), mode);
  EXPECT_EQ(Entries(home_.File(QStringLiteral("home"))), QStringList{"document.txt"});
  EXPECT_TRUE(QFileInfo(linkedFile + QStringLiteral("/Setup/passwd.bin")).isSymLink());
  EXPECT_EQ(Entries(linkedFile + QStringLiteral("/Setup")), QStringList{"passwd.bin"});  // no leftovers

  // A FIFO or folder in the file's place is not replaced either.
  const QString card = home_.File(QStringLiteral("card3"));
  QDir().mkpath(card + QStringLiteral("/Setup/passwd.bin"));
  EXPECT_EQ(WritePasswordFile(card, QStringLiteral("1234")), kMsgFailSetPassword);
  EXPECT_TRUE(QFileInfo(card + QStringLiteral("/Setup/passwd.bin")).isDir());
}

TEST_F(EncryptedRecordingTest, WritePasswordFileFailures) {
  const QString file = home_.Write(QStringLiteral("regular"), "x");
  const QString unmounted = home_.File(QStringLiteral("media/CARD"));
  // A path through a regular file, a regular file itself, a missing mount point and an empty path
  // all count as no writable card, and none of them gets created.
  EXPECT_EQ(WritePasswordFile(file + QStringLiteral("/card"), QStringLiteral("1234")),
            kMsgNoSdOrWriteProtected);
  EXPECT_EQ(WritePasswordFile(file, QStringLiteral("1234")), kMsgNoSdOrWriteProtected);
  EXPECT_EQ(WritePasswordFile(unmounted, QStringLiteral("1234")), kMsgNoSdOrWriteProtected);
  EXPECT_FALSE(QFileInfo::exists(unmounted));  // never made on this computer
  EXPECT_EQ(WritePasswordFile(QString(), QStringLiteral("1234")), kMsgNoSdOrWriteProtected);

  const QString card = home_.File(QStringLiteral("card"));
  QDir().mkpath(card);
  // Sixteen characters cannot fit one block, so the write fails even though the card is there, and
  // no file is left.
  EXPECT_EQ(WritePasswordFile(card, QString(16, u'a')), kMsgFailSetPassword);
  EXPECT_FALSE(QFileInfo::exists(card + QStringLiteral("/Setup/passwd.bin")));
}

// A FIFO named like a recording (a crafted card) would hold the caller in open() for ever.
TEST_F(EncryptedRecordingTest, AFifoInARecordingsPlaceIsNeverOpened) {
  // All three calls must refuse the FIFO without opening it, as trap.Opened() reports, and must
  // write no target.
  test::FifoTrap trap(home_.File(QStringLiteral("drf0_20100203_040506.mp4")));
  ASSERT_TRUE(trap.Made());
  const QString target = home_.File(QStringLiteral("out.mp4"));
  EXPECT_EQ(DecryptRecording(trap.Path(), target, "1234"), DecryptResult::CantOpen);
  EXPECT_FALSE(ReadHiddenParts(trap.Path()));
  EXPECT_FALSE(EncryptRecording(trap.Path(), target, "1234"));
  EXPECT_FALSE(trap.Opened());
  EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
}  // namespace kv
