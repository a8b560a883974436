/*
 * Ed25519 signing and checking over OpenSSL. DecodeText reads key and signature texts as hex when
 * it can and as strict base64 otherwise. ParseEd25519PublicKey then accepts a raw 32-byte key or
 * one behind kSpkiPrefix. The Verify functions check the key first, so a missing key gives NoKey
 * before any file is read, and all of them end in VerifySignature. The signing functions load the
 * private key from a PEM file.
 */
#include "update/Signature.h"

#include "update/UpdateRules.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace kv {
namespace {

// The DER prefix of an Ed25519 SubjectPublicKeyInfo, before its 32 key bytes.
const QByteArray kSpkiPrefix = QByteArray::fromHex("302a300506032b6570032100");

// A signature file is 64 bytes, or their base64 text with a line end.
constexpr qint64 kMaxSignatureFile = 4096;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Text counts as hex only when it is non-empty, of even length and all hex digits; otherwise it is
// read as strict base64, and the result is empty when that fails. Base64 of a 32-byte key (44
// characters) or of a 64-byte signature (88) ends in '=', so it is never taken for hex.
QByteArray DecodeText(const QByteArray& text) {
  const QByteArray trimmed = text.trimmed();
  static const QByteArray hexDigits = "0123456789abcdefABCDEF";
  bool hex = !trimmed.isEmpty() && trimmed.size() % 2 == 0;
  for (const char c : trimmed) hex = hex && hexDigits.contains(c);
  if (hex) return QByteArray::fromHex(trimmed);
  const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

PKey ReadPrivateKey(const QString& pemPath, QString& error) {
  PKey none(nullptr, &EVP_PKEY_free);
  QFile file(pemPath);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read %1").arg(pemPath);
    return none;
  }
  // At most 64 KiB of the PEM file is read.
  const QByteArray pem = file.read(64 * 1024);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
  PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
  // A key of another type is refused with the same message as an unreadable file.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    error = QStringLiteral("%1 holds no Ed25519 private key").arg(pemPath);
    return none;
  }
  return key;
}

}  // namespace

QByteArray ParseEd25519PublicKey(const QString& text) {
  const QByteArray bytes = DecodeText(text.toLatin1());
  // Exactly 32 bytes is the raw key; otherwise only the prefix followed by 32 bytes is accepted,
  // and the key is the part after the prefix.
  if (bytes.size() == 32) return bytes;
  if (bytes.size() == kSpkiPrefix.size() + 32 && bytes.startsWith(kSpkiPrefix))
    return bytes.mid(kSpkiPrefix.size());
  return {};
}

SignatureCheck VerifySignature(const QByteArray& message, const QByteArray& signatureFile,
                               const QString& publicKey) {
  const QByteArray key = ParseEd25519PublicKey(publicKey);
  if (key.isEmpty()) return SignatureCheck::NoKey;
  QByteArray signature = signatureFile;
  // Exactly 64 bytes are taken as raw; anything else is read as text and must decode to 64 bytes.
  if (signature.size() != 64) signature = DecodeText(signature);
  if (signature.size() != 64) return SignatureCheck::Bad;

  PKey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(key.constData()),
                                        static_cast<size_t>(key.size())),
            &EVP_PKEY_free);
  if (!pkey) return SignatureCheck::NoKey;
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 takes no digest, so the digest is null and the message is verified whole in one
  // EVP_DigestVerify call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return SignatureCheck::Bad;
  const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                  static_cast<size_t>(signature.size()),
                                  reinterpret_cast<const unsigned char*>(message.constData()),
                                  static_cast<size_t>(message.size()));
  return ok == 1 ? SignatureCheck::Good : SignatureCheck::Bad;
}

SignatureCheck VerifyFileSignature(const QString& file, const QByteArray& signatureFile,
                                   const QString& publicKey) {
  if (ParseEd25519PublicKey(publicKey).isEmpty()) return SignatureCheck::NoKey;
  // Ed25519 signs the message itself, so the file is read whole; no update file is larger.
  QFile data(file);
  // A file over kViewerMaxBytes is Bad without being read.
  if (!data.open(QIODevice::ReadOnly) || data.size() > kViewerMaxBytes) return SignatureCheck::Bad;
  return VerifySignature(data.readAll(), signatureFile, publicKey);
}

SignatureCheck VerifyDetachedSignature(const QString& file, const QString& publicKey) {
  if (ParseEd25519PublicKey(publicKey).isEmpty()) return SignatureCheck::NoKey;
  QFile sigFile(file + QLatin1String(kSignatureSuffix));
  // Missing only when no .sig exists at all; a directory of that name, or a file that cannot be
  // opened, is Bad.
  if (!sigFile.exists()) return SignatureCheck::Missing;
  if (!QFileInfo(sigFile).isFile() || !sigFile.open(QIODevice::ReadOnly)) return SignatureCheck::Bad;
  return VerifyFileSignature(file, sigFile.read(kMaxSignatureFile), publicKey);
}

QByteArray SignWithKeyFile(const QString& privateKeyPem, const QByteArray& message, QString& error) {
  const PKey key = ReadPrivateKey(privateKeyPem, error);
  if (!key) return {};
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char signature[64];
  size_t size = sizeof signature;
  // Any size other than the 64 bytes of an Ed25519 signature counts as a failure.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<size_t>(message.size())) != 1 ||
      size != sizeof signature) {
    error = QStringLiteral("signing failed");
    return {};
  }
  return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(size));
}

QString PublicKeyTextOfKeyFile(const QString& privateKeyPem, QString& error) {
  const PKey key = ReadPrivateKey(privateKeyPem, error);
  if (!key) return {};
  unsigned char raw[32];
  size_t size = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &size) != 1 || size != sizeof raw) {
    error = QStringLiteral("no public key in %1").arg(privateKeyPem);
    return {};
  }
  // Base64 of the 32 raw bytes, 44 characters, which ParseEd25519PublicKey reads back.
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(size)).toBase64());
}

}  // namespace kv
