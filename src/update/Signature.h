#pragma once
#include <QByteArray>
#include <QString>

namespace kv {

enum class SignatureCheck {
  Good,     // the signature verifies against the key
  NoKey,    // no usable public key is set
  Missing,  // there is no signature file
  Bad,      // the signature is malformed or does not match the file
};

// Checks the detached Ed25519 signature `file` + ".sig" of `file` against `publicKey`. The key is
// the base64 (or hex) text of the 32-byte raw key or of its DER SubjectPublicKeyInfo; the
// signature file holds the 64 signature bytes raw or as base64 text.
SignatureCheck VerifyDetachedSignature(const QString& file, const QString& publicKey);
// The same with the signature file's bytes at hand, for a message or a file.
SignatureCheck VerifySignature(const QByteArray& message, const QByteArray& signatureFile,
                               const QString& publicKey);
SignatureCheck VerifyFileSignature(const QString& file, const QByteArray& signatureFile,
                                   const QString& publicKey);

// The raw 32-byte key of a key text, empty when it is not one.
QByteArray ParseEd25519PublicKey(const QString& text);

// For signing releases: the 64-byte signature of `message` with the Ed25519 private key in the
// PEM file `privateKeyPem`, and the public key text (base64 of the raw key) that verifies it.
// Empty, with `error` set, when the file holds no such key.
QByteArray SignWithKeyFile(const QString& privateKeyPem, const QByteArray& message, QString& error);
QString PublicKeyTextOfKeyFile(const QString& privateKeyPem, QString& error);

}  // namespace kv
