/*
 * Builds the program's drive-letter table either from text in the /proc/self/mountinfo format or
 * from the KESTRIVANE_DRIVES setting, and answers lookups by letter, by root and by path. The
 * mountinfo path keeps only mounts of /dev devices, other than "/", whose disk sysfs calls
 * removable. It keeps one volume per mount point, sorts the volumes by mount point and gives them
 * letters from D onwards after the fixed C entry for "/". Labels are looked up through the
 * by-label links under the device root.
 */
#include "platform/DriveTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kv {
namespace {

QString CleanRoot(const QString& path) {
  QString root = QDir::cleanPath(path);
  while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
  return root;
}

// mountinfo escapes blanks, tabs, new lines and backslashes in paths as \ooo.
QString Unescape(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash: "/media/my\040card" reads "/media/my card". A
    // backslash without three octal digits after it is copied unchanged.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const QByteArray oct = field.mid(i + 1, 3);
      bool ok = false;
      const int v = oct.toInt(&ok, 8);
      if (ok && oct.size() == 3) {
        out.append(static_cast<char>(v));
        i += 3;
        continue;
      }
    }
    out.append(field[i]);
  }
  return QString::fromUtf8(out);
}

QByteArray ReadSmallFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Trimming makes sysfs's "1\n" equal "1"; a file that cannot be opened gives empty text, which
  // reads as not removable.
  return f.read(4096).trimmed();
}

// A volume is removable when its disk says so, or when it sits on a USB or MMC bus
// (card readers often report removable 0).
bool IsRemovableDevice(const QString& majorMinor, const QString& sysRoot) {
  const QString link = sysRoot + QStringLiteral("/dev/block/") + majorMinor;
  QFileInfo info(link);
  if (!info.exists()) return false;
  QString dev = info.canonicalFilePath();
  if (dev.isEmpty()) return false;
  // A partition's sysfs folder holds a "partition" file, and its parent is the whole disk, which
  // holds `removable`, for example .../block/sdb/sdb1 becomes .../block/sdb.
  if (QFileInfo::exists(dev + QStringLiteral("/partition"))) dev = QFileInfo(dev).path();
  if (ReadSmallFile(dev + QStringLiteral("/removable")) == "1") return true;
  return dev.contains(QStringLiteral("/usb")) || dev.contains(QStringLiteral("/mmc"));
}

// by-label names escape unusual characters as \xHH.
QString UnescapeLabel(const QString& name) {
  QByteArray in = name.toUtf8(), out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    // "\x20" becomes a space. Bytes are gathered first and decoded once, so a UTF-8 character
    // written as several escapes comes back whole.
    if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
      bool ok = false;
      const int v = in.mid(i + 2, 2).toInt(&ok, 16);
      if (ok) {
        out.append(static_cast<char>(v));
        i += 3;
        continue;
      }
    }
    out.append(in[i]);
  }
  return QString::fromUtf8(out);
}

QString LabelOf(const QString& device, const QString& devRoot) {
  if (device.isEmpty()) return {};
  // Both sides are compared as canonical paths, so a device named through another link still finds
  // its label; the first matching link wins.
  const QString target = QFileInfo(device).canonicalFilePath();
  if (target.isEmpty()) return {};
  const QDir labels(devRoot + QStringLiteral("/disk/by-label"));
  for (const QFileInfo& entry : labels.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    if (entry.canonicalFilePath() == target) return UnescapeLabel(entry.fileName());
  }
  return {};
}

}  // namespace

bool operator==(const DriveEntry& a, const DriveEntry& b) {
  return a.letter == b.letter && a.root == b.root && a.type == b.type && a.label == b.label &&
         a.device == b.device;
}

bool DriveTable::operator==(const DriveTable& other) const {
  return entries_ == other.entries_;
}

DriveEntry DriveTable::SystemDrive() {
  return DriveEntry{'C', QStringLiteral("/"), DriveType::Fixed, QString(), QString()};
}

bool DriveTable::OverrideActive() {
  return qEnvironmentVariableIsSet("KESTRIVANE_DRIVES");
}

DriveTable DriveTable::Current() {
  // Any value, even an empty one, switches to the override, so the system's mounts are never mixed
  // in.
  if (OverrideActive()) return FromOverride(qEnvironmentVariable("KESTRIVANE_DRIVES"));
  const Sources sources;
  QFile f(sources.mountInfo);
  QByteArray text;
  // Text that cannot be read stays empty, and the table then holds only C.
  if (f.open(QIODevice::ReadOnly)) text = f.readAll();
  return FromMountInfo(text, sources);
}

DriveTable DriveTable::FromMountInfo(const QByteArray& mountInfo, const Sources& sources) {
  struct Volume {
    QString root, device, majorMinor;
  };
  std::vector<Volume> volumes;
  for (const QByteArray& line : mountInfo.split('\n')) {
    // The optional fields before "-" vary in number, so the source is taken as the second field
    // after the separator. Lines with fewer than 10 fields, or without two fields after "-", are
    // skipped.
    const QList<QByteArray> fields = line.simplified().split(' ');
    const auto dash = std::find(fields.begin(), fields.end(), QByteArray("-"));
    if (fields.size() < 10 || dash == fields.end() || fields.end() - dash < 3) continue;
    const QByteArray& majorMinor = fields[2];
    const QString mountPoint = CleanRoot(Unescape(fields[4]));
    const QString source = Unescape(*(dash + 2));
    if (!source.startsWith(QStringLiteral("/dev/")) || majorMinor.startsWith("0:")) continue;
    // "/" is already drive C.
    if (mountPoint == QStringLiteral("/")) continue;
    if (!IsRemovableDevice(QString::fromLatin1(majorMinor), sources.sysRoot)) continue;
    // Only the first line for a mount point is kept. The same device mounted at two points gives
    // two drives.
    const bool seen =
        std::any_of(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.root == mountPoint; });
    if (!seen) volumes.push_back({mountPoint, source, QString::fromLatin1(majorMinor)});
  }
  // Letters follow mount-point order: "/media/a" gets D and "/media/b" gets E.
  std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });

  DriveTable table;
  table.entries_.push_back(SystemDrive());
  char letter = 'D';
  for (const Volume& v : volumes) {
    // At most 23 removable drives (D to Z) are listed; the rest are dropped.
    if (letter > 'Z') break;
    QString device = v.device;
    // With a test device root, "/dev/sdb1" becomes devRoot + "/sdb1" for the label lookup only;
    // the entry keeps the /dev path.
    if (!sources.devRoot.isEmpty() && sources.devRoot != QStringLiteral("/dev") &&
        device.startsWith(QStringLiteral("/dev/")))
      device = sources.devRoot + device.mid(4);
    table.entries_.push_back(
        DriveEntry{letter++, v.root, DriveType::Removable, LabelOf(device, sources.devRoot), v.device});
  }
  return table;
}

bool IsRemovableBlockDevice(const QString& device, const QString& sysRoot) {
  struct stat st {};
  // Links are followed by stat, and anything that is not a block device, such as an image file,
  // gives false.
  if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
    return false;
  // Builds the "major:minor" name used under sysfs's dev/block, for example "8:17".
  return IsRemovableDevice(QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)), sysRoot);
}

DriveTable DriveTable::FromOverride(const QString& setting) {
  DriveTable table;
  table.entries_.push_back(SystemDrive());
  for (const QString& item : setting.split(u',', Qt::SkipEmptyParts)) {
    const QString entry = item.trimmed();
    // An item needs a letter, '=' and at least one character of path.
    if (entry.size() < 3 || entry[1] != u'=') continue;
    const QChar l = entry[0].toUpper();
    // Lower-case letters are accepted; C stays reserved for "/".
    if (l < u'A' || l > u'Z' || l == u'C') continue;
    const char letter = static_cast<char>(l.unicode());
    // A letter given twice keeps its first entry.
    if (table.Find(letter)) continue;
    QString root = entry.mid(2), device;
    // "E=/mnt/card:/dev/sdb1": the part after the last ':' that starts a path names the backing device.
    const qsizetype colon = root.indexOf(QStringLiteral(":/"));
    // "E=/mnt/card:/dev/sdb1" gives root "/mnt/card" and device "/dev/sdb1". A ":/" at the very
    // start of the path does not split it.
    if (colon > 0) {
      device = root.mid(colon + 1);
      root = root.left(colon);
    }
    root = CleanRoot(root);
    if (!QFileInfo(root).isDir()) continue;
    QString label = device.isEmpty() ? QString() : LabelOf(device, QStringLiteral("/dev"));
    // Without a label from the device, the folder name is used: "/mnt/card" gives "card".
    if (label.isEmpty()) label = QFileInfo(root).fileName();
    table.entries_.push_back(DriveEntry{letter, root, DriveType::Removable, label, device});
  }
  // Entries go in letter order whatever order the setting lists them in.
  std::sort(table.entries_.begin(), table.entries_.end(),
            [](const DriveEntry& a, const DriveEntry& b) { return a.letter < b.letter; });
  return table;
}

const DriveEntry* DriveTable::Find(char letter) const {
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  for (const DriveEntry& e : entries_)
    if (e.letter == upper) return &e;
  return nullptr;
}

DriveType DriveTable::TypeOf(char letter) const {
  const DriveEntry* e = Find(letter);
  return e ? e->type : DriveType::NoRootDir;
}

QString DriveTable::Root(char letter) const {
  const DriveEntry* e = Find(letter);
  return e ? e->root : QString();
}

char DriveTable::LetterOfRoot(const QString& path) const {
  if (path.isEmpty()) return 0;
  const QString root = CleanRoot(path);
  for (const DriveEntry& e : entries_)
    if (e.root == root) return e.letter;
  return 0;
}

char DriveTable::LetterOfPath(const QString& path) const {
  if (path.isEmpty()) return 0;
  const QString clean = CleanRoot(path);
  const DriveEntry* best = nullptr;
  for (const DriveEntry& e : entries_) {
    // The longest containing root wins, and "/" contains every path. "/media/card/DCIM" maps to
    // the drive rooted at "/media/card", not to C. The appended '/' keeps "/media/cardX" out of
    // "/media/card".
    const bool inside = clean == e.root || e.root == QStringLiteral("/") || clean.startsWith(e.root + u'/');
    if (inside && (!best || e.root.size() > best->root.size())) best = &e;
  }
  return best ? best->letter : 0;
}

// Each call reads the mounts and sysfs again.
DriveType GetDriveType(char letter) {
  return DriveTable::Current().TypeOf(letter);
}
QString DriveRoot(char letter) {
  return DriveTable::Current().Root(letter);
}

}  // namespace kv
