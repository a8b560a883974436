#pragma once
#include <QString>
#include <QStringView>

namespace kv {

// A recording is named drf0_YYYYMMDD_HHMMSS.mp4 (front) or drf1_YYYYMMDD_HHMMSS.mp4 (rear):
// always 24 characters. The camera writes lower case only, so the tests are case-sensitive and an
// upper-case name is not one of ours. Callers pass a bare name or the last 24 characters of a path.
inline constexpr int kRecordingNameLength = 24;

// 1 for a front or rear recording name, else 0.
int IsRecordingName(QStringView name);
// 1 for a front recording name only.
int IsFrontRecordingName(QStringView name);
// 1 for a front name, 2 for a rear name, 0 otherwise.
int ChannelOfName(QStringView name);
// 1 when the name ends in "txt" (event files).
int IsTextFileName(QStringView name);

// The rear recording beside a front one: "drf0" becomes "drf1" in the file name only, never in
// a folder's name. Empty when the file name holds no "drf0" (not a front recording).
QString RearRecordingPath(const QString& path);

// The sort key of a recording path: its last 24 characters (the whole text when shorter).
// The result views `path`, so it must not outlive it.
QStringView RecordingKey(QStringView path);

}  // namespace kv
