#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace kv {

// Kinds of drive, numbered as the program has always numbered them.
enum class DriveType : int { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3 };

struct DriveEntry {
  char letter = 0;  // 'C', 'D', ...
  QString root;     // mount root, no trailing separator except for "/"
  DriveType type = DriveType::Unknown;
  QString label;   // volume label, may be empty
  QString device;  // backing block device or image file, may be empty
};

// Maps the drive letters the program thinks in onto this machine's mounts. C is "/", removable
// volumes take D, E, ... in mount-point order. KESTRIVANE_DRIVES="E=/path[:/dev/sdb1][,G=...]"
// replaces the removable set (tests use it; a user can point the viewer at a copied card).
class DriveTable {
 public:
  struct Sources {
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString sysRoot = QStringLiteral("/sys");
    QString devRoot = QStringLiteral("/dev");
  };

  // The table as it is now: the override when set, else the system's mounts.
  static DriveTable Current();
  static DriveTable FromMountInfo(const QByteArray& mountInfo, const Sources& sources);
  // Entries whose folder does not exist are left out, so a removed folder reads as a pulled card.
  static DriveTable FromOverride(const QString& setting);
  static bool OverrideActive();

  const std::vector<DriveEntry>& Entries() const { return entries_; }
  const DriveEntry* Find(char letter) const;
  DriveType TypeOf(char letter) const;           // NoRootDir for a letter without a drive
  QString Root(char letter) const;               // empty for a letter without a drive
  char LetterOfRoot(const QString& path) const;  // 0 unless `path` is exactly a drive's root
  char LetterOfPath(const QString& path) const;  // the drive whose root holds `path`, or 0

  bool operator==(const DriveTable& other) const;

 private:
  static DriveEntry SystemDrive();
  std::vector<DriveEntry> entries_;
};

bool operator==(const DriveEntry& a, const DriveEntry& b);

// Whether `device` (a path, links followed) is a block device the kernel's sysfs under `sysRoot`
// calls removable (its disk's `removable` is 1, or it sits on a USB or MMC bus). Anything else,
// an image file included, is not.
bool IsRemovableBlockDevice(const QString& device, const QString& sysRoot = QStringLiteral("/sys"));

// Shorthands over DriveTable::Current().
DriveType GetDriveType(char letter);
QString DriveRoot(char letter);

}  // namespace kv
