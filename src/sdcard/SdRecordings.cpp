#include "sdcard/SdRecordings.h"

#include "common/FileNameTable.h"
#include "common/FileNames.h"

#include "platform/FolderListing.h"

#include <algorithm>
#include <vector>

namespace kv {
namespace {

constexpr const char* kTopFolders[] = {"Verizivi", "Event", "Parking", "ParkingEvent"};

QStringList FoldersOf(const QString& root, int category) {
  QStringList tops;
  if (category == kSdAll) {
    for (const char* name : kTopFolders) tops << QString::fromLatin1(name);
  } else if (category >= kSdDriving && category <= kSdParkingEvent) {
    tops << QString::fromLatin1(kTopFolders[category - 1]);
  }
  QStringList folders;
  const QString base = root.endsWith(u'/') ? root : root + u'/';
  for (const QString& top : tops) {
    if (folders.size() >= kSdFolderTableSize) break;
    const QString folder = base + top;
    folders << folder;
    // Sub-folders by name, so a card lists the same way every time.
    QStringList subs = ListFolder(folder).folders;
    std::sort(subs.begin(), subs.end());
    for (const QString& sub : subs) {
      if (folders.size() >= kSdFolderTableSize) break;
      folders << folder + u'/' + sub;
    }
  }
  return folders;
}

}  // namespace

QString PathBelowCardRoot(const QString& path) {
  // A recording lies in a category folder or one folder below it; the folders above are the
  // card's mount point (or wherever a copy lives) and say nothing of the recording.
  const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
  const qsizetype n = parts.size();
  auto isTop = [](const QString& name) {
    for (const char* top : kTopFolders)
      if (name == QLatin1String(top)) return true;
    return false;
  };
  qsizetype from = n - 1;  // the file name alone when no category folder is found
  if (n >= 2 && isTop(parts[n - 2]))
    from = n - 2;
  else if (n >= 3 && isTop(parts[n - 3]))
    from = n - 3;
  else if (n >= 3)
    from = n - 3;  // not a card's layout: the two folders a card could hold
  return parts.mid(from).join(u'/');
}

int RecordingType(const QString& path) {
  // Case-sensitive tests, the longer folder name first, on the part below the card's root.
  const QString below = PathBelowCardRoot(path);
  if (below.contains(QStringLiteral("ParkingEvent"))) return 3;
  if (below.contains(QStringLiteral("Parking"))) return 2;
  if (below.contains(QStringLiteral("Event"))) return 1;
  return 0;
}

SdRow MakeSdRow(int n, const QString& path) {
  SdRow row;
  const QString name = RecordingKey(path).toString();
  row.number = QStringLiteral("   %1").arg(n + 1, 3, 10, QLatin1Char('0'));
  row.date = QStringLiteral("%1-%2-%3").arg(name.mid(5, 4), name.mid(9, 2), name.mid(11, 2));
  row.time = QStringLiteral("%1:%2:%3").arg(name.mid(14, 2), name.mid(16, 2), name.mid(18, 2));
  row.type = RecordingType(path);
  row.path = path;
  return row;
}

QStringList EnumerateSdRecordings(const QString& root, int category) {
  if (root.isEmpty()) return {};
  std::vector<QString> paths;
  paths.reserve(1024);
  for (const QString& folder : FoldersOf(root, category)) {
    for (const QString& name : ListFolder(folder).files) {
      if (static_cast<int>(paths.size()) >= kFileNameTableSize) break;
      if (name.size() == kRecordingNameLength && IsRecordingName(name)) paths.push_back(folder + u'/' + name);
    }
  }
  // By file name, which is the recording time; equal names keep their folder order.
  std::stable_sort(paths.begin(), paths.end(),
                   [](const QString& a, const QString& b) { return RecordingKey(a) < RecordingKey(b); });
  QStringList front;
  for (const QString& path : paths)
    if (IsFrontRecordingName(RecordingKey(path))) front << path;
  return front;
}

}  // namespace kv
