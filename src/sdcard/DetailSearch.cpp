/*
 * Finds the front recordings whose names fall in a time range. The bounds are built as recording
 * names, and matching compares the tails of names as text, which follows time order because every
 * field has a fixed width. RunDetailSearch collects the folder tree, filters it, then sorts the
 * matches by RecordingKey.
 */
#include "sdcard/DetailSearch.h"

#include "common/FileNameTable.h"
#include "common/FileNames.h"
#include "common/Folders.h"

#include <algorithm>

namespace kv {

QString DetailBoundName(QDate date, QTime time) {
  return QStringLiteral("drf0_%1_%2.mp4")
      .arg(date.toString(QStringLiteral("yyyyMMdd")), time.toString(QStringLiteral("HHmmss")));
}

bool DetailSearchMatches(const QString& name, const QString& startBound, const QString& endBound,
                         bool useStart, bool useEnd) {
  // The last 19 characters of "drf0_20240101_123000.mp4" are "20240101_123000.mp4"; their
  // left(13), "20240101_1230", is the day, hour and minute, so a single bound matches that whole
  // minute.
  const QStringView n = QStringView(name).right(19);
  const QStringView s = QStringView(startBound).right(19);
  const QStringView e = QStringView(endBound).right(19);
  if (useStart && useEnd) return s.compare(n) <= 0 && n.compare(e) <= 0;
  if (useStart) return n.left(13) == s.left(13);
  if (useEnd) return n.left(13) == e.left(13);
  return false;
}

DetailSearchResult RunDetailSearch(const QString& folder, const QString& startBound, const QString& endBound,
                                   bool useStart, bool useEnd) {
  DetailSearchResult result;
  QStringList all;
  FindFrontRecordings(folder, all);
  result.found = static_cast<int>(all.size());
  // found counts every front recording, but only the first kFileNameTableSize paths are compared;
  // names that fail IsFrontRecordingName are skipped.
  const int compared = std::min(result.found, kFileNameTableSize);
  for (int i = 0; i < compared; ++i) {
    const QString& path = all[i];
    const QString name = RecordingKey(path).toString();
    if (!IsFrontRecordingName(name)) continue;
    if (DetailSearchMatches(name, startBound, endBound, useStart, useEnd)) result.matches << path;
  }
  // stable_sort keeps paths with equal keys in the order FindFrontRecordings gave them.
  std::stable_sort(result.matches.begin(), result.matches.end(),
                   [](const QString& a, const QString& b) { return RecordingKey(a) < RecordingKey(b); });
  return result;
}

}  // namespace kv
