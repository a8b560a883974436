/*
 * Supplies the SD window's format and check rules. It converts a byte count to the GB figure shown
 * and picks an allocation unit by capacity. For FAT types it then halves or doubles that unit
 * until the resulting cluster count fits the type's range. It also turns a check tool's exit code
 * into an outcome and a sentence. The functions keep no state of their own, and the texts read the
 * language at each call.
 */
#include "sdcard/FormatRules.h"

#include "settings/TextTable.h"

namespace kv {

// Shifting by 20 drops every byte below a full MiB before the division, so 16 GiB (17179869184
// bytes) gives 16384 MiB and shows as 16.384.
double CapacityGb(quint64 totalBytes) {
  return static_cast<double>(totalBytes >> 20) / 1000.0;
}

QString CapacityText(double gb) {
  // The format rounds to two decimals, so 16.384 becomes "16.38 GB".
  return QString::asprintf("%.02f GB", gb);
}

// The limits are in CapacityGb's unit, MiB divided by 1000, so 10.0 means 10000 MiB; a 16 GiB card
// (16.384) gets 8192.
int ClusterSizeForCapacity(double gb) {
  if (gb < 10.0) return 4096;
  if (gb < 20.0) return 8192;
  return 16384;
}

namespace {

// Clusters of a FAT volume made with `cluster` bytes a cluster, as mkfs.fat lays it out: reserved
// sectors, two FATs of `entryBits` a cluster, a fixed root folder for FAT12 and FAT16.
quint64 FatClusters(quint64 totalBytes, int cluster, int entryBits, int sectorBytes) {
  // FAT32 reserves 32 sectors and the other types one; FAT12 and FAT16 also lose a fixed root area
  // of 512 × 32 = 16384 bytes.
  const quint64 reserved = entryBits == 32 ? 32ULL * sectorBytes : quint64(sectorBytes);
  const quint64 root = entryBits == 32 ? 0 : 512ULL * 32;
  // A volume that cannot even hold these areas counts 0 clusters, which is below every FAT32 and
  // FAT16 minimum, so the caller then halves the unit down to the sector size.
  if (totalBytes <= reserved + root) return 0;
  // Each cluster costs its bytes and one entry in each FAT.
  return (totalBytes - reserved - root) * 8 / (quint64(cluster) * 8 + 2ULL * entryBits);
}

}  // namespace

// Begins with the capacity rule and, only for a FAT type, halves the unit while the count is too
// low and doubles it while too high. Example: a 1 GiB FAT16 volume starts at 4096 (1.024 GB). It
// counts 261884, 131006 and then 65518 clusters, all above 65268, so it doubles three times. At
// 32768 it counts 32763 and stops there.
int ClusterSizeForVolume(quint64 totalBytes, const QString& fileSystem, int sectorBytes) {
  int cluster = ClusterSizeForCapacity(CapacityGb(totalBytes));
  // A cluster holds at least one sector, so the halving loop stops at the sector size; any size
  // reported below 512 is treated as 512.
  const int sector = sectorBytes >= 512 ? sectorBytes : 512;
  // The type name is compared in upper case, so "fat32" and "FAT32" match alike.
  const QString fs = fileSystem.toUpper();
  const int bits = fs == QLatin1String("FAT32")   ? 32
                   : fs == QLatin1String("FAT16") ? 16
                   : fs == QLatin1String("FAT12") ? 12
                                                  : 0;
  // exFAT, any unknown type name and a zero size keep the capacity's unit unchanged.
  if (bits == 0 || totalBytes == 0) return cluster;
  // A margin keeps the count clear of the limits the layout's rounding could cross.
  constexpr quint64 kMargin = 256;
  // FAT12 has no lower bound here, so its unit is never halved; FAT32 needs 65781 clusters and
  // FAT16 4341.
  const quint64 minimum = bits == 32 ? 65525 + kMargin : bits == 16 ? 4085 + kMargin : 0;
  // FAT12 keeps a smaller margin of 16 below its limit, giving 4068.
  const quint64 maximum = bits == 32 ? 0x0FFFFFF5 - kMargin : bits == 16 ? 65524 - kMargin : 4084 - 16;
  // Doubling stops at 65536 and halving at the sector size, so a volume too large or too small for
  // its type can still come back with a count outside the range.
  constexpr int kLargest = 65536;
  while (cluster > sector && FatClusters(totalBytes, cluster, bits, sector) < minimum) cluster /= 2;
  while (cluster < kLargest && FatClusters(totalBytes, cluster, bits, sector) > maximum) cluster *= 2;
  return cluster;
}

// Division is by 1000, not 1024, so 65536 shows "65 KB".
QString AllocationUnitText(int bytes) {
  return QStringLiteral("%1 KB").arg(bytes / 1000);
}

// A label that is null or empty is replaced by the fixed program name.
QString DefaultSdName(const QString& currentLabel) {
  return currentLabel.isEmpty() ? QStringLiteral("Kestrivane") : currentLabel;
}

// The text is cut to 512 UTF-16 units before trimming. Inner line breaks become blanks, so one
// chunk of tool output fills one list row.
QString CheckOutputLine(const QString& raw) {
  QString line = raw.left(512).trimmed();
  line.replace(u'\n', u' ');
  line.replace(u'\r', u' ');
  return line;
}

// Only "exFAT", matched in any case, uses the exFAT codes; every other name, unknown ones
// included, follows the FAT rule. A -1 for a tool that did not finish falls to the default and
// becomes Failed under either rule.
CheckOutcome JudgeCheck(const QString& fileSystem, bool repaired, int exitCode) {
  if (fileSystem.compare(QLatin1String("exFAT"), Qt::CaseInsensitive) == 0) {
    switch (exitCode) {
      case 0:
        return CheckOutcome::Clean;
      case 1:
        return CheckOutcome::Corrected;
      case 4:
        return CheckOutcome::ErrorsLeft;
      default:
        return CheckOutcome::Failed;
    }
  }
  switch (exitCode) {
    case 0:
      return CheckOutcome::Clean;
    case 1:
      // For a FAT check, code 1 counts as corrected only when the check ran in repair mode; a
      // read-only check that found errors reports them as left.
      return repaired ? CheckOutcome::Corrected : CheckOutcome::ErrorsLeft;
    default:
      return CheckOutcome::Failed;
  }
}

// Failed, and any value outside the enum, leaves the switch and gets the closing "could not" line.
QString CheckOutcomeText(CheckOutcome outcome) {
  const bool korean = GetLanguage() == kKorean;
  switch (outcome) {
    case CheckOutcome::Clean:
      return korean ? QStringLiteral("오류가 없습니다.") : QStringLiteral("No errors were found.");
    case CheckOutcome::Corrected:
      return korean ? QStringLiteral("오류를 찾아 고쳤습니다.")
                    : QStringLiteral("Errors were found and corrected.");
    case CheckOutcome::ErrorsLeft:
      return korean ? QStringLiteral("고치지 않은 오류가 있습니다.")
                    : QStringLiteral("Errors were found and left as they are.");
    case CheckOutcome::Failed:
      break;
  }
  return korean ? QStringLiteral("검사하지 못했습니다.") : QStringLiteral("The check could not be done.");
}

QString NotACardDeviceText(char letter) {
  // The letter is used as given, so a lowercase 'e' shows "e:".
  const QString drive = QStringLiteral("%1:").arg(QLatin1Char(letter));
  if (GetLanguage() == kKorean)
    return QStringLiteral("%1 는 SD 카드 장치가 아닙니다.\nSD 카드만 포맷하거나 검사할 수 있습니다.")
        .arg(drive);
  return QStringLiteral("%1 is not a card device.\nOnly an SD card can be formatted or checked.").arg(drive);
}

// The tool's own reason is placed in parentheses on the message's last line, in whichever language
// is current.
QString SdNameRefusedText(const QString& reason) {
  if (GetLanguage() == kKorean)
    return QStringLiteral(
               "이 SD 이름은 카드에 쓸 수 없습니다.\n영문자, 숫자, 빈칸으로 11자까지 쓰십시오.\n(%1)")
        .arg(reason);
  return QStringLiteral(
             "This SD name cannot be written on the card.\nPlease use up to 11 letters, digits and "
             "blanks.\n(%1)")
      .arg(reason);
}

}  // namespace kv
