/*
 * Writes each input to a file, reads its hidden parts, then deciphers their header with the
 * derived password and with a fixed one.
 */
#include "crypto/EncryptedRecording.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = FuzzFile(data, size, ".mp4");
  const std::optional<kv::HiddenParts> hidden = kv::ReadHiddenParts(path);
  if (!hidden) return 0;
  const QByteArray password = kv::FilePassword(*hidden);
  kv::DecipherHeader(*hidden, password);
  kv::DecipherHeader(*hidden, QByteArrayLiteral("1234"));
  return 0;
}
