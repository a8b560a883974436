#include "crypto/EncryptedRecording.h"

#include "common/Messages.h"
#include "common/RecordingFormat.h"
#include "crypto/Cipher.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

#ifdef __linux__
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace kv {
namespace {

constexpr qint64 kHiddenMinimum = kPlainHeaderSize + kRecordingTrailerSize;
constexpr qint64 kCopyBlock = 1024 * 1024;
constexpr int kKeySize = 16;

const uint8_t* Bytes(const QByteArray& a) {
  return reinterpret_cast<const uint8_t*>(a.constData());
}

// The camera keys the header with the password zero-extended (or cut) to one AES-128 key.
std::array<uint8_t, kKeySize> PasswordKey(const QByteArray& password) {
  std::array<uint8_t, kKeySize> key{};
  std::memcpy(key.data(), password.constData(),
              std::min<size_t>(static_cast<size_t>(password.size()), kKeySize));
  return key;
}

// Writing a file over the one being read would lose the source.
bool SameFile(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies `from` (at its current position) to its end; each block writes exactly what its read
// returned.
bool CopyRest(QFile& from, QSaveFile& to) {
  QByteArray buffer(kCopyBlock, Qt::Uninitialized);
  for (;;) {
    const qint64 got = from.read(buffer.data(), kCopyBlock);
    if (got < 0) return false;
    if (got == 0) return true;
    if (to.write(buffer.constData(), got) != got) return false;
  }
}

#ifdef __linux__
// Cameras read FAT cards; there the password file carries the hidden attribute. Other file
// systems have no such attribute, so failure is not an error.
void SetFatHidden(int fd) {
  __u32 attributes = 0;
  if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0) {
    attributes |= ATTR_HIDDEN;
    ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes);
  }
}
#endif

bool IsAsciiLetterOrDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

}  // namespace

std::optional<HiddenParts> ReadHiddenParts(const QString& path) {
  // A recording on a card is outside input: a FIFO or device in its place is never opened.
  QFile file;
  if (!OpenRegularFile(file, path, QIODevice::ReadOnly, Links::Follow)) return std::nullopt;
  const qint64 size = file.size();
  if (size < kHiddenMinimum) return std::nullopt;
  HiddenParts parts{};
  char* header = reinterpret_cast<char*>(parts.headerCipher.data());
  if (file.read(header, kPlainHeaderSize) != kPlainHeaderSize) return std::nullopt;
  if (!file.seek(size - kRecordingTrailerSize)) return std::nullopt;
  char trailer[kRecordingTrailerSize];
  if (file.read(trailer, kRecordingTrailerSize) != kRecordingTrailerSize) return std::nullopt;
  std::memcpy(parts.passwordBlock.data(), trailer, 16);
  std::memcpy(parts.lastHeaderBlock.data(), trailer + 16, 16);
  return parts;
}

QByteArray FilePassword(const HiddenParts& parts) {
  uint8_t text[32] = {};  // one block plus the zero bytes CryptBuffer writes behind it
  if (CryptBuffer(1, parts.passwordBlock.data(), 16, text, nullptr, nullptr, 0) != 1) return {};
  const char* chars = reinterpret_cast<const char*>(text);
  QByteArray password(chars, static_cast<qsizetype>(qstrnlen(chars, 16)));
  std::memset(text, 0, sizeof text);
  return password;
}

std::optional<std::array<uint8_t, 128>> DecipherHeader(const HiddenParts& parts, const QByteArray& password) {
  uint8_t cipher[kPlainHeaderSize + 16];
  std::memcpy(cipher, parts.headerCipher.data(), kPlainHeaderSize);
  std::memcpy(cipher + kPlainHeaderSize, parts.lastHeaderBlock.data(), 16);
  uint8_t plain[sizeof cipher + 16] = {};
  uint32_t length = 0;
  const std::array<uint8_t, kKeySize> key = PasswordKey(password);
  if (CryptBuffer(1, cipher, sizeof cipher, plain, &length, key.data(), kKeySize) != 1) return std::nullopt;
  if (length != kPlainHeaderSize) return std::nullopt;
  std::array<uint8_t, 128> header;
  std::memcpy(header.data(), plain, kPlainHeaderSize);
  return header;
}

QByteArray PasswordFileBytes(const QByteArray& password) {
  if (password.size() > static_cast<qsizetype>(kCryptBufferMax)) return {};
  QByteArray block(password.size() + 16, '\0');
  uint32_t length = 0;
  if (CryptBuffer(0, Bytes(password), static_cast<uint32_t>(password.size()),
                  reinterpret_cast<uint8_t*>(block.data()), &length, nullptr, 0) != 1)
    return {};
  // The camera reads the file as a terminated text of exactly one block.
  if (length != 16 || block.left(16).contains('\0')) return {};
  return block.left(16);
}

PasswordCheck CheckNewPassword(const QString& password, const QString& confirm) {
  if (password.isEmpty()) return PasswordCheck::Empty;
  if (password.size() < 4 || password.size() > 6) return PasswordCheck::TooShort;
  // The whole code must be an ASCII letter or digit: a character whose low byte alone looks like
  // one (U+0141 is 0x41 'A' there) would reach the card as '?' or as several bytes.
  if (!std::all_of(password.begin(), password.end(), IsAsciiLetterOrDigit))
    return PasswordCheck::NotLettersOrDigits;
  if (confirm != password) return PasswordCheck::Mismatch;
  return PasswordCheck::Ok;
}

int PasswordCheckMessage(PasswordCheck check) {
  switch (check) {
    case PasswordCheck::Ok:
      return -1;
    case PasswordCheck::Empty:
      return kMsgInputPassword;
    case PasswordCheck::TooShort:
      return kMsgInputFourToSix;
    case PasswordCheck::NotLettersOrDigits:
      return kMsgLettersDigitsOnly;
    case PasswordCheck::Mismatch:
      return kMsgPasswordsDiffer;
  }
  return -1;
}

int WritePasswordFile(const QString& cardRoot, const QString& password) {
  // The card root must be there: an unmounted card never turns into a folder on this computer.
  if (cardRoot.isEmpty() || !QFileInfo(cardRoot).isDir()) {
    return PasswordFileBytes(ToAnsi(password)).size() == 16 ? kMsgNoSdOrWriteProtected : kMsgFailSetPassword;
  }
  return WritePasswordFileAt(QDir(cardRoot).filePath(QStringLiteral("Setup/passwd.bin")), password);
}

int WritePasswordFileAt(const QString& target, const QString& password) {
  const QByteArray bytes = PasswordFileBytes(ToAnsi(password));
  if (bytes.size() != 16) return kMsgFailSetPassword;
  if (target.isEmpty() || QDir::isRelativePath(target)) return kMsgNoSdOrWriteProtected;
#ifdef __linux__
  const QFileInfo file(QDir::cleanPath(target));
  const QFileInfo folder(file.path());
  const QByteArray name = QFile::encodeName(file.fileName());
  const QByteArray folderName = QFile::encodeName(folder.fileName());
  if (name.isEmpty() || folderName.isEmpty()) return kMsgNoSdOrWriteProtected;

  // The folder above the file's folder (the card's root) must exist; only the last folder is
  // made. From there on everything goes through descriptors, so a link put on the card (as the
  // folder, as the file, or swapped in meanwhile) is never followed for a write or a mode change.
  const int parent = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return kMsgNoSdOrWriteProtected;
  ::mkdirat(parent, folderName.constData(), 0755);
  const int dir = ::openat(parent, folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  ::close(parent);
  if (dir < 0) return kMsgNoSdOrWriteProtected;

  // The probe of the card is the new file itself, under a fresh name; it replaces the password
  // file by a rename only when whole, so a failure never leaves a cut one behind.
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = ".passwd_" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
    fd = ::openat(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    ::close(dir);
    return kMsgNoSdOrWriteProtected;
  }
  int result = -1;
  struct stat existing {};
  if (::fstatat(dir, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode)) {
    result = kMsgFailSetPassword;  // a link, a folder, a FIFO: not ours to replace
  } else if (::write(fd, bytes.constData(), 16) != 16 || ::fsync(fd) != 0) {
    result = kMsgFailSetPassword;
  } else {
    SetFatHidden(fd);
  }
  ::close(fd);
  if (result < 0 && ::renameat(dir, temporary.constData(), dir, name.constData()) != 0)
    result = kMsgFailSetPassword;
  if (result >= 0) ::unlinkat(dir, temporary.constData(), 0);
  ::close(dir);
  return result;
#else
  return kMsgFailSetPassword;
#endif
}

bool WritePlainCopy(const QString& source, const std::array<uint8_t, 128>& plainHeader,
                    const QString& target) {
  if (SameFile(source, target)) return false;
  QFile in;
  if (!OpenRegularFile(in, source, QIODevice::ReadOnly, Links::Follow)) return false;
  if (in.size() < kPlainHeaderSize || !in.seek(kPlainHeaderSize)) return false;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  // The plain footage is the user's only.
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (out.write(reinterpret_cast<const char*>(plainHeader.data()), kPlainHeaderSize) != kPlainHeaderSize)
    return false;
  if (!CopyRest(in, out)) return false;  // QSaveFile drops the temporary file
  return out.commit();
}

DecryptResult DecryptRecording(const QString& source, const QString& target, const QByteArray& password) {
  {
    QFile probe;
    if (!OpenRegularFile(probe, source, QIODevice::ReadOnly, Links::Follow)) return DecryptResult::CantOpen;
  }
  if (IsEncryptedRecording(source) == 0) return DecryptResult::NotEncrypted;
  const std::optional<HiddenParts> parts = ReadHiddenParts(source);
  if (!parts) return DecryptResult::CantOpen;

  const QByteArray stored = FilePassword(*parts);
  if (!stored.isEmpty() && stored != password) return DecryptResult::WrongPassword;
  const std::optional<std::array<uint8_t, 128>> header = DecipherHeader(*parts, password);
  if (!header) return DecryptResult::WrongPassword;
  // A wrong key passes the padding check about once in 256 tries; a real header starts with the
  // MP4 file-type box.
  const QByteArrayView brand(reinterpret_cast<const char*>(header->data()) + 4, 4);
  if (brand != QByteArrayView("ftyp")) return DecryptResult::WrongPassword;

  return WritePlainCopy(source, *header, target) ? DecryptResult::Ok : DecryptResult::CantWrite;
}

bool EncryptRecording(const QString& plainPath, const QString& target, const QByteArray& password) {
  // The password block is one cipher block, so the padded password must fit in 16 bytes; a zero
  // byte would end the stored text early.
  if (password.isEmpty() || password.size() > 15 || password.contains('\0')) return false;
  if (SameFile(plainPath, target)) return false;
  QFile in;
  if (!OpenRegularFile(in, plainPath, QIODevice::ReadOnly, Links::Follow) || in.size() < kPlainHeaderSize)
    return false;
  const QByteArray header = in.read(kPlainHeaderSize);
  if (header.size() != kPlainHeaderSize) return false;

  uint8_t headerCipher[kPlainHeaderSize + 32] = {};
  uint32_t headerLength = 0;
  const std::array<uint8_t, kKeySize> key = PasswordKey(password);
  if (CryptBuffer(0, Bytes(header), kPlainHeaderSize, headerCipher, &headerLength, key.data(), kKeySize) !=
          1 ||
      headerLength != kPlainHeaderSize + 16)
    return false;
  uint8_t passwordBlock[32] = {};
  uint32_t blockLength = 0;
  if (CryptBuffer(0, Bytes(password), static_cast<uint32_t>(password.size()), passwordBlock, &blockLength,
                  nullptr, 0) != 1 ||
      blockLength != 16)
    return false;

  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  const char* cipher = reinterpret_cast<const char*>(headerCipher);
  if (out.write(cipher, kPlainHeaderSize) != kPlainHeaderSize) return false;
  if (!CopyRest(in, out)) return false;
  if (out.write(reinterpret_cast<const char*>(passwordBlock), 16) != 16) return false;
  if (out.write(cipher + kPlainHeaderSize, 16) != 16) return false;
  return out.commit();
}

}  // namespace kv
