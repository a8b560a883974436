#pragma once
#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

namespace kv::test {

// An Ed25519 key pair made for the test, and detached signatures with it.
class TestKey {
 public:
  TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~TestKey() { EVP_PKEY_free(key_); }
  QString PublicBase64() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &size);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(size)).toBase64());
  }
  QByteArray Sign(const QByteArray& message) const {
    unsigned char sig[64];
    size_t size = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(message.constData()),
                   static_cast<size_t>(message.size()));
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<const char*>(sig), static_cast<int>(size));
  }

 private:
  EVP_PKEY* key_;
};

}  // namespace kv::test
