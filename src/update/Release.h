#pragma once
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kv {

// The signed list of one release in an update server folder: what it is (firmware or viewer),
// its version, and the size and SHA-256 of each file. The list is signed as a whole
// (release.txt.sig), so the version can only be the one the files were released with.
//
//   kestrivane-release 1
//   kind firmware
//   version 1.4.0
//   file app.bin 1048576 <64 hex digits>
inline constexpr const char* kReleaseListName = "release.txt";
inline constexpr const char* kFirmwareKind = "firmware";
inline constexpr const char* kViewerKind = "viewer";

struct ReleaseFile {
  QString name;
  qint64 size = 0;
  QByteArray sha256;  // 32 bytes
};

struct ReleaseList {
  QString kind;
  QString version;
  std::vector<ReleaseFile> files;

  const ReleaseFile* Find(const QString& name) const;
};

// Nothing for a text that is not exactly such a list: unknown lines, a name that is not a plain
// base name, a name twice, a bad size or digest, no kind or no version.
std::optional<ReleaseList> ParseReleaseList(const QByteArray& text);
QByteArray WriteReleaseList(const ReleaseList& list);

// The release list of `files` (paths), with their sizes and digests; nothing when one cannot be
// read or its name could not be listed.
std::optional<ReleaseList> MakeReleaseList(const QString& kind, const QString& version,
                                           const QStringList& files);

// Signs a release for the update server: writes release.txt and release.txt.sig beside `files`
// (which must lie in one folder, the server folder) and each file's NAME.sig, with the Ed25519
// private key in the PEM file `privateKeyPem`. Firmware takes the names the camera installs
// (app.bin and boot.bin among them), the viewer its one program. False, with `error` set, when
// anything is amiss; the public key text for UPDATE_PUBLIC_KEY goes to `publicKey`.
bool SignRelease(const QString& kind, const QString& version, const QString& privateKeyPem,
                 const QStringList& files, QString& publicKey, QString& error);

// The SHA-256 of a file, read in pieces; empty when it cannot be read.
QByteArray FileSha256(const QString& path);

}  // namespace kv
