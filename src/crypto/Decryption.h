#pragma once
#include <QByteArray>
#include <QString>

namespace kv {

// The file-password windows of an encrypted recording: the input window, then the re-input
// window, each comparing what was typed (in the ANSI code page) with `password`, the one the file
// holds. True when one of them matched; false when the user gave up.
bool AskFilePassword(const QByteArray& password);

// The DECRYPTION command after the window's own checks: `selectedPath` is the selected row's
// FILE NAME. Asks for its password (always, whatever playback accepted) and writes the plain copy
// of it and of its rear recording into the decryption folder.
void DecryptAndSave(const QString& selectedPath);

// The DECRYPTION command's checks that need the window's state, in order; true when
// DecryptAndSave should run (otherwise the reason was shown, except while busy).
bool DecryptionAllowed(bool busy, bool playing, int rowCount, int selectedRow);

}  // namespace kv
