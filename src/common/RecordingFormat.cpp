#include "common/RecordingFormat.h"

#include "platform/SafeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace kv {
namespace {

constexpr QByteArrayView kPlainBrand = "ftypmp4";
constexpr QByteArrayView kMediaBox = "mdat";
constexpr qint64 kScanBlock = 64 * 1024;

// Restores a random-access device's position when the test is done.
class PositionKeeper {
 public:
  explicit PositionKeeper(QIODevice& device) : device_(device), position_(device.pos()) {}
  ~PositionKeeper() {
    if (!device_.isSequential()) device_.seek(position_);
  }
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

 private:
  QIODevice& device_;
  qint64 position_;
};

bool AllZero(QByteArrayView bytes) {
  for (char c : bytes)
    if (c != 0) return false;
  return true;
}

}  // namespace

int IsEncryptedRecording(const QString& path) {
  QFile file;
  if (!OpenRegularFile(file, path, QIODevice::ReadOnly, Links::Follow)) return 0;
  if (!file.seek(4)) return 1;
  return file.read(kPlainBrand.size()) == kPlainBrand ? 0 : 1;
}

int IsPlainRecording(QIODevice& file) {
  if (!file.isOpen() || !file.isReadable() || file.isSequential()) return 0;
  PositionKeeper keeper(file);
  if (!file.seek(0)) return 0;
  const QByteArray head = file.read(4 + kPlainBrand.size());
  if (head.size() < 4 + kPlainBrand.size()) return 0;
  if (AllZero(QByteArrayView(head).first(4))) return 0;
  if (QByteArrayView(head).sliced(4) != kPlainBrand) return 0;

  // Scan from offset 4 in blocks. `window` keeps the last 7 bytes of the previous block in front
  // of the new one, so a box type and its size split across blocks are still seen whole.
  if (!file.seek(4)) return 0;
  QByteArray window = file.read(kScanBlock);
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = QByteArrayView(window).indexOf(kMediaBox, from);
    if (at >= 0) {
      // The first "mdat" decides. At offset 4 and later its 4 size bytes always lie in the window,
      // because the window starts at offset 4 or keeps 7 bytes of history.
      if (at < 4) return 0;
      return AllZero(QByteArrayView(window).sliced(at - 4, 4)) ? 0 : 1;
    }
    const QByteArray next = file.read(kScanBlock);
    if (next.isEmpty()) return 0;  // end of file (or a read error) before any "mdat"
    const qsizetype keep = std::min<qsizetype>(window.size(), 7);
    window = window.right(keep) + next;
    from = std::max<qsizetype>(0, keep - 3);
  }
}

}  // namespace kv
