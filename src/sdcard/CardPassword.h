#pragma once
#include <QString>

#include <functional>

namespace kv {

// The card password window. Its path field starts as "<root of sdDrive>/Setup/passwd.bin" (empty
// when sdDrive is 0 or has no root); Open runs `chooseDrive` (the drive chooser; the chosen
// letter or 0) and points the field at that card; Save runs SetSdPassword. 1 when the password
// was saved.
int RunSdPasswordWindow(char sdDrive, const std::function<char()>& chooseDrive);

// Checks the typed texts and writes the card's password file; true when the window may close
// (after the success message).
bool SetSdPassword(const QString& password, const QString& confirm, const QString& pathField);

}  // namespace kv
