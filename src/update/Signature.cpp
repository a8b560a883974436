#include "update/Signature.h"

#include "update/UpdateRules.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <memory>

namespace kv {
namespace {

// The DER prefix of an Ed25519 SubjectPublicKeyInfo, before its 32 key bytes.
const QByteArray kSpkiPrefix = QByteArray::fromHex("302a300506032b6570032100");

// The signed file is read whole (Ed25519 signs the message itself); a viewer is far below this.
constexpr qint64 kMaxSignedSize = 512LL * 1024 * 1024;

QByteArray DecodeText(const QByteArray& text) {
  const QByteArray trimmed = text.trimmed();
  static const QByteArray hexDigits = "0123456789abcdefABCDEF";
  bool hex = !trimmed.isEmpty() && trimmed.size() % 2 == 0;
  for (const char c : trimmed) hex = hex && hexDigits.contains(c);
  if (hex) return QByteArray::fromHex(trimmed);
  const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

}  // namespace

QByteArray ParseEd25519PublicKey(const QString& text) {
  const QByteArray bytes = DecodeText(text.toLatin1());
  if (bytes.size() == 32) return bytes;
  if (bytes.size() == kSpkiPrefix.size() + 32 && bytes.startsWith(kSpkiPrefix))
    return bytes.mid(kSpkiPrefix.size());
  return {};
}

SignatureCheck VerifyDetachedSignature(const QString& file, const QString& publicKey) {
  const QByteArray key = ParseEd25519PublicKey(publicKey);
  if (key.isEmpty()) return SignatureCheck::NoKey;
  QFile sigFile(file + QLatin1String(kSignatureSuffix));
  if (!sigFile.exists()) return SignatureCheck::Missing;
  if (!sigFile.open(QIODevice::ReadOnly)) return SignatureCheck::Bad;
  QByteArray signature = sigFile.read(4096);
  if (signature.size() != 64) signature = DecodeText(signature);
  if (signature.size() != 64) return SignatureCheck::Bad;

  QFile data(file);
  if (!data.open(QIODevice::ReadOnly) || data.size() > kMaxSignedSize) return SignatureCheck::Bad;
  const QByteArray message = data.readAll();

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key.constData()),
                                  static_cast<size_t>(key.size())),
      &EVP_PKEY_free);
  if (!pkey) return SignatureCheck::NoKey;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return SignatureCheck::Bad;
  const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                  static_cast<size_t>(signature.size()),
                                  reinterpret_cast<const unsigned char*>(message.constData()),
                                  static_cast<size_t>(message.size()));
  return ok == 1 ? SignatureCheck::Good : SignatureCheck::Bad;
}

}  // namespace kv
