#pragma once
#include <QString>
#include <QStringList>

namespace kv {

// The card's recording folders, by the categories of the SD window's list.
enum SdCategory : int { kSdAll = 0, kSdDriving, kSdEvent, kSdParking, kSdParkingEvent };

// At most this many folders (category folders and their sub-folders) are searched per listing.
inline constexpr int kSdFolderTableSize = 1000;

// The part of a recording's path below the card's root: from its category folder ("Verizivi",
// "Event", "Parking", "ParkingEvent") when that is the recording's folder or the one above it;
// else its folder, the one above, and its name.
QString PathBelowCardRoot(const QString& path);
// The type of a recording by PathBelowCardRoot: 0 Driving, 1 Event, 2 Parking, 3 Parking Event,
// the entries of the list-header text group from "Driving" on. The play list uses the same rule.
int RecordingType(const QString& path);

// One row of the SD list.
struct SdRow {
  QString number;  // "   %03d"
  QString date;    // YYYY-MM-DD
  QString time;    // HH:MM:SS
  int type = 0;    // RecordingType
  QString path;
};
// Row `n` (counted from 0) for a front recording path.
SdRow MakeSdRow(int n, const QString& path);

// The front recordings of the card whose root is `root` for a category, in name (time) order.
// Recordings lie in the category folders or in a sub-folder one level below; deeper folders are
// not searched. At most 7000 recordings (front and rear together, in folder order) are taken,
// as the file-name table holds. Safe to run on any thread: no process-wide table is touched.
QStringList EnumerateSdRecordings(const QString& root, int category);

}  // namespace kv
