#include "update/UpdateRules.h"

#include "platform/DriveTable.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace kv {
namespace {

constexpr const char* kFirmwareMarker = "Kestrivane_FW";
const QString& ViewerMarkerPrefix() {
  static const QString prefix = QStringLiteral("A_%1_Viewer").arg(QLatin1String(kViewerProgramName));
  return prefix;
}

}  // namespace

QString ViewerVersion() {
  return QStringLiteral(KV_VERSION);
}

QString FirmwareFolder(int language) {
  return language == 0 ? QStringLiteral("/download/fw/Kestrivane")
                       : QStringLiteral("/download/fw/Kestrivane/ENG");
}

QString ViewerFolder(int language) {
  return language == 0 ? QStringLiteral("/download/viewer/Kestrivane")
                       : QStringLiteral("/download/viewer/Kestrivane/ENG");
}

std::optional<QString> PlainBaseName(const QByteArray& listed) {
  QByteArray raw = listed;
  if (raw.endsWith('\r')) raw.chop(1);  // listings end their lines with CR LF
  if (raw.isEmpty() || raw == "." || raw == "..") return std::nullopt;
  for (const char c : raw)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\') return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString name = utf8.decode(raw);
  if (utf8.hasError()) return std::nullopt;
  return name;
}

bool IsFirmwareMarker(const QString& name) {
  return name.contains(QLatin1String(kFirmwareMarker));
}
QString FirmwareMarkerVersion(const QString& name) {
  return name.mid(14, 5);
}

bool IsFirmwareFile(const QString& name) {
  return name.contains(QLatin1String("boot")) || name.contains(QLatin1String("app")) ||
         name.contains(QLatin1String("Zuze"));
}

bool IsViewerMarker(const QString& name) {
  return name.contains(ViewerMarkerPrefix());
}

QString ViewerMarkerVersion(const QString& name) {
  const qsizetype at = name.indexOf(ViewerMarkerPrefix());
  if (at < 0) return {};
  return name.mid(at + ViewerMarkerPrefix().size() + 1, 5);
}

bool CardVersionIsCurrent(const QString& cardText, const QString& serverVersion) {
  const QString card = cardText.left(5);
  return !card.isEmpty() && card == serverVersion;
}

bool ViewerVersionIsCurrent(const QString& running, const QString& serverVersion) {
  return running.right(5) == serverVersion;
}

QString ReadCardFirmwareVersion(char drive) {
  if (drive == 0) return {};
  const QString root = DriveRoot(drive);
  if (root.isEmpty()) return {};
  // A FIFO or a link named ver.txt on a card is never opened.
  QFile file;
  if (!OpenRegularFile(file, QDir(root).filePath(QStringLiteral("Setup/ver.txt")))) return {};
  QByteArray text = file.read(100);
  // The camera writes a C string: it ends at the first NUL.
  if (const qsizetype nul = text.indexOf('\0'); nul >= 0) text.truncate(nul);
  return FromAnsi(text);
}

}  // namespace kv
