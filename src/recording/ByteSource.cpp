#include "recording/ByteSource.h"

#include "platform/SafeFile.h"

#include <algorithm>
#include <cstring>

namespace kv {

ByteSource::~ByteSource() = default;

bool RangeInside(qint64 offset, qint64 length, qint64 size) {
  return offset >= 0 && length >= 0 && size >= 0 && offset <= size && length <= size - offset;
}

// Unbuffered: the reader jumps between a few far-apart boxes, so read-ahead would only waste.
// Only a regular file: a FIFO named like a recording would block the reader for good.
FileByteSource::FileByteSource(const QString& path) {
  OpenRegularFile(m_file, path, QIODevice::ReadOnly | QIODevice::Unbuffered, Links::Follow);
}

bool FileByteSource::IsOpen() const {
  return m_file.isOpen();
}

qint64 FileByteSource::Size() const {
  // Asked afresh each time: a file on a card may be cut or grown while we look at it.
  return m_file.isOpen() ? std::max<qint64>(m_file.size(), 0) : 0;
}

bool FileByteSource::ReadAt(qint64 offset, void* buffer, qint64 length) {
  if (!m_file.isOpen() || !RangeInside(offset, length, Size())) return false;
  if (length == 0) return true;
  if (!m_file.seek(offset)) return false;
  char* out = static_cast<char*>(buffer);
  qint64 done = 0;
  while (done < length) {
    const qint64 got = m_file.read(out + done, length - done);
    // 0 means the file became shorter after the size check; only whole reads count.
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

bool MemoryByteSource::ReadAt(qint64 offset, void* buffer, qint64 length) {
  if (!RangeInside(offset, length, Size())) return false;
  if (length > 0) std::memcpy(buffer, bytes_.data() + offset, static_cast<size_t>(length));
  return true;
}

PatchedHeaderSource::PatchedHeaderSource(const QString& path, std::span<const uint8_t, kHeaderSize> header)
    : file_(path) {
  std::copy(header.begin(), header.end(), header_.begin());
}

bool PatchedHeaderSource::IsOpen() const {
  return file_.IsOpen();
}

qint64 PatchedHeaderSource::Size() const {
  return file_.Size();
}

bool PatchedHeaderSource::ReadAt(qint64 offset, void* buffer, qint64 length) {
  if (!file_.IsOpen() || !RangeInside(offset, length, Size())) return false;
  char* out = static_cast<char*>(buffer);
  if (offset < kHeaderSize && length > 0) {
    const qint64 fromHeader = std::min(length, kHeaderSize - offset);
    std::memcpy(out, header_.data() + offset, static_cast<size_t>(fromHeader));
    out += fromHeader;
    offset += fromHeader;
    length -= fromHeader;
  }
  return length == 0 || file_.ReadAt(offset, out, length);
}

}  // namespace kv
