/*
 * Converts text between UTF-16 and one process-wide 8-bit code page through iconv. The code page
 * name sits in a mutex-guarded global; SetAnsiCodePage stores a name only after a trial iconv_open
 * succeeds, and each conversion reads it once through CodePage. Convert does the work for both
 * directions, filling a fixed output buffer repeatedly and putting a replacement in place of each
 * sequence iconv rejects. WideToAnsi and AnsiToWide copy a converted result into a caller's buffer
 * only when it fits.
 */
#include "platform/TextCodec.h"

#include <QMutex>

#include <iconv.h>
#include <cerrno>
#include <cstring>

namespace kv {
namespace {

QMutex g_mutex;
QByteArray g_codePage = kDefaultAnsiCodePage;

// Returns a copy, so the lock is not held while iconv runs.
QByteArray CodePage() {
  QMutexLocker lock(&g_mutex);
  return g_codePage;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // iconv_open reports failure as (iconv_t)-1, so the destructor closes only a descriptor that was
  // opened.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Runs iconv over the whole input; on a sequence it cannot convert it writes `replacement` and
// skips `skip` input bytes, so a bad character never loses the rest of the text.
QByteArray Convert(const char* to, const char* from, QByteArrayView input, QByteArrayView replacement,
                   size_t skip) {
  Iconv cd(to, from);
  // A pair of encodings iconv cannot open gives an empty result, not the input.
  if (!cd.ok()) return {};
  QByteArray out;
  char* in = const_cast<char*>(input.data());
  size_t inLeft = static_cast<size_t>(input.size());
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    // Bytes iconv produced before stopping are kept even when the call failed.
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    // Any result but -1 means the whole input was converted.
    if (r != static_cast<size_t>(-1)) break;
    // E2BIG only means the 1024-byte buffer is full; the next pass starts with it empty.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end).
    out.append(replacement.data(), replacement.size());
    // The min keeps a truncated tail from being overrun: with skip 2 and 1 byte left, the step is
    // 1 and the loop ends.
    const size_t step = std::min(skip, inLeft);
    in += step;
    inLeft -= step;
    // Resets the conversion state before going on after the skipped bytes.
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

void SetAnsiCodePage(const QString& name) {
  QByteArray wanted = name.trimmed().toLatin1();
  if (wanted.isEmpty()) wanted = kDefaultAnsiCodePage;
  {
    // Probed in the direction ToAnsi uses; the descriptor is closed at the end of this block,
    // before the lock is taken.
    Iconv probe(wanted.constData(), "UTF-16LE");
    if (!probe.ok()) wanted = kDefaultAnsiCodePage;
  }
  QMutexLocker lock(&g_mutex);
  g_codePage = wanted;
}

QString AnsiCodePage() {
  return QString::fromLatin1(CodePage());
}

QByteArray ToAnsi(QStringView wide) {
  if (wide.isEmpty()) return {};
  const QByteArrayView bytes(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
  // A surrogate pair that cannot be converted is skipped as two units, each giving a '?'.
  return Convert(CodePage().constData(), "UTF-16LE", bytes, "?", 2);
}

QString FromAnsi(QByteArrayView text) {
  if (text.isEmpty()) return {};
  const QByteArray utf16 = Convert("UTF-16LE", CodePage().constData(), text, "\xFD\xFF", 1);
  // Each UTF-16 unit is two bytes, so the byte count is halved.
  return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

int WideToAnsi(const char16_t* wide, char* buffer, int bufferSize) {
  if (!wide || !buffer) return 0;
  const QByteArray text = ToAnsi(QStringView(wide));
  // The terminator needs one more byte: 3 converted bytes need a bufferSize of at least 4.
  if (bufferSize < 0 || text.size() + 1 > bufferSize) return 0;
  std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()));
  buffer[text.size()] = '\0';
  return 1;
}

int AnsiToWide(const char* text, char16_t* buffer, int bufferSize) {
  if (!text || !buffer) return 0;
  const QString wide = FromAnsi(QByteArrayView(text, static_cast<qsizetype>(std::strlen(text))));
  // bufferSize counts char16_t units here, and nothing is written after the last character.
  if (wide.size() > bufferSize) return 0;
  std::memcpy(buffer, wide.utf16(), static_cast<size_t>(wide.size()) * 2);
  return static_cast<int>(wide.size());
}

}  // namespace kv
