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
// The allocation unit a format gives a volume of `totalBytes` that keeps its file system: the
// capacity's unit (ClusterSizeForCapacity) when the volume made with it is a valid one of that
// type, else the nearest unit that makes one (a FAT32 needs at least 65525 clusters, so a small
// card gets smaller ones; a FAT16 at most 65524, a FAT12 at most 4084). exFAT takes any.
int ClusterSizeForVolume(quint64 totalBytes, const QString& fileSystem, int sectorBytes);

// "%d KB" of bytes / 1000 (integer division): 4096 shows "4 KB", 32768 "32 KB".
QString AllocationUnitText(int bytes);

// The label offered for the card: its own, or the program's name when it has none.
QString DefaultSdName(const QString& currentLabel);

// A line of the check's output as the list shows it: trimmed, line ends turned into blanks.
QString CheckOutputLine(const QString& raw);
// What a check's tool said through its exit status: fsck.exfat 0 clean, 1 corrected, 4 errors
// left, 8 it could not work; fsck.fat 0 clean, 1 errors found (corrected when it was told to
// repair), 2 and above it could not work. -1: the tool did not run to its end.
enum class CheckOutcome { Clean, Corrected, ErrorsLeft, Failed };
CheckOutcome JudgeCheck(const QString& fileSystem, bool repaired, int exitCode);
// The closing line of the check's list for a check that ran (clean or corrected), in the current
// language.
QString CheckOutcomeText(CheckOutcome outcome);

// The window's words, in the current language, for a drive that is a plain folder and for an
// SD name the format tool refuses (`reason`: the tool's own words).
QString NotACardDeviceText(char letter);
QString SdNameRefusedText(const QString& reason);

}  // namespace kv
