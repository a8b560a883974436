#include "update/UpdateJobs.h"

#include "update/UpdateRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace kv {
namespace {

// The temporary name a file is fetched under, beside its place; hidden, and never a name the
// camera or the viewer looks for.
QString TempPath(const QString& folder, const QString& name) {
  return QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".kvpart"));
}

UpdateEnd EndOf(FtpResult r, UpdateOutcome& out) {
  out.timedOut = r == FtpResult::TimedOut;
  switch (r) {
    case FtpResult::CannotConnect:
      return UpdateEnd::CannotConnect;
    case FtpResult::Cancelled:
      return UpdateEnd::Cancelled;
    default:
      return UpdateEnd::Failed;
  }
}

// Fetched files waiting to be put in place; removed unless committed.
class Staged {
 public:
  ~Staged() {
    for (const auto& [temp, target] : files_) QFile::remove(temp);
  }
  void Add(const QString& temp, const QString& target) { files_.emplace_back(temp, target); }
  bool Has(const QString& fileName) const {
    for (const auto& [temp, target] : files_)
      if (QFileInfo(target).fileName().compare(fileName, Qt::CaseInsensitive) == 0) return true;
    return false;
  }
  // Renames every temporary file to its place; false (with the rest removed) when one fails.
  bool Commit() {
    bool ok = true;
    for (const auto& [temp, target] : files_) {
      QFile::remove(target);
      ok = QFile::rename(temp, target) && ok;
    }
    files_.clear();
    return ok;
  }

 private:
  std::vector<std::pair<QString, QString>> files_;
};

}  // namespace

UpdateOutcome RunFirmwareUpdate(const FtpServer& server, int language, const QString& cardFolder,
                                const QString& cardVersion, const std::atomic<bool>& cancel,
                                const UpdateProgress& onProgress) {
  const auto progress = [&](int percent) {
    if (onProgress) onProgress(percent);
  };
  UpdateOutcome out;
  FtpClient ftp(server, cancel);
  const QString folder = FirmwareFolder(language);
  QStringList names;
  if (const FtpResult r = ftp.List(folder, names); r != FtpResult::Ok) {
    out.end = EndOf(r, out);
    return out;
  }
  // The marker is looked at before anything is fetched, so a current card is never touched.
  for (const QString& name : names)
    if (IsFirmwareMarker(name)) out.version = FirmwareMarkerVersion(name);
  if (!out.version.isEmpty() && CardVersionIsCurrent(cardVersion, out.version)) {
    out.end = UpdateEnd::VersionIsCurrent;
    return out;
  }
  progress(10);

  QStringList files;
  for (const QString& name : names)
    if (!IsFirmwareMarker(name) && IsFirmwareFile(name)) files << name;
  Staged staged;
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QString temp = TempPath(cardFolder, files[i]);
    QFile::remove(temp);  // left by a run that was killed
    if (const FtpResult r = ftp.Download(folder, files[i], temp); r != FtpResult::Ok) {
      out.end = EndOf(r, out);
      return out;
    }
    staged.Add(temp, QDir(cardFolder).filePath(files[i]));
    progress(static_cast<int>(10 + 90 * (i + 1) / files.size()));
  }
  // The camera needs both; without them the card keeps its old firmware.
  if (!staged.Has(QStringLiteral("app.bin")) || !staged.Has(QStringLiteral("boot.bin"))) {
    out.end = UpdateEnd::Failed;
    return out;
  }
  QFile::remove(QDir(cardFolder).filePath(QStringLiteral("app.bin")));
  QFile::remove(QDir(cardFolder).filePath(QStringLiteral("boot.bin")));
  out.end = staged.Commit() ? UpdateEnd::Done : UpdateEnd::Failed;
  return out;
}

UpdateOutcome RunViewerUpdate(const FtpServer& server, int language, const QString& swFolder,
                              const QString& runningVersion, const QString& publicKey,
                              const std::atomic<bool>& cancel, const UpdateProgress& onProgress) {
  const auto progress = [&](int percent) {
    if (onProgress) onProgress(percent);
  };
  UpdateOutcome out;
  FtpClient ftp(server, cancel);
  const QString folder = ViewerFolder(language);
  QStringList names;
  if (const FtpResult r = ftp.List(folder, names); r != FtpResult::Ok) {
    out.end = EndOf(r, out);
    return out;
  }
  for (const QString& name : names)
    if (IsViewerMarker(name)) out.version = ViewerMarkerVersion(name);
  if (!out.version.isEmpty() && ViewerVersionIsCurrent(runningVersion, out.version)) {
    out.end = UpdateEnd::VersionIsCurrent;
    return out;
  }
  progress(30);

  const QString program = QLatin1String(kViewerProgramName);
  const QString signature = program + QLatin1String(kSignatureSuffix);
  if (!names.contains(program)) {
    out.end = UpdateEnd::Failed;
    return out;
  }
  QDir().mkpath(swFolder);
  Staged staged;
  QStringList wanted{program};
  if (names.contains(signature)) wanted << signature;
  for (const QString& name : wanted) {
    const QString temp = TempPath(swFolder, name);
    QFile::remove(temp);
    const FtpResult r = ftp.Download(folder, name, temp, [&](qint64 now, qint64 total) {
      if (name == program && total > 0) progress(static_cast<int>(30 + 60 * now / total));
    });
    if (r != FtpResult::Ok) {
      out.end = EndOf(r, out);
      return out;
    }
    staged.Add(temp, QDir(swFolder).filePath(name));
  }
  // An old signature must never stand for a new program.
  if (!names.contains(signature)) QFile::remove(QDir(swFolder).filePath(signature));
  if (!staged.Commit()) {
    out.end = UpdateEnd::Failed;
    return out;
  }
  out.programPath = QDir(swFolder).filePath(program);
  progress(100);

  out.signature = VerifyDetachedSignature(out.programPath, publicKey);
  const QFileDevice::Permissions readable =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (out.signature == SignatureCheck::Good) {
    QFile::setPermissions(out.programPath,
                          readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    out.end = UpdateEnd::Done;
  } else {
    QFile::setPermissions(out.programPath, readable);
    out.end = UpdateEnd::Unverified;
  }
  return out;
}

QString UnverifiedViewerText(SignatureCheck check, const QString& path, int language) {
  const bool korean = language == 0;
  QString why;
  switch (check) {
    case SignatureCheck::NoKey:
      why = korean ? QStringLiteral("업데이트 서명 키가 설정되어 있지 않습니다.")
                   : QStringLiteral("No key for checking viewer updates is set.");
      break;
    case SignatureCheck::Missing:
      why = korean ? QStringLiteral("받은 뷰어에 서명 파일이 없습니다.")
                   : QStringLiteral("The downloaded viewer has no signature.");
      break;
    default:
      why = korean ? QStringLiteral("받은 뷰어의 서명이 맞지 않습니다.")
                   : QStringLiteral("The signature of the downloaded viewer does not match.");
      break;
  }
  const QString kept = korean ? QStringLiteral("파일은 보관되었지만 실행하지 않습니다:")
                              : QStringLiteral("The file was kept but will not be started:");
  return QStringLiteral("\n%1\n\n%2\n%3").arg(why, kept, path);
}

}  // namespace kv
