#include "common/FileNameTable.h"

#include "common/FileNames.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace kv {

std::array<QString, kFileNameTableSize> FileNameTable;

namespace {
std::vector<std::uint16_t> g_sortOrder;
}  // namespace

int StoreFileName(int index, const QString& path) {
  if (index < 0 || index >= kFileNameTableSize) return 0;
  FileNameTable[static_cast<std::size_t>(index)] = path;
  return 1;
}

QString FileNameAt(int index) {
  if (index < 0 || index >= kFileNameTableSize) return {};
  return FileNameTable[static_cast<std::size_t>(index)];
}

void SortFileNames(int first, int last) {
  first = std::clamp(first, 0, kFileNameTableSize);
  last = std::clamp(last, 0, kFileNameTableSize);
  g_sortOrder.clear();
  if (first >= last) return;
  g_sortOrder.resize(static_cast<std::size_t>(last - first));
  std::iota(g_sortOrder.begin(), g_sortOrder.end(), static_cast<std::uint16_t>(first));
  // Stable, so a listing with duplicate names comes out the same on every run.
  std::stable_sort(g_sortOrder.begin(), g_sortOrder.end(), [](std::uint16_t a, std::uint16_t b) {
    return RecordingKey(FileNameTable[a]).compare(RecordingKey(FileNameTable[b])) < 0;
  });
}

std::span<const std::uint16_t> SortOrder() {
  return g_sortOrder;
}

void FreeSortOrder() {
  g_sortOrder.clear();
  g_sortOrder.shrink_to_fit();
}

void SortStringArray(QStringList& array) {
  // Same result as swapping greater neighbours until a pass is clean: ascending and stable.
  std::stable_sort(array.begin(), array.end(),
                   [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
}

}  // namespace kv
