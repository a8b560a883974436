#include "sdcard/CardPassword.h"

#include "common/Messages.h"
#include "crypto/EncryptedRecording.h"
#include "platform/Prompts.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::DrivesOverride;

class SdPasswordTest : public testing::Test {
 protected:
  QString Card(const char* name) {
    const QString path = home_.File(QString::fromLatin1(name));
    QDir().mkpath(path);
    return path;
  }
  test::TempHome home_;
  ScriptedPrompts prompts_;
  ScopedPrompts scope_{prompts_};
};

TEST_F(SdPasswordTest, RulesKeepTheWindowOpen) {
  const QString field = Card("card") + "/Setup/passwd.bin";
  const struct {
    QString password, confirm;
    int message;
  } cases[] = {
      {"", "", kMsgInputPassword},
      {"abc", "abc", kMsgInputFourToSix},
      {"abcdefg", "abcdefg", kMsgInputFourToSix},
      {"ab c", "ab c", kMsgLettersDigitsOnly},
      {"abcd", "abce", kMsgPasswordsDiffer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password.toStdString());
    prompts_.asked.clear();
    EXPECT_FALSE(SetSdPassword(c.password, c.confirm, field));
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(c.message, QString())});
    EXPECT_FALSE(QFileInfo::exists(field));
  }
}

TEST_F(SdPasswordTest, SavesTheCardPasswordFile) {
  const QString field = Card("card") + "/Setup/passwd.bin";
  EXPECT_TRUE(SetSdPassword("ab12CD", "ab12CD", field));
  EXPECT_EQ(test::TempHome::Read(field), PasswordFileBytes("ab12CD"));
  EXPECT_EQ(test::TempHome::Read(field).size(), 16);
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgPasswordSavedOnSd, QString())});

  // A card that is not there is never made on this computer.
  const QString noSd = MessageText(kMsgNoSdOrWriteProtected, QString());
  for (const QString& missing :
       {home_.File("gone/Setup/passwd.bin"), QString(), QString("card/Setup/passwd.bin")}) {
    SCOPED_TRACE(missing.toStdString());
    prompts_.asked.clear();
    EXPECT_FALSE(SetSdPassword("1234", "1234", missing));
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{noSd});
  }
  EXPECT_FALSE(QFileInfo::exists(home_.File("gone")));
}

// The path field names the file written: not its parent's Setup, not Setup inside Setup.
TEST_F(SdPasswordTest, WritesTheFileThePathFieldNames) {
  const QString card = Card("card");
  const struct {
    QString field;
    bool saved;
  } cases[] = {
      {card + "/Setup/x.bin", true},
      {card + "/Other/passwd.bin", true},  // a missing last folder is made
      {card + "/Setup", false},            // a folder is not a file to replace
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field.toStdString());
    EXPECT_EQ(SetSdPassword("ab12CD", "ab12CD", c.field), c.saved);
    if (c.saved) {
      EXPECT_EQ(test::TempHome::Read(c.field), PasswordFileBytes("ab12CD"));
    }
  }
  EXPECT_FALSE(QFileInfo::exists(card + "/Setup/passwd.bin"));
  EXPECT_FALSE(QFileInfo::exists(card + "/Setup/Setup"));
  EXPECT_FALSE(QFileInfo::exists(home_.File("Setup")));
}

// Opens the drive chooser once, then saves with the field it ends up with.
class OpeningPrompts : public ScriptedPrompts {
 public:
  QStringList fields;
  int SdPassword(const SdPasswordRequest& request) override {
    QString path = request.path;
    fields << path;
    if (const QString chosen = request.onOpen(); !chosen.isEmpty()) path = chosen;
    fields << path;
    return request.onSave("ab12CD", "ab12CD", path) ? 1 : 0;
  }
};

TEST_F(SdPasswordTest, WindowFollowsTheChosenCard) {
  const QString first = Card("cardE"), second = Card("cardF");
  const DrivesOverride drives("E=" + first + ",F=" + second);

  // Save runs the rules each time; the window stays open until one press succeeds.
  prompts_.sdPasswordAnswers.push_back({{"abc", "abc", QString()}, {"ab12CD", "ab12CD", QString()}});
  EXPECT_EQ(RunSdPasswordWindow('E', [] { return '\0'; }), 1);
  EXPECT_EQ(prompts_.asked.front().text, first + "/Setup/passwd.bin");
  EXPECT_EQ(test::TempHome::Read(first + "/Setup/passwd.bin"), PasswordFileBytes("ab12CD"));

  {
    OpeningPrompts opening;
    ScopedPrompts scope(opening);
    EXPECT_EQ(RunSdPasswordWindow('E', [] { return 'F'; }), 1);
    EXPECT_EQ(opening.fields, (QStringList{first + "/Setup/passwd.bin", second + "/Setup/passwd.bin"}));
    EXPECT_EQ(test::TempHome::Read(second + "/Setup/passwd.bin"), PasswordFileBytes("ab12CD"));

    // No card chosen, and no card to start with: the field stays empty and nothing is saved.
    opening.fields.clear();
    EXPECT_EQ(RunSdPasswordWindow('\0', [] { return '\0'; }), 0);
    EXPECT_EQ(opening.fields, (QStringList{QString(), QString()}));
  }
}

}  // namespace
}  // namespace kv
