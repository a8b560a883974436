/*
 * Holds one Ed25519 key pair, generated anew for each object and freed with it, and gives the
 * update tests what they need from it: the raw public key as Base64 for the settings, the private
 * key as unencrypted PEM text for the release tool, and detached signatures over whole messages.
 * Copying is deleted because a copy would free the same key twice.
 */
#pragma once
#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace kv::test {

// An Ed25519 key pair made for the test, and detached signatures with it.
class TestKey {
 public:
  TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~TestKey() { EVP_PKEY_free(key_); }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  QString PublicBase64() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &size);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(size)).toBase64());
  }
  // The private key as PEM text, for the release signing tool.
  QByteArray PrivatePem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key_, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<int>(size));
    BIO_free(bio);
    return pem;
  }
  QByteArray Sign(const QByteArray& message) const {
    unsigned char sig[64];
    size_t size = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, so no digest type is given and the one-shot EVP_DigestSign
    // signs the whole message.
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
