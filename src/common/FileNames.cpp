/*
 * Recognises the camera's own file names and derives paths from them. ChannelOfName does the only
 * full test (length 24, an "mp4" ending, a "drf0" or "drf1" start), and IsRecordingName and
 * IsFrontRecordingName map its result to 1 or 0.
 */
#include "common/FileNames.h"

namespace kv {

int ChannelOfName(QStringView name) {
  if (name.size() != kRecordingNameLength || !name.endsWith(u"mp4")) return 0;
  // For example "drf2_20240101_120000.mp4" passes the length and ending test but matches neither
  // prefix, so it gets 0.
  if (name.startsWith(u"drf0")) return 1;
  if (name.startsWith(u"drf1")) return 2;
  return 0;
}

int IsRecordingName(QStringView name) {
  return ChannelOfName(name) != 0 ? 1 : 0;
}

int IsFrontRecordingName(QStringView name) {
  return ChannelOfName(name) == 1 ? 1 : 0;
}

int IsTextFileName(QStringView name) {
  return name.endsWith(u"txt") ? 1 : 0;
}

QString RearRecordingPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/') + 1;
  QString name = path.mid(slash);
  if (!name.contains(QStringLiteral("drf0"))) return {};
  // left(slash) keeps the folder part as it was; replace changes every "drf0" in the file name.
  return path.left(slash) + name.replace(QStringLiteral("drf0"), QStringLiteral("drf1"));
}

QStringView RecordingKey(QStringView path) {
  return path.right(kRecordingNameLength);
}

}  // namespace kv
