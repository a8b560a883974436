#include "sdcard/FormatRules.h"

namespace kv {

double CapacityGb(quint64 totalBytes) {
  return static_cast<double>(totalBytes >> 20) / 1000.0;
}

QString CapacityText(double gb) {
  return QString::asprintf("%.02f GB", gb);
}

int ClusterSizeForCapacity(double gb) {
  if (gb < 10.0) return 4096;
  if (gb < 20.0) return 8192;
  return 16384;
}

QString AllocationUnitText(int bytes) {
  return QStringLiteral("%1 KB").arg(bytes / 1000);
}

QString DefaultSdName(const QString& currentLabel) {
  return currentLabel.isEmpty() ? QStringLiteral("Kestrivane") : currentLabel;
}

QString CheckOutputLine(const QString& raw) {
  QString line = raw.left(512).trimmed();
  line.replace(u'\n', u' ');
  line.replace(u'\r', u' ');
  return line;
}

bool IsSeriousCheckLine(const QString& line) {
  return line.contains(u'?');
}

}  // namespace kv
