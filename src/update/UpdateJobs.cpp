/*
 * Runs one firmware or viewer update against an update server folder on the caller's thread and
 * records how it ended in an UpdateOutcome. Each run lists the folder once and compares the
 * version marker found there with the installed version before anything is fetched. It then
 * fetches and verifies the signed release list. Every file goes to a hidden temporary name beside
 * its target and is checked for size, SHA-256 and signature. Only when all of them pass does
 * Staged rename them into place; on an early return its destructor removes the temporary files.
 */
#include "update/UpdateJobs.h"

#include "update/Release.h"
#include "update/UpdateRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kv {
namespace {

// The temporary name a file is fetched under, beside its place; hidden, and never a name the
// camera or the viewer looks for.
QString TempPath(const QString& folder, const QString& name) {
  // Example: folder /card and name app.bin give /card/.app.bin.kvpart.
  return QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".kvpart"));
}

// Callers pass only failed results; a timeout ends as Failed with timedOut set.
void EndWith(FtpResult r, UpdateOutcome& out) {
  out.timedOut = r == FtpResult::TimedOut;
  switch (r) {
    case FtpResult::CannotConnect:
      out.end = UpdateEnd::CannotConnect;
      break;
    case FtpResult::Cancelled:
      out.end = UpdateEnd::Cancelled;
      break;
    case FtpResult::TooLarge:
      out.end = UpdateEnd::Refused;
      out.refusal = UpdateRefusal::TooLarge;
      break;
    default:
      out.end = UpdateEnd::Failed;
      break;
  }
}

void Refuse(UpdateRefusal why, UpdateOutcome& out) {
  out.end = UpdateEnd::Refused;
  out.refusal = why;
}

void RefuseSignature(SignatureCheck check, UpdateOutcome& out) {
  // Every check except NoKey, Missing included, counts as a bad signature.
  Refuse(check == SignatureCheck::NoKey ? UpdateRefusal::NoKey : UpdateRefusal::BadSignature, out);
}

// Fetched files waiting to be put in place; removed unless committed.
class Staged {
 public:
  ~Staged() {
    for (const auto& [temp, target] : files_) QFile::remove(temp);
  }
  void Add(const QString& temp, const QString& target) { files_.emplace_back(temp, target); }
  // Renames every temporary file to its place; false (with the rest removed) when one fails.
  bool Commit() {
    bool ok = true;
    for (const auto& [temp, target] : files_) {
      // The target is removed first because QFile::rename does not replace an existing file; each
      // pair is tried even after an earlier one failed.
      QFile::remove(target);
      ok = QFile::rename(temp, target) && ok;
    }
    // Emptied so that the destructor leaves the renamed files alone.
    files_.clear();
    return ok;
  }

 private:
  std::vector<std::pair<QString, QString>> files_;
};

// One run against one server folder.
class Run {
 public:
  // One FtpClient, and so one connection, serves every fetch of the run; names_ stays empty until
  // List.
  Run(const FtpServer& server, const QString& folder, const QString& publicKey,
      const std::atomic<bool>& cancel, const UpdateLimits& limits, UpdateOutcome& out)
      : ftp_(server, cancel), folder_(folder), key_(publicKey), limits_(limits), out_(out) {}

  bool List() {
    if (const FtpResult r = ftp_.List(folder_, names_); r != FtpResult::Ok) {
      EndWith(r, out_);
      return false;
    }
    return true;
  }
  const QStringList& Names() const { return names_; }

  // The folder's signed release list of `kind`; its version must be the marker's when there is
  // one (`markerVersion`), and a valid version.
  std::optional<ReleaseList> ReadRelease(const QString& kind, const QString& markerVersion) {
    // Without a usable key nothing is fetched.
    if (ParseEd25519PublicKey(key_).isEmpty()) {
      Refuse(UpdateRefusal::NoKey, out_);
      return std::nullopt;
    }
    const QString name = QLatin1String(kReleaseListName);
    QByteArray text, signature;
    if (!FetchSmall(name, text) || !FetchSmall(name + QLatin1String(kSignatureSuffix), signature))
      return std::nullopt;
    // The signature is checked over the exact bytes fetched, before the text is parsed.
    if (const SignatureCheck check = VerifySignature(text, signature, key_); check != SignatureCheck::Good) {
      RefuseSignature(check, out_);
      return std::nullopt;
    }
    std::optional<ReleaseList> list = ParseReleaseList(text);
    // Example: a 1.4.0 marker beside a list that says 1.3.9 is a Mismatch, and so is a viewer list
    // in the firmware folder.
    if (!list || list->kind != kind || !ParseVersion(list->version) ||
        (!markerVersion.isEmpty() && markerVersion != list->version)) {
      Refuse(UpdateRefusal::Mismatch, out_);
      return std::nullopt;
    }
    out_.version = list->version;
    return list;
  }

  // `file` of the release list into `temp` (and its signature's bytes into `signature`), checked
  // against its size, digest and signature; nothing is left at `temp` unless all agree.
  bool FetchVerified(const ReleaseFile& file, qint64 cap, const QString& temp, QByteArray& signature,
                     const std::function<void(qint64, qint64)>& progress = {}) {
    // A file the list names but the folder does not hold is a plain failure, not a refusal.
    if (!names_.contains(file.name)) {
      out_.end = UpdateEnd::Failed;
      return false;
    }
    if (file.size > cap) {
      Refuse(UpdateRefusal::TooLarge, out_);
      return false;
    }
    // The signature comes first, so an unsigned file is refused before its download starts.
    if (!FetchSmall(file.name + QLatin1String(kSignatureSuffix), signature)) return false;
    QFile::remove(temp);  // left by a run that was killed
    // The listed size is the download's limit, so the server cannot send more than the signed list
    // allows.
    if (const FtpResult r = ftp_.Download(folder_, file.name, temp, file.size, progress);
        r != FtpResult::Ok) {
      EndWith(r, out_);
      return false;
    }
    bool ok = false;
    if (QFileInfo(temp).size() != file.size || FileSha256(temp) != file.sha256) {
      Refuse(UpdateRefusal::Mismatch, out_);
    } else if (const SignatureCheck check = VerifyFileSignature(temp, signature, key_);
               check != SignatureCheck::Good) {
      RefuseSignature(check, out_);
    } else {
      ok = true;
    }
    if (!ok) QFile::remove(temp);
    return ok;
  }

 private:
  // A small file of the folder (a list or a signature); a missing one means the release is not
  // signed.
  bool FetchSmall(const QString& name, QByteArray& bytes) {
    // Only names seen in the listing are fetched.
    if (!names_.contains(name)) {
      Refuse(UpdateRefusal::Unsigned, out_);
      return false;
    }
    if (const FtpResult r = ftp_.Fetch(folder_, name, bytes, limits_.smallFileBytes); r != FtpResult::Ok) {
      EndWith(r, out_);
      return false;
    }
    return true;
  }

  FtpClient ftp_;
  QString folder_;
  QString key_;
  UpdateLimits limits_;
  UpdateOutcome& out_;
  QStringList names_;
};

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  const bool ok = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  if (!ok) file.remove();
  return ok;
}

}  // namespace

UpdateOutcome RunFirmwareUpdate(const FtpServer& server, int language, const QString& cardFolder,
                                const QString& cardVersion, const QString& publicKey,
                                const std::atomic<bool>& cancel, const UpdateProgress& onProgress,
                                const UpdateLimits& limits) {
  const auto progress = [&](int percent) {
    if (onProgress) onProgress(percent);
  };
  UpdateOutcome out;
  Run run(server, FirmwareFolder(language), publicKey, cancel, limits, out);
  if (!run.List()) return out;
  // The marker is looked at before anything is fetched, so a current card is never touched.
  QString marker;
  // When several names are markers, the last one listed wins.
  for (const QString& name : run.Names())
    if (IsFirmwareMarker(name)) marker = FirmwareMarkerVersion(name);
  // A marker the card does not need ends the run before the release list is fetched.
  if (!marker.isEmpty() && !CardNeedsVersion(cardVersion, marker)) {
    out.version = marker;
    out.end = UpdateEnd::VersionIsCurrent;
    return out;
  }
  const std::optional<ReleaseList> release = run.ReadRelease(QLatin1String(kFirmwareKind), marker);
  if (!release) return out;
  if (!CardNeedsVersion(cardVersion, release->version)) {
    out.end = UpdateEnd::VersionIsCurrent;
    return out;
  }
  progress(10);

  // Only the names the camera installs; the camera needs both app.bin and boot.bin.
  std::vector<ReleaseFile> files;
  for (const ReleaseFile& f : release->files)
    if (IsFirmwareFile(f.name)) files.push_back(f);
  // Both names are looked up in the whole list, not only in the filtered files.
  if (!release->Find(QStringLiteral("app.bin")) || !release->Find(QStringLiteral("boot.bin"))) {
    out.end = UpdateEnd::Failed;
    return out;
  }
  Staged staged;
  for (size_t i = 0; i < files.size(); ++i) {
    const QString temp = TempPath(cardFolder, files[i].name);
    QByteArray signature;
    const auto n = static_cast<qint64>(files.size());
    const auto done = static_cast<qint64>(i);
    // Progress runs from 10 to 100 across the files. Example: 2 files, the second one half done
    // (done 1, now 500 of total 1000) gives 10 + 90 * 1500 / 2000 = 77.
    if (!run.FetchVerified(
            files[i], limits.firmwareFileBytes, temp, signature, [&](qint64 now, qint64 total) {
              if (total > 0)
                progress(static_cast<int>(10 + 90 * (done * total + std::min(now, total)) / (n * total)));
            }))
      return out;
    staged.Add(temp, QDir(cardFolder).filePath(files[i].name));
    // Example: after the first of 2 files, 10 + 90 * 1 / 2 = 55.
    progress(static_cast<int>(10 + 90 * (i + 1) / files.size()));
  }
  // Only here are the card's files replaced.
  out.end = staged.Commit() ? UpdateEnd::Done : UpdateEnd::Failed;
  return out;
}

UpdateOutcome RunViewerUpdate(const FtpServer& server, int language, const QString& swFolder,
                              const QString& runningVersion, const QString& publicKey,
                              const std::atomic<bool>& cancel, const UpdateProgress& onProgress,
                              const UpdateLimits& limits) {
  const auto progress = [&](int percent) {
    if (onProgress) onProgress(percent);
  };
  UpdateOutcome out;
  Run run(server, ViewerFolder(language), publicKey, cancel, limits, out);
  if (!run.List()) return out;
  QString marker;
  for (const QString& name : run.Names())
    if (IsViewerMarker(name)) marker = ViewerMarkerVersion(name);
  if (!marker.isEmpty() && !ViewerNeedsVersion(runningVersion, marker)) {
    out.version = marker;
    out.end = UpdateEnd::VersionIsCurrent;
    return out;
  }
  const std::optional<ReleaseList> release = run.ReadRelease(QLatin1String(kViewerKind), marker);
  if (!release) return out;
  if (!ViewerNeedsVersion(runningVersion, release->version)) {
    out.end = UpdateEnd::VersionIsCurrent;
    return out;
  }
  progress(30);

  const QString program = QLatin1String(kViewerProgramName);
  const QString signatureName = program + QLatin1String(kSignatureSuffix);
  const ReleaseFile* file = release->Find(program);
  if (file == nullptr) {
    out.end = UpdateEnd::Failed;
    return out;
  }
  QDir().mkpath(swFolder);
  Staged staged;
  const QString temp = TempPath(swFolder, program);
  QByteArray signature;
  // Download progress maps to 30 to 90: now 500 of total 1000 gives 30 + 60 * 500 / 1000 = 60.
  if (!run.FetchVerified(*file, limits.viewerBytes, temp, signature, [&](qint64 now, qint64 total) {
        if (total > 0) progress(static_cast<int>(30 + 60 * std::min(now, total) / total));
      }))
    return out;
  staged.Add(temp, QDir(swFolder).filePath(program));
  const QString signatureTemp = TempPath(swFolder, signatureName);
  // A stale temporary file is removed first because WriteFile refuses an existing file.
  QFile::remove(signatureTemp);
  // The signature already checked against the program is kept beside it as its .sig file.
  if (!WriteFile(signatureTemp, signature)) {
    out.end = UpdateEnd::Failed;
    return out;
  }
  staged.Add(signatureTemp, QDir(swFolder).filePath(signatureName));
  // The program gets rwxr-xr-x before it is renamed, so it is executable once it is in place.
  QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther);
  if (!staged.Commit()) {
    out.end = UpdateEnd::Failed;
    return out;
  }
  out.programPath = QDir(swFolder).filePath(program);
  progress(100);
  out.end = UpdateEnd::Done;
  return out;
}

}  // namespace kv
