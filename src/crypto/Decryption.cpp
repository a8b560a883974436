#include "crypto/Decryption.h"

#include "common/FileNames.h"
#include "common/Messages.h"
#include "common/RecordingFormat.h"
#include "crypto/EncryptedRecording.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "settings/ViewerSettings.h"

#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace kv {
namespace {

using PlainHeader = std::array<uint8_t, 128>;

// The deciphered header, only when it is an MP4 header: a damaged file must not turn into a
// plain copy full of garbage.
std::optional<PlainHeader> OpenHeader(const HiddenParts& parts, const QByteArray& password) {
  if (password.isEmpty()) return std::nullopt;
  std::optional<PlainHeader> header = DecipherHeader(parts, password);
  if (header &&
      QByteArrayView(reinterpret_cast<const char*>(header->data()) + 4, 4) != QByteArrayView("ftyp"))
    return std::nullopt;
  return header;
}

// "<folder>/<last 24 characters of the file name>": a camera name is exactly 24 characters;
// a shorter name never pulls its folders in.
QString DecryptedPath(const QString& folder, const QString& source) {
  return QDir(folder).filePath(QFileInfo(source).fileName().right(24));
}

// The plain copy of one encrypted recording with `password`; a failure is shown.
bool SavePlainCopy(const QString& source, const QString& target, const QByteArray& password) {
  const std::optional<HiddenParts> parts = ReadHiddenParts(source);
  const std::optional<PlainHeader> header = parts ? OpenHeader(*parts, password) : std::nullopt;
  if (!header) {
    ShowMessage(kMsgIllegalFile, source);
    return false;
  }
  // A copy that cannot fit is not begun: filling the disk would harm more than this copy.
  const std::optional<qint64> free = FreeSpace(QFileInfo(target).path());
  if (free && *free < QFileInfo(source).size()) {
    ShowMessage(kMsgLowDiskSpace, target);
    return false;
  }
  if (!WritePlainCopy(source, *header, target)) {
    ShowMessage(kMsgCantOpenFile, target);
    return false;
  }
  return true;
}

}  // namespace

bool AskFilePassword(const QByteArray& password) {
  PasswordRequest request;
  request.check = [password](const QString& typed) { return ToAnsi(typed) == password; };
  request.window = PasswordWindow::Input;
  if (CurrentPrompts().Password(request) == 1) return true;
  request.window = PasswordWindow::Reinput;
  return CurrentPrompts().Password(request) == 1;
}

void DecryptAndSave(const QString& selectedPath) {
  // The command's own order: a file that is not encrypted (a missing one reads as such) first,
  // then one that cannot be read.
  if (IsEncryptedRecording(selectedPath) == 0) {
    ShowMessage(kMsgNotEncrypted);
    return;
  }
  const std::optional<HiddenParts> parts = ReadHiddenParts(selectedPath);
  if (!parts) {
    ShowMessage(kMsgCantOpenFile, selectedPath);
    return;
  }
  const QByteArray password = FilePassword(*parts);
  // A password block that does not decipher holds no password: no typed one could ever match,
  // so the file is named illegal rather than asked for.
  if (password.isEmpty()) {
    ShowMessage(kMsgIllegalFile, selectedPath);
    return;
  }

  const QString folder = ReadViewerSetting(QString::fromLatin1(setting::kDecryptionFolder));
  // This command always asks, whatever was accepted for playback.
  if (!AskFilePassword(password)) return;
  // Plain copies of the user's footage: a folder made for them is the user's only.
  MakeFolders(folder, 0700);

  QStringList written;
  const QString output = DecryptedPath(folder, selectedPath);
  if (SavePlainCopy(selectedPath, output, password)) written << output;

  // The rear recording, when the selected one is a front recording.
  if (const QString second = RearRecordingPath(selectedPath); !second.isEmpty()) {
    if (IsEncryptedRecording(second) == 1) {
      const std::optional<HiddenParts> rearParts = ReadHiddenParts(second);
      const QByteArray rearPassword = rearParts ? FilePassword(*rearParts) : QByteArray();
      // Another password than the one just confirmed is asked for, never used unseen.
      const bool allowed =
          rearPassword.isEmpty() || rearPassword == password || AskFilePassword(rearPassword);
      if (allowed) {
        const QString secondOutput = DecryptedPath(folder, second);
        if (SavePlainCopy(second, secondOutput, rearPassword)) written << secondOutput;
      }
    }
  }
  if (!written.isEmpty()) ShowMessage(kMsgDecrypted, written.join(QLatin1Char('\n')));
}

bool DecryptionAllowed(bool busy, bool playing, int rowCount, int selectedRow) {
  if (busy) return false;
  if (playing) {
    ShowMessage(kMsgStopPlayingFirst);
    return false;
  }
  if (selectedRow < 0 || selectedRow >= rowCount) {
    ShowMessage(rowCount <= 0 ? kMsgNoFileForDecryption : kMsgSelectPlayListItem);
    return false;
  }
  return true;
}

}  // namespace kv
