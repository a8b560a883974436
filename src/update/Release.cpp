/*
 * Builds, reads and signs the release list. ParseReleaseList accepts only the exact format that
 * WriteReleaseList produces, and MakeReleaseList writes and re-parses each list it builds, so the
 * two stay in step. SignRelease checks the kind, version and file names and builds the list from
 * the files on disk. It then writes a signature beside each file and last release.txt with its own
 * signature, all through Save.
 */
#include "update/Release.h"

#include "update/Signature.h"
#include "update/UpdateRules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace kv {
namespace {

constexpr const char* kHeader = "kestrivane-release 1";

// Spaces are refused because the list's fields are separated by spaces; the name must also come
// back unchanged from PlainBaseName.
bool PlainListedName(const QString& name) {
  const std::optional<QString> plain = PlainBaseName(name.toUtf8());
  return plain && *plain == name && !name.contains(u' ');
}

bool Save(const QString& path, const QByteArray& bytes, QString& error) {
  // QSaveFile renames only on commit, so a failed write leaves any earlier file at path as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  error = QStringLiteral("cannot write %1").arg(path);
  return false;
}

}  // namespace

const ReleaseFile* ReleaseList::Find(const QString& name) const {
  for (const ReleaseFile& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

std::optional<ReleaseList> ParseReleaseList(const QByteArray& text) {
  QList<QByteArray> lines = text.split('\n');
  // A text that ends in a line break leaves one empty last piece, which is dropped here; the CR
  // before each break is cut, so CRLF text parses too.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  if (lines.isEmpty() || lines.front() != kHeader) return std::nullopt;
  ReleaseList list;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split(' ');
    const QByteArray& key = fields.front();
    // kind and version may each appear once; a second one fails these tests, falls to the final
    // else and rejects the list.
    if (key == "kind" && fields.size() == 2 && list.kind.isEmpty()) {
      list.kind = QString::fromLatin1(fields[1]);
    } else if (key == "version" && fields.size() == 2 && list.version.isEmpty()) {
      list.version = QString::fromLatin1(fields[1]);
    } else if (key == "file" && fields.size() == 4) {
      ReleaseFile file;
      file.name = QString::fromUtf8(fields[1]);
      bool ok = false;
      file.size = fields[2].toLongLong(&ok);
      // fromHex skips characters that are not hex, so both the 64-character text and the 32-byte
      // result are checked.
      file.sha256 = QByteArray::fromHex(fields[3]);
      if (!ok || file.size < 0 || fields[3].size() != 64 || file.sha256.size() != 32 ||
          !PlainListedName(file.name) || list.Find(file.name) != nullptr)
        return std::nullopt;
      list.files.push_back(file);
    } else {
      return std::nullopt;
    }
  }
  // A list with no file lines is accepted as long as it has kind and version.
  if (list.kind.isEmpty() || list.version.isEmpty()) return std::nullopt;
  return list;
}

QByteArray WriteReleaseList(const ReleaseList& list) {
  QByteArray text = QByteArray(kHeader) + '\n';
  text += "kind " + list.kind.toLatin1() + '\n';
  text += "version " + list.version.toLatin1() + '\n';
  for (const ReleaseFile& f : list.files)
    text += "file " + f.name.toUtf8() + ' ' + QByteArray::number(f.size) + ' ' + f.sha256.toHex() + '\n';
  return text;
}

QByteArray FileSha256(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return hash.result();
}

std::optional<ReleaseList> MakeReleaseList(const QString& kind, const QString& version,
                                           const QStringList& files) {
  ReleaseList list;
  list.kind = kind;
  list.version = version;
  for (const QString& path : files) {
    const QFileInfo info(path);
    ReleaseFile file;
    file.name = info.fileName();
    file.size = info.size();
    file.sha256 = FileSha256(path);
    // Two paths with the same file name in different folders fail here, since a list cannot hold a
    // name twice.
    if (!info.isFile() || file.sha256.isEmpty() || !PlainListedName(file.name) ||
        list.Find(file.name) != nullptr)
      return std::nullopt;
    list.files.push_back(file);
  }
  // What is written must read back the same.
  if (!ParseReleaseList(WriteReleaseList(list))) return std::nullopt;
  return list;
}

bool SignRelease(const QString& kind, const QString& version, const QString& privateKeyPem,
                 const QStringList& files, QString& publicKey, QString& error) {
  // The checks run in order and the first failure sets error; nothing is written until all of them
  // pass and the public key is read.
  const bool firmware = kind == QLatin1String(kFirmwareKind);
  if (!firmware && kind != QLatin1String(kViewerKind)) {
    error = QStringLiteral("the kind is firmware or viewer, not %1").arg(kind);
    return false;
  }
  if (!ParseVersion(version)) {
    error = QStringLiteral("%1 is not a version (numbers with dots, as 2.8.1)").arg(version);
    return false;
  }
  if (files.isEmpty()) {
    error = QStringLiteral("no files");
    return false;
  }
  QStringList names;
  const QString folder = QFileInfo(files.front()).absolutePath();
  for (const QString& path : files) {
    const QFileInfo info(path);
    if (info.absolutePath() != folder) {
      error = QStringLiteral("the files must lie in one folder");
      return false;
    }
    if (firmware ? !IsFirmwareFile(info.fileName()) : info.fileName() != QLatin1String(kViewerProgramName)) {
      error = QStringLiteral("%1 is not a name the %2 update takes").arg(info.fileName(), kind);
      return false;
    }
    names << info.fileName();
  }
  if (firmware &&
      (!names.contains(QStringLiteral("app.bin")) || !names.contains(QStringLiteral("boot.bin")))) {
    error = QStringLiteral("firmware needs app.bin and boot.bin");
    return false;
  }
  const std::optional<ReleaseList> list = MakeReleaseList(kind, version, files);
  if (!list) {
    error = QStringLiteral("cannot read the files");
    return false;
  }
  publicKey = PublicKeyTextOfKeyFile(privateKeyPem, error);
  if (publicKey.isEmpty()) return false;
  const QByteArray text = WriteReleaseList(*list);
  const QDir dir(folder);
  const QString suffix = QLatin1String(kSignatureSuffix);
  // Each file's NAME.sig is written before the list, so a failure part way can leave some
  // signatures without a release.txt.
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      error = QStringLiteral("cannot read %1").arg(path);
      return false;
    }
    const QByteArray signature = SignWithKeyFile(privateKeyPem, file.readAll(), error);
    if (signature.isEmpty() || !Save(path + suffix, signature, error)) return false;
  }
  const QByteArray signature = SignWithKeyFile(privateKeyPem, text, error);
  const QString listPath = dir.filePath(QLatin1String(kReleaseListName));
  // The list's text is saved with the very bytes that were signed.
  return !signature.isEmpty() && Save(listPath, text, error) && Save(listPath + suffix, signature, error);
}

}  // namespace kv
