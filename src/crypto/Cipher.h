#pragma once
#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>

namespace kv {

// The camera's cipher: AES in four modes, streamed through a context, with the camera's padding
// and error codes. The block function is OpenSSL's; chaining, padding and buffering are ours, so
// the results and errors match the camera byte for byte.

inline constexpr uint32_t kCipherBlockSize = 16;

inline constexpr uint32_t kModeEcb = 1;
inline constexpr uint32_t kModeCbc = 2;
inline constexpr uint32_t kModeOfb = 3;
inline constexpr uint32_t kModeCfb = 4;  // 128-bit feedback

inline constexpr uint32_t kPaddingNone = 1;
inline constexpr uint32_t kPaddingPkcs = 2;  // n bytes of value n

inline constexpr uint32_t CTR_SUCCESS = 0;
inline constexpr uint32_t CTR_FATAL_ERROR = 0x1001;         // bad mode or padding; same in/out buffer
inline constexpr uint32_t CTR_INVALID_USERKEYLEN = 0x1002;  // key not 16, 24 or 32 bytes
inline constexpr uint32_t CTR_PAD_CHECK_ERROR = 0x1003;     // padding wrong on decryption
inline constexpr uint32_t CTR_DATA_LEN_ERROR = 0x1004;      // unpadded encryption left a partial block
inline constexpr uint32_t CTR_CIPHER_LEN_ERROR = 0x1005;    // ECB/CBC decryption left a partial block
inline constexpr uint32_t CTR_USAGE_ERROR = 0x2001;         // calls out of order, missing buffers
inline constexpr uint32_t CTR_KEYFILE_ERROR = 0x2002;

// "CTR_PAD_CHECK_ERROR" for 0x1003 and so on; "CTR_SUCCESS" for 0; null for an unknown code.
const char* CipherErrorName(uint32_t code);

struct CipherEngine;  // the OpenSSL block context

// One operation's state: key, then init, any number of updates, one final.
class CipherContext {
 public:
  CipherContext();
  ~CipherContext();
  CipherContext(const CipherContext&) = delete;
  CipherContext& operator=(const CipherContext&) = delete;

  uint32_t mode = 0;
  uint32_t padding = 0;
  std::array<uint8_t, kCipherBlockSize> iv{};
  std::array<uint8_t, kCipherBlockSize> chain{};
  std::array<uint8_t, kCipherBlockSize> partial{};
  uint32_t partialCount = 0;
  // The user key (its length is 0 until a key is set); the schedule lives in the engine.
  std::array<uint8_t, 32> key{};
  uint32_t keyLength = 0;

 private:
  friend struct CipherAccess;
  std::unique_ptr<CipherEngine> engine_;
  bool decryptKey_ = false;
  int stage_ = 0;  // 0 not started, 1 encrypting, 2 decrypting
};

uint32_t SetEncryptKey(const uint8_t* key, uint32_t keyLength, CipherContext& context);
uint32_t SetDecryptKey(const uint8_t* key, uint32_t keyLength, CipherContext& context);
// A null `iv` means sixteen zero bytes. An unknown mode or padding gives CTR_FATAL_ERROR and
// leaves the context unusable until it is given valid ones.
uint32_t InitContext(uint32_t mode, uint32_t padding, const uint8_t* iv, CipherContext& context);

uint32_t EncryptInit(CipherContext& context);
uint32_t EncryptUpdate(CipherContext& context, const uint8_t* in, uint32_t inLength, uint8_t* out,
                       uint32_t* outLength);
uint32_t EncryptFinal(CipherContext& context, uint8_t* out, uint32_t* outLength);

uint32_t DecryptInit(CipherContext& context);
uint32_t DecryptUpdate(CipherContext& context, const uint8_t* in, uint32_t inLength, uint8_t* out,
                       uint32_t* outLength);
uint32_t DecryptFinal(CipherContext& context, uint8_t* out, uint32_t* outLength);

// The largest input CryptBuffer takes.
inline constexpr uint32_t kCryptBufferMax = 1024;

// AES-128-CBC, zero vector, PKCS padding, on at most 1024 bytes. Direction 0 encrypts, anything
// else decrypts. The key is zero-extended (or cut) to 16 bytes; without one the camera's
// built-in key is used. `out` must hold inLength + 16 bytes: the padding block on encryption,
// and on decryption the plaintext is followed by zero bytes up to 16 past the held-back block,
// so it reads as a terminated text. 1 on success (length stored when `outLength` is given), 0 on
// any failure.
int CryptBuffer(int direction, const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                const uint8_t* key, uint32_t keyLength);

// The camera's built-in key from the settings (section SERVICES). It is a secret: never log it.
QByteArray BuiltInCameraKey();

}  // namespace kv
