/*
 * Tests the cipher layer in two parts. The context API is run in its required order (InitContext,
 * key setup, Init, Update, Final) against known answers for ECB, CBC, OFB and CFB, and is also
 * checked for chunked streaming, held-back output and error codes. CryptBuffer is the one-call
 * helper that zero-extends a key to 16 bytes. Through runs one whole operation and stops at the
 * first step that fails; Ecb enciphers single raw blocks so that expected ciphertexts can be built
 * by hand. The CryptBuffer results are also compared with libcrypto's AES-128-CBC as an
 * independent reference.
 */
#include "crypto/Cipher.h"

#include "support/TempDir.h"

#include <QByteArray>

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace kv {
namespace {

// Presents QByteArray storage as the unsigned bytes the cipher API takes; the const overload is
// for input, the other for output written in place.
const uint8_t* U(const QByteArray& a) {
  return reinterpret_cast<const uint8_t*>(a.constData());
}
uint8_t* U(QByteArray& a) {
  return reinterpret_cast<uint8_t*>(a.data());
}
QByteArray Hex(const char* hex) {
  return QByteArray::fromHex(hex);
}

// bytes is filled only when every step succeeds; after a failure bytes stays empty and error holds
// the failing step's code.
struct Outcome {
  uint32_t error = CTR_SUCCESS;
  QByteArray bytes;
};

// One whole operation through the context API; the input goes in chunks of the given sizes
// (repeated), or in one piece when none are given.
Outcome Through(bool encrypt, uint32_t mode, uint32_t padding, const QByteArray& key, const QByteArray& iv,
                const QByteArray& input, const std::vector<int>& chunks = {}) {
  CipherContext c;
  Outcome r;
  // step stores each returned code in r.error and says whether to go on, so the first failure ends
  // the run and keeps its code.
  auto step = [&r](uint32_t e) { return (r.error = e) == CTR_SUCCESS; };
  // An empty iv goes in as a null pointer, which is how the ECB cases and the no-vector cases run.
  if (!step(InitContext(mode, padding, iv.isEmpty() ? nullptr : U(iv), c))) return r;
  // The key length is passed as given, so keys of the wrong length reach key setup and surface its
  // CTR_INVALID_USERKEYLEN.
  if (!step(encrypt ? SetEncryptKey(U(key), key.size(), c) : SetDecryptKey(U(key), key.size(), c))) return r;
  if (!step(encrypt ? EncryptInit(c) : DecryptInit(c))) return r;
  // The 32 spare bytes hold the padding block that PKCS encryption adds at Final.
  QByteArray out(input.size() + 32, '\0');
  uint32_t done = 0;
  qsizetype at = 0;
  // i picks chunk sizes in a cycle, and the last chunk is clipped to what remains; for example,
  // chunks {15, 1} over 31 bytes give 15, 1, 15. With no chunks the whole input goes in one
  // Update, and an empty input skips the loop and goes straight to Final.
  for (size_t i = 0; at < input.size(); ++i) {
    const qsizetype n =
        chunks.empty() ? input.size() : std::min<qsizetype>(chunks[i % chunks.size()], input.size() - at);
    uint32_t written = 0;
    const uint8_t* in = U(input) + at;
    if (!step(encrypt ? EncryptUpdate(c, in, n, U(out) + done, &written)
                      : DecryptUpdate(c, in, n, U(out) + done, &written)))
      return r;
    // Output is appended at done because Update may emit fewer bytes than it was given when it
    // holds data back.
    done += written;
    at += n;
  }
  uint32_t last = 0;
  if (!step(encrypt ? EncryptFinal(c, U(out) + done, &last) : DecryptFinal(c, U(out) + done, &last)))
    return r;
  // Example: 17 bytes under CBC with PKCS padding give 16 bytes from Update and 16 from Final, 32
  // in all.
  r.bytes = out.left(done + last);
  return r;
}

// Enciphers one raw block with no vector and no padding; the padding and CryptBuffer tests build
// their expected blocks from it.
QByteArray Ecb(const QByteArray& key, const QByteArray& block) {
  return Through(true, kModeEcb, kPaddingNone, key, {}, block).bytes;
}

// XORs byte by byte over a's length, so b must be at least as long as a.
QByteArray Xor(QByteArray a, const QByteArray& b) {
  for (qsizetype i = 0; i < a.size(); ++i) a[i] = static_cast<char>(a[i] ^ b[i]);
  return a;
}

// Gives fixed bytes i*7+3, so chunked and one-shot runs see the same data; for example, Pattern(3)
// is 03 0a 11.
QByteArray Pattern(int n) {
  QByteArray a(n, '\0');
  for (int i = 0; i < n; ++i) a[i] = static_cast<char>(i * 7 + 3);
  return a;
}

// Key, vector and four-block plaintext shared by the mode known-answer cases and the streaming
// tests.
const QByteArray kSpKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const QByteArray kSpIv = Hex("000102030405060708090a0b0c0d0e0f");
const QByteArray kSpPlain =
    Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// One plaintext under 16-, 24- and 32-byte keys, each checked in both directions, so all three key
// lengths are proven to work in ECB.
TEST(CipherTest, BlockFunctionKnownAnswers) {
  const QByteArray plain = Hex("00112233445566778899aabbccddeeff");
  struct Case {
    const char* key;
    const char* cipher;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Outcome enc = Through(true, kModeEcb, kPaddingNone, Hex(c.key), {}, plain);
    ASSERT_EQ(enc.error, CTR_SUCCESS);
    EXPECT_EQ(enc.bytes.toHex(), c.cipher);
    const Outcome dec = Through(false, kModeEcb, kPaddingNone, Hex(c.key), {}, Hex(c.cipher));
    ASSERT_EQ(dec.error, CTR_SUCCESS);
    EXPECT_EQ(dec.bytes, plain);
  }
}

TEST(CipherTest, ModeKnownAnswers) {
  struct Case {
    uint32_t mode;
    const char* cipher;
  };
  // OFB and CFB share their first cipher block because both XOR the first plaintext block with the
  // enciphered vector; they differ from the second block on.
  const Case cases[] = {
      {kModeCbc,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {kModeOfb,
       "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
       "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
      {kModeCfb,
       "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
       "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const Outcome enc = Through(true, c.mode, kPaddingNone, kSpKey, kSpIv, kSpPlain);
    ASSERT_EQ(enc.error, CTR_SUCCESS);
    EXPECT_EQ(enc.bytes.toHex(), c.cipher);
    const Outcome dec = Through(false, c.mode, kPaddingNone, kSpKey, kSpIv, Hex(c.cipher));
    ASSERT_EQ(dec.error, CTR_SUCCESS);
    EXPECT_EQ(dec.bytes, kSpPlain);
  }
}

// Every mode with PKCS padding must give the same bytes whether the input is fed whole or in
// uneven chunks, and must decrypt back the same way; the lengths 15, 16 and 17 sit on either side
// of the block edge.
TEST(CipherTest, ChunkedStreamingEqualsOneShot) {
  const std::vector<std::vector<int>> chunkings = {{1}, {7, 3, 16, 17}, {15, 1}, {33, 5}};
  const uint32_t modes[] = {kModeEcb, kModeCbc, kModeOfb, kModeCfb};
  for (uint32_t mode : modes) {
    for (int length : {0, 1, 15, 16, 17, 31, 100, 160}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << length << " bytes");
      const QByteArray plain = Pattern(length);
      // whole is the reference ciphertext. For 16 bytes under ECB or CBC it is (16 / 16 + 1) * 16
      // = 32 bytes, because a full padding block is added.
      const Outcome whole = Through(true, mode, kPaddingPkcs, kSpKey, kSpIv, plain);
      ASSERT_EQ(whole.error, CTR_SUCCESS);
      // Block modes pad to a whole block; the stream modes give as many bytes as they got.
      EXPECT_EQ(whole.bytes.size(), mode <= kModeCbc ? (length / 16 + 1) * 16 : length);
      for (const std::vector<int>& chunks : chunkings) {
        const Outcome enc = Through(true, mode, kPaddingPkcs, kSpKey, kSpIv, plain, chunks);
        EXPECT_EQ(enc.error, CTR_SUCCESS);
        EXPECT_EQ(enc.bytes, whole.bytes);
        // Decryption is chunked too, so chunks that end mid-block or right on the held-back block
        // must still leave the padding for Final to strip.
        const Outcome dec = Through(false, mode, kPaddingPkcs, kSpKey, kSpIv, whole.bytes, chunks);
        EXPECT_EQ(dec.error, CTR_SUCCESS);
        EXPECT_EQ(dec.bytes, plain);
      }
    }
  }
}

// Encryption and stream-mode decryption emit each whole block at once; ECB/CBC decryption keeps
// the last whole block back for the padding check.
TEST(CipherTest, UpdateHoldsBackOnlyForBlockModeDecryption) {
  struct Case {
    bool encrypt;
    uint32_t mode;
    int input;
    uint32_t emitted;
  };
  // Decrypting 32 CBC bytes emits 16, because the second block may be the padding one. Decrypting
  // 17 emits 16, because a later byte shows the first block is not the last. The stream modes
  // still emit only whole blocks: 33 CFB bytes give 32.
  const Case cases[] = {
      {true, kModeCbc, 15, 0},   {true, kModeCbc, 16, 16},  {true, kModeEcb, 40, 32},
      {false, kModeCbc, 16, 0},  {false, kModeEcb, 16, 0},  {false, kModeCbc, 17, 16},
      {false, kModeCbc, 32, 16}, {false, kModeOfb, 16, 16}, {false, kModeCfb, 33, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encrypt << " mode " << c.mode << " " << c.input);
    CipherContext ctx;
    ASSERT_EQ(InitContext(c.mode, kPaddingPkcs, nullptr, ctx), CTR_SUCCESS);
    // The encrypt key is set for the decryption cases as well, since only the emitted counts are
    // checked, not the bytes.
    ASSERT_EQ(SetEncryptKey(U(kSpKey), 16, ctx), CTR_SUCCESS);
    ASSERT_EQ(c.encrypt ? EncryptInit(ctx) : DecryptInit(ctx), CTR_SUCCESS);
    const QByteArray in = Pattern(c.input);
    QByteArray out(c.input + 16, '\0');
    // written starts at 99, so a call that never sets it cannot pass as having emitted 0.
    uint32_t written = 99;
    const uint32_t e = c.encrypt ? EncryptUpdate(ctx, U(in), c.input, U(out), &written)
                                 : DecryptUpdate(ctx, U(in), c.input, U(out), &written);
    EXPECT_EQ(e, CTR_SUCCESS);
    EXPECT_EQ(written, c.emitted);
  }
}

TEST(CipherTest, ErrorCodes) {
  const QByteArray key = kSpKey;
  // A single block whose plaintext ends in `last` (and, for `tail`, the byte before it).
  auto badPadding = [&key](char last, char beforeLast) {
    QByteArray plain(16, '\x03');
    plain[14] = beforeLast;
    plain[15] = last;
    return Through(false, kModeCbc, kPaddingPkcs, key, {}, Ecb(key, plain)).error;
  };
  // Sets up CBC encryption and runs one Update on buffers the case chooses, to test how input and
  // output may overlap.
  auto update = [&key](const uint8_t* in, uint32_t n, uint8_t* out) {
    CipherContext c;
    InitContext(kModeCbc, kPaddingPkcs, nullptr, c);
    SetEncryptKey(U(key), 16, c);
    EncryptInit(c);
    uint32_t written = 0;
    return EncryptUpdate(c, in, n, out, &written);
  };
  // buffer is 80 bytes, so writing 32 bytes from offset 0 or 8 stays in range. In-place or
  // overlapping input of 32 bytes is refused, while 15 bytes, less than a block, pass.
  QByteArray buffer = Pattern(80);
  struct Case {
    const char* name;
    std::function<uint32_t()> run;
    uint32_t expected;
  };
  // Modes 0 and 5 and padding 3 fail as CTR_FATAL_ERROR. Keys of 15, 20 and 33 bytes fail as
  // CTR_INVALID_USERKEYLEN before any data goes in. Unpadded partial input is CTR_DATA_LEN_ERROR
  // when encrypting, and a length that is not a multiple of 16 is CTR_CIPHER_LEN_ERROR when
  // decrypting.
  const Case cases[] = {
      {"mode 0", [&] { return Through(true, 0, kPaddingPkcs, key, {}, Pattern(16)).error; }, CTR_FATAL_ERROR},
      {"mode 5", [&] { return Through(true, 5, kPaddingPkcs, key, {}, Pattern(16)).error; }, CTR_FATAL_ERROR},
      {"padding 3", [&] { return Through(true, kModeCbc, 3, key, {}, Pattern(16)).error; }, CTR_FATAL_ERROR},
      {"key of 20 bytes", [&] { return Through(true, kModeCbc, kPaddingPkcs, Pattern(20), {}, {}).error; },
       CTR_INVALID_USERKEYLEN},
      {"key of 15 bytes", [&] { return Through(false, kModeCbc, kPaddingPkcs, Pattern(15), {}, {}).error; },
       CTR_INVALID_USERKEYLEN},
      {"key of 33 bytes", [&] { return Through(true, kModeCbc, kPaddingPkcs, Pattern(33), {}, {}).error; },
       CTR_INVALID_USERKEYLEN},
      {"ECB unpadded partial",
       [&] { return Through(true, kModeEcb, kPaddingNone, key, {}, Pattern(20)).error; }, CTR_DATA_LEN_ERROR},
      {"CBC unpadded partial",
       [&] { return Through(true, kModeCbc, kPaddingNone, key, {}, Pattern(15)).error; }, CTR_DATA_LEN_ERROR},
      {"CBC cipher of 20", [&] { return Through(false, kModeCbc, kPaddingPkcs, key, {}, Pattern(20)).error; },
       CTR_CIPHER_LEN_ERROR},
      {"ECB cipher of 8", [&] { return Through(false, kModeEcb, kPaddingNone, key, {}, Pattern(8)).error; },
       CTR_CIPHER_LEN_ERROR},
      {"pad byte 0", [&] { return badPadding('\0', '\0'); }, CTR_PAD_CHECK_ERROR},
      {"pad byte 17", [&] { return badPadding('\x11', '\x11'); }, CTR_PAD_CHECK_ERROR},
      {"pad bytes differ", [&] { return badPadding('\x03', '\x04'); }, CTR_PAD_CHECK_ERROR},
      {"same buffer", [&] { return update(U(buffer), 32, U(buffer)); }, CTR_FATAL_ERROR},
      {"overlapping buffers", [&] { return update(U(buffer) + 8, 32, U(buffer)); }, CTR_FATAL_ERROR},
      {"same buffer below a block", [&] { return update(U(buffer), 15, U(buffer)); }, CTR_SUCCESS},
      {"update before init",
       [&] {
         // A context that never went through InitContext and EncryptInit refuses Update with
         // CTR_USAGE_ERROR.
         CipherContext c;
         uint32_t n = 0;
         return EncryptUpdate(c, U(buffer), 32, U(buffer) + 40, &n);
       },
       CTR_USAGE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.expected);
  }

  const uint32_t codes[] = {CTR_FATAL_ERROR,    CTR_INVALID_USERKEYLEN, CTR_PAD_CHECK_ERROR,
                            CTR_DATA_LEN_ERROR, CTR_CIPHER_LEN_ERROR,   CTR_USAGE_ERROR,
                            CTR_KEYFILE_ERROR};
  const char* names[] = {"CTR_FATAL_ERROR",    "CTR_INVALID_USERKEYLEN", "CTR_PAD_CHECK_ERROR",
                         "CTR_DATA_LEN_ERROR", "CTR_CIPHER_LEN_ERROR",   "CTR_USAGE_ERROR",
                         "CTR_KEYFILE_ERROR"};
  // Each error code must map to its own name.
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_STREQ(CipherErrorName(codes[i]), names[i]);
  // An unknown code gives a null name.
  EXPECT_EQ(CipherErrorName(0x1234), nullptr);
}

// CryptBuffer as the rest of the program uses it.
class CryptBufferTest : public testing::Test {
 protected:
  // Direction 0 encrypts and 1 decrypts. The output is prefilled with 0xaa and the length starts
  // at 12345, so bytes or lengths left untouched show up. On result 1 the first length bytes are
  // returned, otherwise nothing; ok and area expose the raw result and the whole output area.
  static QByteArray Crypt(int direction, const QByteArray& in, const QByteArray& key, int* ok = nullptr,
                          QByteArray* area = nullptr) {
    QByteArray out(in.size() + 16, '\xaa');
    uint32_t length = 12345;
    // A null QByteArray becomes a null key pointer, which the tests use to select the built-in
    // key.
    const int r = CryptBuffer(direction, U(in), in.size(), U(out), &length, key.isNull() ? nullptr : U(key),
                              key.size());
    if (ok) *ok = r;
    if (area) *area = out;
    return r == 1 ? out.left(length) : QByteArray();
  }
  // Zero-extends a key of at most 16 bytes; for example, "secret" (6 bytes) gains 10 zero bytes.
  static QByteArray Key16(const QByteArray& key) { return key + QByteArray(16 - key.size(), '\0'); }

  test::TempHome home_;  // a data root without a settings file: the built-in key is the default
};

TEST_F(CryptBufferTest, PaddingEdgeCases) {
  const QByteArray key = "secret";
  const QByteArray fullPad(16, '\x10');

  // Even an empty plaintext yields one block: 16 bytes of 0x10 padding, enciphered with the
  // zero-extended key, equal to raw ECB because the vector is zero.
  const QByteArray empty = Crypt(0, QByteArray(""), key);
  EXPECT_EQ(empty, Ecb(Key16(key), fullPad));

  const QByteArray plain = Pattern(128);
  // 128 bytes give 144, because a whole padding block is added.
  const QByteArray cipher = Crypt(0, plain, key);
  ASSERT_EQ(cipher.size(), 144);
  // Checks the CBC chaining: the last cipher block is the padding block XORed with the previous
  // cipher block (bytes 112 to 127) and then enciphered.
  EXPECT_EQ(cipher.right(16), Ecb(Key16(key), Xor(fullPad, cipher.mid(112, 16))));
  EXPECT_EQ(Crypt(1, cipher, key), plain);

  // A short password: one block, and back with its length and zero bytes behind it.
  const QByteArray block = Crypt(0, "ab12CD", key);
  ASSERT_EQ(block.size(), 16);
  QByteArray area;
  int ok = 0;
  EXPECT_EQ(Crypt(1, block, key, &ok, &area), "ab12CD");
  EXPECT_EQ(ok, 1);
  // The ten bytes after the six returned ones read zero, not the 0xaa fill, so the rest of the
  // deciphered block is cleared.
  EXPECT_EQ(area.mid(6, 10), QByteArray(10, '\0'));
}

TEST_F(CryptBufferTest, FailuresLeaveTheOutputAlone) {
  const QByteArray key = "secret";
  // A plaintext ending in 0 or 17 has bad padding, so decryption must report 0 and leave all 32
  // output bytes at the 0xaa fill.
  for (char last : {'\0', '\x11'}) {
    SCOPED_TRACE(int(last));
    QByteArray plain(16, 'x');
    plain[15] = last;
    QByteArray area;
    int ok = 1;
    Crypt(1, Ecb(Key16(key), plain), key, &ok, &area);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(area, QByteArray(32, '\xaa'));
  }
  // 1025 bytes are refused in both directions, and all 1041 output bytes keep their fill.
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    const QByteArray big(1025, 'x');
    QByteArray area;
    int ok = 1;
    Crypt(direction, big, key, &ok, &area);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(area, QByteArray(1041, '\xaa'));
  }
  int ok = 0;
  // Exactly 1024 bytes still encrypt, so the limit lies between 1024 and 1025.
  Crypt(0, QByteArray(1024, 'x'), key, &ok);
  EXPECT_EQ(ok, 1);
}

TEST_F(CryptBufferTest, KeyIsCutOrZeroExtendedToSixteenBytes) {
  const QByteArray plain = "dash camera";
  const QByteArray longKey = Pattern(48);
  // The reference ciphertext under the first 16 bytes of the 48-byte pattern key.
  const QByteArray expected = Crypt(0, plain, longKey.left(16));
  // Lengths the AES key expansion refuses still work: only the first 16 bytes count.
  for (int length : {16, 20, 32, 40, 48}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(Crypt(0, plain, longKey.left(length)), expected);
  }
  // A 4-byte key behaves as itself padded with zeros to 16 bytes.
  EXPECT_EQ(Crypt(0, plain, "abcd"), Crypt(0, plain, Key16("abcd")));
  // An absent key gives the same result as the built-in default key written out as 16 bytes.
  EXPECT_EQ(Crypt(0, plain, QByteArray()), Crypt(0, plain, QByteArray("quorvelstaging\0\0", 16)));
}

TEST_F(CryptBufferTest, BuiltInKeyComesFromTheSettings) {
  // With a settings file that has CAMERA_KEY in its SERVICES section, the built-in key comes from
  // there, and the null-key path of CryptBuffer uses it.
  home_.Write("Env_Setup.txt", "[SERVICES]\r\nCAMERA_KEY=otherkey\r\n");
  EXPECT_EQ(BuiltInCameraKey(), "otherkey");
  EXPECT_EQ(Crypt(0, "1234", QByteArray()), Crypt(0, "1234", "otherkey"));
}

// libcrypto's own AES-128-CBC with PKCS padding and a zero vector: the reference, always there
// (the viewer links it), so this check can never be skipped.
QByteArray ReferenceEncrypt(const QByteArray& key, const QByteArray& plain) {
  // The context is freed whether or not the steps succeeded. A failure is flagged through
  // EXPECT_TRUE, but the bytes are still returned.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const unsigned char iv[16] = {};
  QByteArray out(plain.size() + 16, '\0');
  int n = 0, tail = 0;
  const bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, U(key), iv) == 1 &&
                  EVP_EncryptUpdate(ctx, U(out), &n, U(plain), static_cast<int>(plain.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx, U(out) + n, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_TRUE(ok);
  // n from Update plus tail from Final give the length of the ciphertext.
  out.resize(n + tail);
  return out;
}

// Byte-for-byte the same as libcrypto with the same key and a zero vector.
TEST_F(CryptBufferTest, MatchesLibcrypto) {
  // CryptBuffer zero-extends "pass12" itself, so the reference is given the same 16 bytes through
  // Key16.
  const QByteArray key = Key16("pass12");
  for (int length : {0, 1, 15, 16, 17, 128, 1000, 1024}) {
    SCOPED_TRACE(length);
    const QByteArray plain = Pattern(length);
    const QByteArray reference = ReferenceEncrypt(key, plain);
    // The reference length confirms the padding rule; for example, 1000 bytes give (1000 / 16 + 1)
    // * 16 = 1008.
    ASSERT_EQ(reference.size(), (length / 16 + 1) * 16);
    EXPECT_EQ(Crypt(0, plain, "pass12"), reference);
    // 1024 bytes encipher to 1040, more than the helper takes back.
    if (reference.size() <= 1024) {
      EXPECT_EQ(Crypt(1, reference, "pass12"), plain);
    }
  }
}

}  // namespace
}  // namespace kv
