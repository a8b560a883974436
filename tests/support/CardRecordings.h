#pragma once

// A card of small camera recordings, plain and encrypted, in a temporary data root, with the
// password windows answered from a script: the ground of the decryption and working-copy tests.

#include "common/Messages.h"
#include "crypto/EncryptedRecording.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "recording/RecordingFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace kv::test {

class CardRecordingsTest : public testing::Test {
 protected:
  static constexpr const char* kFrontName = "drf0_20100203_040506.mp4";
  static constexpr const char* kRearName = "drf1_20100203_040506.mp4";

  // A small camera recording with `samples` drive-data samples; `mediaBytes` sizes its video.
  static QByteArray Recording(int samples, int mediaBytes = 300) {
    RecordingFixture fixture;
    fixture.Fill(samples);
    fixture.durationMs = 3000;
    fixture.media = QByteArray(mediaBytes, static_cast<char>(0x20 + samples));
    return fixture.Build();
  }
  static QString Cant(const QString& path) { return MessageText(kMsgCantOpenFile, path); }

  // A plain recording at `relative`.
  QString Plain(const QString& relative, const QByteArray& bytes) { return home_.Write(relative, bytes); }
  // The camera's encrypted form of `bytes` at `relative`.
  QString Encrypted(const QString& relative, const QByteArray& bytes, const QByteArray& password) {
    const QString plain = home_.Write(QStringLiteral("plain/") + relative, bytes);
    const QString path = home_.File(relative);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(EncryptRecording(plain, path, password));
    return path;
  }
  // What a plain copy of an encrypted recording holds: the plain bytes, then the trailer.
  static QByteArray Deciphered(const QByteArray& plain, const QString& encrypted) {
    return plain + TempHome::Read(encrypted).right(kRecordingTrailerSize);
  }
  QStringList Windows() const {
    QStringList names;
    for (const auto& a : prompts_.asked)
      if (a.kind == ScriptedPrompts::Asked::Password) names << a.text;
    return names;
  }
  void Answer(std::initializer_list<std::optional<QString>> typed) {
    prompts_.passwordAnswers.assign(typed.begin(), typed.end());
  }
  void ClearAsked() { prompts_.asked.clear(); }
  QString Front(const QString& folder = QStringLiteral("card")) const {
    return home_.File(folder + QLatin1Char('/') + QLatin1String(kFrontName));
  }
  QString Rear(const QString& folder = QStringLiteral("card")) const {
    return home_.File(folder + QLatin1Char('/') + QLatin1String(kRearName));
  }
  QString Decrypted(const char* name) const { return DefaultDecryptionFolder() + QLatin1Char('/') + name; }

  TempHome home_;
  ScriptedPrompts prompts_;
  ScopedPrompts scope_{prompts_};
};

}  // namespace kv::test
