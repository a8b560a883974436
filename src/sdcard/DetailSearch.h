#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

namespace kv {

// A bound of the detail search as a front recording name: drf0_YYYYMMDD_HHMMSS.mp4.
QString DetailBoundName(QDate date, QTime time);

// Whether the recording name `name` (24 characters) lies in the searched range. Only the last 19
// characters (date, underscore, time, ".mp4") are compared. Both bounds: start <= name <= end,
// both ends included. Start only (or end only): the same day, hour and minute as that bound.
// Neither: no match.
bool DetailSearchMatches(const QString& name, const QString& startBound, const QString& endBound,
                         bool useStart, bool useEnd);

struct DetailSearchResult {
  int found = 0;        // front recordings in the folder tree
  QStringList matches;  // the matching paths in name (time) order
};
// The front recordings below `folder` that match, at most the first 7000 compared.
DetailSearchResult RunDetailSearch(const QString& folder, const QString& startBound, const QString& endBound,
                                   bool useStart, bool useEnd);

}  // namespace kv
