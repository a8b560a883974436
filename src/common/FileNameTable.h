#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>

namespace kv {

inline constexpr int kFileNameTableSize = 7000;

// The process-wide table of file paths that the SD download, the event report and the detail
// search fill, one listing at a time. A slot holds the whole path: cutting a long path would make
// it name another file.
extern std::array<QString, kFileNameTableSize> FileNameTable;

// Stores `path` in slot `index`; 1 on success, 0 (nothing touched) when the index is out of range.
int StoreFileName(int index, const QString& path);
// The path in slot `index`, empty for an out-of-range index.
QString FileNameAt(int index);

// Sorts the slots first .. last-1 by their last 24 characters (the recording name, which orders
// recordings by time) into SortOrder. The range is clamped to the table; an empty range gives an
// empty order. Equal keys keep their slot order. Replaces any earlier order.
void SortFileNames(int first, int last);
// After SortFileNames, entry k is the slot of the k-th name in ascending order.
std::span<const std::uint16_t> SortOrder();
void FreeSortOrder();

// Sorts ascending by case-sensitive text comparison; equal texts keep their order.
void SortStringArray(QStringList& array);

}  // namespace kv
