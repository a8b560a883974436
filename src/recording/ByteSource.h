#pragma once
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <span>

namespace kv {

// Random-access reading of a recording's bytes, so the metadata reader reads a plain file and an
// encrypted one (whose deciphered header lives in memory) the same way, without a copy.
class ByteSource {
 public:
  virtual ~ByteSource();
  // The number of bytes now in the source; 0 when nothing can be read.
  virtual qint64 Size() const = 0;
  // Fills `buffer` with bytes [offset, offset + length). False, with the buffer's content
  // unspecified, when that range is not wholly inside the source or the read fails.
  virtual bool ReadAt(qint64 offset, void* buffer, qint64 length) = 0;
};

// A file on disk, opened read-only for the source's lifetime.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(const QString& path);
  bool IsOpen() const;
  qint64 Size() const override;
  bool ReadAt(qint64 offset, void* buffer, qint64 length) override;

 private:
  mutable QFile m_file;
};

// Bytes held in memory (not copied: they must outlive the source), read as a file would be.
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  qint64 Size() const override { return static_cast<qint64>(bytes_.size()); }
  bool ReadAt(qint64 offset, void* buffer, qint64 length) override;

 private:
  std::span<const uint8_t> bytes_;
};

// A file whose first 128 bytes are replaced by a header held in memory: an encrypted recording
// read through its deciphered header. The size is the file's.
class PatchedHeaderSource : public ByteSource {
 public:
  static constexpr qint64 kHeaderSize = 128;

  PatchedHeaderSource(const QString& path, std::span<const uint8_t, kHeaderSize> header);
  bool IsOpen() const;
  qint64 Size() const override;
  bool ReadAt(qint64 offset, void* buffer, qint64 length) override;

 private:
  FileByteSource file_;
  std::array<uint8_t, kHeaderSize> header_;
};

// True when [offset, offset + length) lies within [0, size); safe from overflow for any input.
bool RangeInside(qint64 offset, qint64 length, qint64 size);

}  // namespace kv
