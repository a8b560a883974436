#pragma once
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kv {

// An encrypted recording is the plain MP4 with its first 128 bytes enciphered (CBC, zero vector,
// padding, the file password zero-extended to 16 bytes as key) and 32 bytes appended:
//   0 .. 127            cipher blocks 1-8 of the header
//   128 .. size-33      the plain bytes from 128 on
//   size-32 .. size-17  the password enciphered with the built-in key (the bytes of passwd.bin)
//   size-16 .. size-1   cipher block 9 of the header (its padding block)
inline constexpr int kPlainHeaderSize = 128;
inline constexpr int kRecordingTrailerSize = 32;

struct HiddenParts {
  std::array<uint8_t, 128> headerCipher;
  std::array<uint8_t, 16> passwordBlock;
  std::array<uint8_t, 16> lastHeaderBlock;
};

// Nothing when the file cannot be opened or is shorter than 160 bytes.
std::optional<HiddenParts> ReadHiddenParts(const QString& path);

// The password stored in the file, up to its first zero byte; empty when its block does not
// decipher with the built-in key.
QByteArray FilePassword(const HiddenParts& parts);

// The 128 plain header bytes; nothing when `password` does not decipher them.
std::optional<std::array<uint8_t, 128>> DecipherHeader(const HiddenParts& parts, const QByteArray& password);

// The 16 bytes of Setup/passwd.bin for an 8-bit password; empty when the password cannot be
// stored (it does not encipher to one block, or the block holds a zero byte, which the camera
// would read as the end of the text).
QByteArray PasswordFileBytes(const QByteArray& password);

// The rules for a new card password, checked in this order. The password field holds at most 6
// characters; a longer text (from the command line) gets the 4-to-6 message as well.
enum class PasswordCheck { Ok, Empty, TooShort, NotLettersOrDigits, Mismatch };
PasswordCheck CheckNewPassword(const QString& password, const QString& confirm);
// The message number for a failed rule; -1 for Ok.
int PasswordCheckMessage(PasswordCheck check);

// Writes <cardRoot>/Setup/passwd.bin for `password` (hidden on FAT cards). -1 on success, else
// the message to show: kMsgFailSetPassword or kMsgNoSdOrWriteProtected. `cardRoot` must be an
// existing folder: only "Setup" is created, so an unmounted card never turns into a local folder.
int WritePasswordFile(const QString& cardRoot, const QString& password);

// Writes the password file at `target`, an absolute path (the password window's path field).
// Its folder is made when missing (never its parent) and probed by writing the new file there;
// a folder or file that is a link, or a target that is not a plain file, is refused: nothing is
// written or changed through a link. The file is replaced by a rename only when complete.
int WritePasswordFileAt(const QString& target, const QString& password);

// Writes `plainHeader` and then `source` from offset 128 to its end (trailer included) to
// `target`, replacing it only when the whole copy succeeded. False on any failure, and when
// `target` is `source` itself.
bool WritePlainCopy(const QString& source, const std::array<uint8_t, 128>& plainHeader,
                    const QString& target);

enum class DecryptResult { Ok, CantOpen, NotEncrypted, WrongPassword, CantWrite };

// The plain copy of an encrypted recording. CantOpen also covers a file too short to hold the
// hidden parts. WrongPassword when `password` is not the one the file stores, does not decipher
// the header, or deciphers it into something that is not an MP4 header; the target is then not
// touched.
DecryptResult DecryptRecording(const QString& source, const QString& target, const QByteArray& password);

// The encrypted form of a plain recording (its size plus 32 bytes), as the camera writes it.
// False for a file shorter than 128 bytes, a password that is empty, longer than 15 bytes (it
// must encipher into one block) or holds a zero byte, or on any I/O failure.
bool EncryptRecording(const QString& plainPath, const QString& target, const QByteArray& password);

}  // namespace kv
