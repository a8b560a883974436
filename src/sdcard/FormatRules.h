#pragma once
#include <QString>
#include <QtGlobal>

namespace kv {

// Capacity in the unit the format window shows: total bytes in mebibytes, divided by 1000.
double CapacityGb(quint64 totalBytes);
QString CapacityText(double gb);  // "%.02f GB"

// The allocation unit a card is formatted with, by its capacity: under 10 GB 4096 bytes, under
// 20 GB 8192 bytes, else 16384 bytes.
int ClusterSizeForCapacity(double gb);
// "%d KB" of bytes / 1000 (integer division): 4096 shows "4 KB", 32768 "32 KB".
QString AllocationUnitText(int bytes);

// The label offered for the card: its own, or the program's name when it has none.
QString DefaultSdName(const QString& currentLabel);

// A line of the check's output as the list shows it: trimmed, line ends turned into blanks.
QString CheckOutputLine(const QString& raw);
// A line with a question mark means the check met a problem it cannot handle.
bool IsSeriousCheckLine(const QString& line);

}  // namespace kv
