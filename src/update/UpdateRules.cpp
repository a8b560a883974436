/*
 * Holds the rules an update run applies to names and versions. They cover which server folder
 * serves a language, which listed names may be joined to a local folder, and how the firmware and
 * viewer markers carry their versions. They also decide when a server version is newer than the
 * card's or the running viewer's, and read the card's version from its Setup/ver.txt.
 */
#include "update/UpdateRules.h"

#include "platform/DriveTable.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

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
  // One trailing CR is dropped, so "app.bin\r" gives "app.bin"; bytes from 0x80 up pass the loop
  // and are left to the UTF-8 check.
  if (raw.endsWith('\r')) raw.chop(1);  // listings end their lines with CR LF
  if (raw.isEmpty() || raw == "." || raw == "..") return std::nullopt;
  for (const char c : raw)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\') return std::nullopt;
  // Stateless decoding keeps no partial sequence, so a name cut inside a multibyte character is
  // refused.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString name = utf8.decode(raw);
  if (utf8.hasError()) return std::nullopt;
  return name;
}

bool IsFirmwareMarker(const QString& name) {
  return name.contains(QLatin1String(kFirmwareMarker));
}
QString FirmwareMarkerVersion(const QString& name) {
  // Counts from the start of the name, not from where the marker was found; a name shorter than 15
  // characters gives an empty text.
  return name.mid(14, 5);
}

bool IsFirmwareFile(const QString& name) {
  return name == QLatin1String("app.bin") || name == QLatin1String("boot.bin") ||
         name == QLatin1String("Zuze.img");
}

bool IsViewerMarker(const QString& name) {
  return name.contains(ViewerMarkerPrefix());
}

QString ViewerMarkerVersion(const QString& name) {
  const qsizetype at = name.indexOf(ViewerMarkerPrefix());
  if (at < 0) return {};
  // For "A_Kestrivane_Viewer_2.7.0.txt" the prefix sits at 0, and its 19 characters plus the
  // separator start the copy at 20, giving "2.7.0".
  return name.mid(at + ViewerMarkerPrefix().size() + 1, 5);
}

std::optional<QList<int>> ParseVersion(const QString& text) {
  // The camera writes its versions with a leading "V" ("V1.23").
  const QString numbers = text.startsWith(u'V') || text.startsWith(u'v') ? text.mid(1) : text;
  // With at most 6 digits per field, toInt stays within int; "1..2" and "1." fail the empty-field
  // test.
  if (numbers.isEmpty() || numbers.size() > 32) return std::nullopt;
  QList<int> parts;
  for (const QString& part : numbers.split(u'.')) {
    if (part.isEmpty() || part.size() > 6) return std::nullopt;
    for (const QChar c : part)
      if (c < u'0' || c > u'9') return std::nullopt;
    parts << part.toInt();
  }
  return parts;
}

namespace {

// Newer by number, field by field; a missing field counts as 0 ("1.4" equals "1.4.0").
bool Newer(const QList<int>& a, const QList<int>& b) {
  // [2,0] against [1,9,9] is decided at the first field; [1,4] against [1,4,0] runs out equal and
  // is not newer.
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

bool NeedsVersion(const QString& inUse, const QString& serverVersion) {
  const std::optional<QList<int>> server = ParseVersion(serverVersion);
  if (!server) return false;
  // Only the version in use is trimmed; an unreadable one here asks for any valid server version.
  const std::optional<QList<int>> current = ParseVersion(inUse.trimmed());
  return !current || Newer(*server, *current);
}

}  // namespace

bool CardNeedsVersion(const QString& cardText, const QString& serverVersion) {
  // A card text "V1.23\r\n" is cut to "V1.23" before parsing.
  return NeedsVersion(cardText.left(5), serverVersion);
}

bool ViewerNeedsVersion(const QString& running, const QString& serverVersion) {
  // The whole running version: its last 5 characters only while it is as short as "2.7.0".
  return NeedsVersion(running, serverVersion);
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
