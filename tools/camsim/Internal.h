#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

// Helpers shared by the camsim sources; not part of the library's interface.
namespace kv::camsim_detail {

// Records `why` as CamSimError() and returns false, so a failure is one line.
bool Fail(const QString& why);

// Writes `bytes` as the whole new content of `path` (through a temporary file and a rename).
bool WriteWhole(const QString& path, const QByteArray& bytes);

inline void AppendBigEndian32(QByteArray& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

inline void AppendLittleEndian32(QByteArray& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.append(b, 4);
}

}  // namespace kv::camsim_detail
