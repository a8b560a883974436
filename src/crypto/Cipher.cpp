/*
 * Builds AES in ECB, CBC, OFB and CFB modes with optional PKCS padding on top of OpenSSL's raw
 * one-block ECB function. Chaining, buffering and padding are all done here. A caller runs
 * InitContext, sets a key, then EncryptInit or DecryptInit, any number of Update calls and one
 * Final. The context's stage records which Init ran, and Update and Final refuse any other stage.
 * Bytes short of a block wait in partial between calls, and chain carries the running IV.
 * CryptBuffer wraps one complete CBC/PKCS run with a 16-byte key.
 */
#include "crypto/Cipher.h"

#include "platform/TextCodec.h"
#include "settings/ViewerSettings.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace kv {

// OpenSSL's AES in ECB without padding: one 16-byte block in, one out. The schedule is made at
// init time, when mode and direction are known.
struct CipherEngine {
  // The deleter lets unique_ptr release the OpenSSL context with EVP_CIPHER_CTX_free.
  struct Free {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
  };
  std::unique_ptr<EVP_CIPHER_CTX, Free> ctx;
};

CipherContext::CipherContext() = default;
CipherContext::~CipherContext() {
  // The key is a secret; do not leave it in freed memory.
  std::fill(key.begin(), key.end(), uint8_t{0});
}

// Gives this file's helper functions access to a context's engine_ and stage_.
struct CipherAccess {
  static std::unique_ptr<CipherEngine>& Engine(CipherContext& c) { return c.engine_; }
  static int& Stage(CipherContext& c) { return c.stage_; }
};

namespace {

constexpr uint32_t kBlock = kCipherBlockSize;
// Stage 0 means no Init has succeeded; Update and Final compare the stored stage with these
// values.
constexpr int kEncrypting = 1;
constexpr int kDecrypting = 2;

// Any value from kModeEcb to kModeCfb inclusive counts as a mode.
bool ValidMode(uint32_t mode) {
  return mode >= kModeEcb && mode <= kModeCfb;
}
bool ValidPadding(uint32_t padding) {
  return padding == kPaddingNone || padding == kPaddingPkcs;
}
// Key sizes in bytes for AES-128, AES-192 and AES-256.
bool ValidKeyLength(uint32_t length) {
  return length == 16 || length == 24 || length == 32;
}
// ECB and CBC run the inverse cipher to decrypt; OFB and CFB only ever run it forwards.
bool BlockMode(uint32_t mode) {
  return mode == kModeEcb || mode == kModeCbc;
}

// Always the ECB primitive, because chaining is done by ProcessBlock and never by OpenSSL; nullptr
// for other lengths, which Init has already rejected.
const EVP_CIPHER* AesEcb(uint32_t keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    case 32:
      return EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

// The key buffer is zeroed first, so a short key leaves no bytes of an earlier longer one.
// Clearing the stage forces a new Init before any further Update.
uint32_t SetKey(const uint8_t* key, uint32_t keyLength, CipherContext& c) {
  if (!ValidKeyLength(keyLength)) return CTR_INVALID_USERKEYLEN;
  if (key == nullptr) return CTR_USAGE_ERROR;
  std::fill(c.key.begin(), c.key.end(), uint8_t{0});
  std::memcpy(c.key.data(), key, keyLength);
  c.keyLength = keyLength;
  CipherAccess::Stage(c) = 0;
  return CTR_SUCCESS;
}

uint32_t Init(CipherContext& c, int stage) {
  // Clearing the stage first means any failure below leaves Update and Final refusing the context.
  CipherAccess::Stage(c) = 0;
  if (!ValidMode(c.mode) || !ValidPadding(c.padding)) return CTR_FATAL_ERROR;
  if (!ValidKeyLength(c.keyLength)) return CTR_USAGE_ERROR;
  std::unique_ptr<CipherEngine>& engine = CipherAccess::Engine(c);
  // The OpenSSL context is created once and reused by later Init calls on the same CipherContext.
  if (!engine) {
    engine = std::make_unique<CipherEngine>();
    engine->ctx.reset(EVP_CIPHER_CTX_new());
  }
  if (!engine->ctx) return CTR_FATAL_ERROR;
  // Only ECB and CBC decryption need the AES inverse. OFB and CFB decrypt by running AES forwards
  // on the chain, so CFB decryption gets forwards = 1.
  const int forwards = (stage == kDecrypting && BlockMode(c.mode)) ? 0 : 1;
  // OpenSSL padding is turned off because this file pads itself and feeds exactly one block per
  // call; ECB takes no IV.
  if (EVP_CipherInit_ex(engine->ctx.get(), AesEcb(c.keyLength), nullptr, c.key.data(), nullptr, forwards) !=
          1 ||
      EVP_CIPHER_CTX_set_padding(engine->ctx.get(), 0) != 1)
    return CTR_FATAL_ERROR;
  c.partialCount = 0;
  // The chain restarts from the stored IV on every Init; ECB has no chain.
  if (c.mode != kModeEcb) c.chain = c.iv;
  CipherAccess::Stage(c) = stage;
  return CTR_SUCCESS;
}

// Runs the AES block function (forwards or inverse, as set at init) on one block.
bool Aes(CipherContext& c, const uint8_t* in, uint8_t* out) {
  int written = 0;
  // Succeeds only when OpenSSL returns exactly 16 bytes, which holds with padding off and one
  // block in.
  return EVP_CipherUpdate(CipherAccess::Engine(c)->ctx.get(), out, &written, in, static_cast<int>(kBlock)) ==
             1 &&
         written == static_cast<int>(kBlock);
}

void Xor(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

// One whole block in the context's mode. `in` and `out` may be the same block.
bool ProcessBlock(CipherContext& c, bool encrypting, const uint8_t* in, uint8_t* out) {
  uint8_t t[kBlock];
  switch (c.mode) {
    case kModeEcb:
      return Aes(c, in, out);
    case kModeCbc:
      if (encrypting) {
        // CBC encryption: chain becomes AES(in XOR chain), and that ciphertext is also the output.
        Xor(in, c.chain.data(), t, kBlock);
        if (!Aes(c, t, c.chain.data())) return false;
        std::memcpy(out, c.chain.data(), kBlock);
      } else {
        uint8_t cipher[kBlock];
        // The ciphertext is saved before out is written, because out may be in, and it becomes the
        // next chain.
        std::memcpy(cipher, in, kBlock);
        if (!Aes(c, cipher, t)) return false;
        Xor(t, c.chain.data(), out, kBlock);
        std::memcpy(c.chain.data(), cipher, kBlock);
      }
      return true;
    case kModeOfb:
      // OFB: the chain is replaced by its own AES output, independent of the data, so encryption
      // and decryption are the same XOR.
      if (!Aes(c, c.chain.data(), t)) return false;
      c.chain = std::to_array(t);
      Xor(in, c.chain.data(), out, kBlock);
      return true;
    case kModeCfb: {
      // CFB: the key stream is AES of the previous ciphertext block; the ciphertext is kept in its
      // own buffer so an aliased in and out cannot lose it before it is chained.
      if (!Aes(c, c.chain.data(), t)) return false;
      uint8_t cipher[kBlock];
      if (encrypting) {
        Xor(t, in, cipher, kBlock);
        std::memcpy(out, cipher, kBlock);
      } else {
        std::memcpy(cipher, in, kBlock);
        Xor(t, cipher, out, kBlock);
      }
      std::memcpy(c.chain.data(), cipher, kBlock);
      return true;
    }
    default:
      return false;
  }
}

// True when the two byte ranges share a byte. std::less gives a total order on unrelated pointers.
bool Overlap(const uint8_t* a, uint64_t aLength, const uint8_t* b, uint64_t bLength) {
  if (aLength == 0 || bLength == 0) return false;
  const std::less<const uint8_t*> before;
  return before(a, b + bLength) && before(b, a + aLength);
}

uint32_t Update(CipherContext& c, int stage, const uint8_t* in, uint32_t inLength, uint8_t* out,
                uint32_t* outLength) {
  if (outLength == nullptr || CipherAccess::Stage(c) != stage) return CTR_USAGE_ERROR;
  if (in == nullptr && inLength > 0) return CTR_USAGE_ERROR;
  if (!ValidMode(c.mode) || !ValidPadding(c.padding)) return CTR_FATAL_ERROR;
  const bool encrypting = stage == kEncrypting;
  // ECB/CBC decryption always holds the last whole block back: the final step strips its padding.
  const uint64_t threshold = (!encrypting && BlockMode(c.mode)) ? kBlock + 1 : kBlock;
  // Added in 64 bits so partialCount + inLength cannot wrap.
  const uint64_t total = uint64_t{c.partialCount} + inLength;
  // For example, CBC decryption with nothing buffered and 16 new bytes: 16 < 17, so the block
  // waits for the final step.
  if (total < threshold) {
    if (inLength > 0) std::memcpy(c.partial.data() + c.partialCount, in, inLength);
    c.partialCount = static_cast<uint32_t>(total);
    *outLength = 0;
    return CTR_SUCCESS;
  }
  // Blocks written through `out` would overwrite input not yet read (or the partial block would
  // shift it), so in-place or overlapping work is refused.
  const uint64_t blocks = 1 + (total - kBlock >= threshold ? (total - kBlock - threshold) / kBlock + 1 : 0);
  const uint64_t produced = blocks * kBlock;
  // out is required only once something will be written, and the output length must fit the 32-bit
  // count.
  if (out == nullptr || produced > UINT32_MAX) return CTR_USAGE_ERROR;
  if (in == out || Overlap(in, inLength, out, produced)) return CTR_FATAL_ERROR;

  // The first block is completed from the buffered bytes plus the head of in; fill never exceeds
  // inLength because total is at least 16 here.
  const uint32_t fill = kBlock - c.partialCount;
  std::memcpy(c.partial.data() + c.partialCount, in, fill);
  if (!ProcessBlock(c, encrypting, c.partial.data(), out)) return CTR_FATAL_ERROR;
  const uint8_t* src = in + fill;
  uint8_t* dst = out + kBlock;
  // left is the input remaining after the first block; each further block takes 16 from it.
  uint64_t left = inLength - fill;
  for (uint64_t i = 1; i < blocks; ++i) {
    if (!ProcessBlock(c, encrypting, src, dst)) return CTR_FATAL_ERROR;
    src += kBlock;
    dst += kBlock;
    left -= kBlock;
  }
  // The tail is under 16 bytes, or 1 to 16 in ECB/CBC decryption, so it fits the partial buffer.
  if (left > 0) std::memcpy(c.partial.data(), src, static_cast<size_t>(left));
  c.partialCount = static_cast<uint32_t>(left);
  *outLength = static_cast<uint32_t>(produced);
  return CTR_SUCCESS;
}

// OFB and CFB end with a short block: the next key stream bytes XORed with what is left.
uint32_t StreamFinal(CipherContext& c, bool encrypting, uint8_t* out, uint32_t* outLength) {
  const uint32_t n = c.partialCount;
  if (n > 0) {
    if (out == nullptr) return CTR_USAGE_ERROR;
    uint8_t t[kBlock];
    if (!Aes(c, c.chain.data(), t)) return CTR_FATAL_ERROR;
    uint8_t result[kBlock];
    // Only n bytes of key stream are used; the rest of t is dropped.
    Xor(t, c.partial.data(), result, n);
    // CFB moves the n ciphertext bytes (the output when encrypting, the input when decrypting)
    // into the start of the chain; OFB keeps the whole AES output as its chain.
    if (c.mode == kModeCfb)
      std::memcpy(c.chain.data(), encrypting ? result : c.partial.data(), n);
    else
      c.chain = std::to_array(t);
    std::memcpy(out, result, n);
  }
  // With nothing buffered, no key stream is consumed, out may be null and the length is 0.
  c.partialCount = 0;
  *outLength = n;
  return CTR_SUCCESS;
}

}  // namespace

// Looks the code up in a fixed table and returns nullptr for a code not in it.
const char* CipherErrorName(uint32_t code) {
  struct Name {
    uint32_t code;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {CTR_SUCCESS, "CTR_SUCCESS"},
      {CTR_FATAL_ERROR, "CTR_FATAL_ERROR"},
      {CTR_INVALID_USERKEYLEN, "CTR_INVALID_USERKEYLEN"},
      {CTR_PAD_CHECK_ERROR, "CTR_PAD_CHECK_ERROR"},
      {CTR_DATA_LEN_ERROR, "CTR_DATA_LEN_ERROR"},
      {CTR_CIPHER_LEN_ERROR, "CTR_CIPHER_LEN_ERROR"},
      {CTR_USAGE_ERROR, "CTR_USAGE_ERROR"},
      {CTR_KEYFILE_ERROR, "CTR_KEYFILE_ERROR"},
  };
  for (const Name& n : kNames)
    if (n.code == code) return n.name;
  return nullptr;
}

// Both directions store the same key; EncryptInit or DecryptInit picks the direction.
uint32_t SetEncryptKey(const uint8_t* key, uint32_t keyLength, CipherContext& context) {
  return SetKey(key, keyLength, context);
}

uint32_t SetDecryptKey(const uint8_t* key, uint32_t keyLength, CipherContext& context) {
  return SetKey(key, keyLength, context);
}

uint32_t InitContext(uint32_t mode, uint32_t padding, const uint8_t* iv, CipherContext& context) {
  // The stage is reset so a fresh Init is needed. An invalid mode or padding is stored as 0, so a
  // later Init fails with CTR_FATAL_ERROR.
  CipherAccess::Stage(context) = 0;
  if (!ValidMode(mode) || !ValidPadding(padding)) {
    context.mode = 0;
    context.padding = 0;
    return CTR_FATAL_ERROR;
  }
  context.mode = mode;
  context.padding = padding;
  // Exactly 16 bytes are read from iv; a null iv gives a zero IV.
  if (iv != nullptr)
    std::memcpy(context.iv.data(), iv, kBlock);
  else
    context.iv.fill(0);
  return CTR_SUCCESS;
}

uint32_t EncryptInit(CipherContext& context) {
  return Init(context, kEncrypting);
}
uint32_t DecryptInit(CipherContext& context) {
  return Init(context, kDecrypting);
}

uint32_t EncryptUpdate(CipherContext& context, const uint8_t* in, uint32_t inLength, uint8_t* out,
                       uint32_t* outLength) {
  return Update(context, kEncrypting, in, inLength, out, outLength);
}

uint32_t DecryptUpdate(CipherContext& context, const uint8_t* in, uint32_t inLength, uint8_t* out,
                       uint32_t* outLength) {
  return Update(context, kDecrypting, in, inLength, out, outLength);
}

uint32_t EncryptFinal(CipherContext& c, uint8_t* out, uint32_t* outLength) {
  if (outLength == nullptr || CipherAccess::Stage(c) != kEncrypting) return CTR_USAGE_ERROR;
  if (!ValidMode(c.mode) || !ValidPadding(c.padding)) return CTR_FATAL_ERROR;
  // OFB and CFB have no padding; StreamFinal XORs out any leftover bytes.
  if (!BlockMode(c.mode)) return StreamFinal(c, true, out, outLength);
  const uint32_t n = c.partialCount;
  if (c.padding == kPaddingNone) {
    // Without padding the data must fill whole blocks; 20 bytes leave 4 and give
    // CTR_DATA_LEN_ERROR.
    if (n != 0) return CTR_DATA_LEN_ERROR;
    *outLength = 0;
    return CTR_SUCCESS;
  }
  if (out == nullptr) return CTR_USAGE_ERROR;
  // PKCS fills with the count of missing bytes: 5 left gives 11 bytes of 11, and 0 left gives a
  // whole block of 16s, so the output always grows by one block.
  const uint8_t pad = static_cast<uint8_t>(kBlock - n);
  std::fill(c.partial.begin() + n, c.partial.end(), pad);
  uint8_t result[kBlock];
  if (!ProcessBlock(c, true, c.partial.data(), result)) return CTR_FATAL_ERROR;
  std::memcpy(out, result, kBlock);
  c.partialCount = 0;
  *outLength = kBlock;
  return CTR_SUCCESS;
}

uint32_t DecryptFinal(CipherContext& c, uint8_t* out, uint32_t* outLength) {
  if (outLength == nullptr || CipherAccess::Stage(c) != kDecrypting) return CTR_USAGE_ERROR;
  if (!ValidMode(c.mode) || !ValidPadding(c.padding)) return CTR_FATAL_ERROR;
  if (!BlockMode(c.mode)) return StreamFinal(c, false, out, outLength);
  const uint32_t n = c.partialCount;
  // Empty input decrypts to nothing, even with PKCS padding.
  if (n == 0) {
    *outLength = 0;
    return CTR_SUCCESS;
  }
  // Update held back 1 to 16 bytes; anything but a whole block means the ciphertext was not a
  // multiple of 16 long.
  if (n != kBlock) return CTR_CIPHER_LEN_ERROR;
  if (out == nullptr) return CTR_USAGE_ERROR;
  uint8_t plain[kBlock];
  if (!ProcessBlock(c, false, c.partial.data(), plain)) return CTR_FATAL_ERROR;
  uint32_t length = kBlock;
  if (c.padding == kPaddingPkcs) {
    // The last byte gives the pad length, and each of the last p bytes must equal it; a block
    // ending in three 0x03 bytes leaves 13 bytes.
    const uint8_t p = plain[kBlock - 1];
    if (p < 1 || p > kBlock) return CTR_PAD_CHECK_ERROR;
    for (uint32_t i = kBlock - p; i < kBlock; ++i)
      if (plain[i] != p) return CTR_PAD_CHECK_ERROR;
    length = kBlock - p;
  }
  // Without padding the whole block is output.
  std::memcpy(out, plain, length);
  c.partialCount = 0;
  *outLength = length;
  return CTR_SUCCESS;
}

QByteArray BuiltInCameraKey() {
  return ToAnsi(ReadService(QString::fromLatin1(service::kCameraKey)));
}

// Runs a single CBC pass with PKCS padding and a zero IV. Direction 0 encrypts and any other value
// decrypts. Returns 1 with outLength set, or 0 on any error.
int CryptBuffer(int direction, const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                const uint8_t* key, uint32_t keyLength) {
  // Encryption writes (inLength / 16 + 1) * 16 bytes, so 20 bytes in give 32 out; out must have
  // room for that.
  if (inLength > kCryptBufferMax || out == nullptr || (in == nullptr && inLength > 0)) return 0;

  // Whatever key comes in, the camera uses its first 16 bytes, zero-extended.
  uint8_t keyBuffer[32] = {};
  if (key != nullptr) {
    // A key under 16 bytes leaves the rest zero; only 16 bytes are passed to the key setters
    // below.
    std::memcpy(keyBuffer, key, std::min<uint32_t>(keyLength, sizeof keyBuffer));
  } else {
    QByteArray builtIn = BuiltInCameraKey();
    std::memcpy(keyBuffer, builtIn.constData(),
                std::min<size_t>(static_cast<size_t>(builtIn.size()), sizeof keyBuffer));
    // The temporary copy is overwritten once its bytes are in keyBuffer.
    builtIn.fill('\0');
  }

  CipherContext context;
  // Each step below runs only when every earlier one returned CTR_SUCCESS.
  uint32_t error = InitContext(kModeCbc, kPaddingPkcs, nullptr, context);
  uint32_t written = 0;
  uint32_t last = 0;
  if (direction == 0) {
    if (error == CTR_SUCCESS) error = SetEncryptKey(keyBuffer, 16, context);
    if (error == CTR_SUCCESS) error = EncryptInit(context);
    if (error == CTR_SUCCESS) error = EncryptUpdate(context, in, inLength, out, &written);
    // The padded last block goes directly after the update output.
    if (error == CTR_SUCCESS) error = EncryptFinal(context, out + written, &last);
  } else {
    if (error == CTR_SUCCESS) error = SetDecryptKey(keyBuffer, 16, context);
    if (error == CTR_SUCCESS) error = DecryptInit(context);
    if (error == CTR_SUCCESS) error = DecryptUpdate(context, in, inLength, out, &written);
    // The final block is checked before anything lands behind the update output, so a wrong key
    // leaves the caller's buffer as it was.
    uint8_t plain[kBlock] = {};
    if (error == CTR_SUCCESS) error = DecryptFinal(context, plain, &last);
    if (error == CTR_SUCCESS) {
      // The whole 16-byte slot behind the update output is cleared before the unpadded bytes go
      // in, so any bytes past the plaintext are zero.
      std::memset(out + written, 0, kBlock);
      std::memcpy(out + written, plain, last);
    }
    std::memset(plain, 0, sizeof plain);
  }
  // The key copy is cleared on every path, success or failure.
  std::memset(keyBuffer, 0, sizeof keyBuffer);
  if (error != CTR_SUCCESS) return 0;
  // outLength may be null; the call still reports success.
  if (outLength != nullptr) *outLength = written + last;
  return 1;
}

}  // namespace kv
