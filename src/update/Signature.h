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

// The raw 32-byte key of a key text, empty when it is not one.
QByteArray ParseEd25519PublicKey(const QString& text);

}  // namespace kv
