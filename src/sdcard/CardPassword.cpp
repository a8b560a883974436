/*
 * Drives the card password window. It fills the path field from a drive letter, lets Open point
 * the field at another card through the caller's chooser, and routes Save to SetSdPassword, which
 * checks the typed texts, writes the file the field names and shows the outcome.
 */
#include "sdcard/CardPassword.h"

#include "common/Messages.h"
#include "crypto/EncryptedRecording.h"
#include "platform/DriveTable.h"
#include "platform/Prompts.h"

#include <QDir>

namespace kv {
namespace {

QString CardPasswordField(const QString& root) {
  // An empty root gives an empty field rather than a relative "Setup/passwd.bin".
  return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Setup/passwd.bin"));
}

}  // namespace

int RunSdPasswordWindow(char sdDrive, const std::function<char()>& chooseDrive) {
  SdPasswordRequest request;
  request.path = sdDrive ? CardPasswordField(DriveRoot(sdDrive)) : QString();
  // Holds chooseDrive by reference, so it can only be used while this call runs; an empty chooser
  // or a chosen 0 clears the field.
  request.onOpen = [&chooseDrive]() -> QString {
    const char letter = chooseDrive ? chooseDrive() : 0;
    return letter ? CardPasswordField(DriveRoot(letter)) : QString();
  };
  request.onSave = [](const QString& password, const QString& confirm, const QString& path) {
    return SetSdPassword(password, confirm, path);
  };
  return CurrentPrompts().SdPassword(request) == 1 ? 1 : 0;
}

bool SetSdPassword(const QString& password, const QString& confirm, const QString& pathField) {
  const PasswordCheck check = CheckNewPassword(password, confirm);
  if (check != PasswordCheck::Ok) {
    ShowMessage(PasswordCheckMessage(check));
    return false;
  }
  // The file the field names: the usual <card>/Setup/passwd.bin or any other the user typed.
  const int failure = WritePasswordFileAt(pathField, password);
  // A non-negative result is the message number to show; a negative one means the file was
  // written.
  if (failure >= 0) {
    ShowMessage(failure);
    return false;
  }
  ShowMessage(kMsgPasswordSavedOnSd);
  return true;
}

}  // namespace kv
