#pragma once
// A real FTP server on 127.0.0.1 at a free port (python3-pyftpdlib), serving a folder laid out
// as the update server is, for as long as the object lives.
#include "support/TempDir.h"
#include "update/Release.h"
#include "update/TestKey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace kv::test {

class FtpServerProcess {
 public:
  // `mode`: normal, slow, stall or hostile (see ftp_server.py).
  FtpServerProcess(const QString& root, const QString& mode = QStringLiteral("normal")) {
    const QString python = Python();
    if (python.isEmpty()) return;
    process_.setProgram(python);
    process_.setArguments({QStringLiteral(KV_FTP_SERVER_SCRIPT), root, mode});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(5000)) return;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains('\n') && t.elapsed() < 10000 && process_.state() == QProcess::Running) {
      process_.waitForReadyRead(200);
      out += process_.readAllStandardOutput();
    }
    if (out.startsWith("PORT ")) port_ = out.mid(5).trimmed().toInt();
  }
  ~FtpServerProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
  FtpServerProcess(const FtpServerProcess&) = delete;
  FtpServerProcess& operator=(const FtpServerProcess&) = delete;

  bool Running() const { return port_ > 0; }
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

  // A python that has pyftpdlib (the system's first: a user's own python may lack it).
  static QString Python() {
    static const QString found = [] {
      for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const QString exe =
            candidate.startsWith(u'/') ? candidate : QStandardPaths::findExecutable(candidate);
        if (exe.isEmpty() || !QFile::exists(exe)) continue;
        QProcess probe;
        probe.start(exe, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
          return exe;
      }
      return QString();
    }();
    return found;
  }

 private:
  QProcess process_;
  int port_ = 0;
};

// Signs the release in the server folder `folder` (under `home`) as the release tool does: its
// release.txt of `names` with their sizes and digests, and the signatures of the list and of each
// file, all with `key`.
inline void SignFolder(const TempHome& home, const QString& folder, const QString& kind,
                       const QString& version, const TestKey& key, const QStringList& names) {
  QStringList paths;
  for (const QString& name : names) paths << home.File(folder + u'/' + name);
  const std::optional<ReleaseList> list = MakeReleaseList(kind, version, paths);
  const QByteArray text = list ? WriteReleaseList(*list) : QByteArray("unreadable");
  home.Write(folder + QStringLiteral("/release.txt"), text);
  home.Write(folder + QStringLiteral("/release.txt.sig"), key.Sign(text));
  for (const QString& path : paths)
    home.Write(QDir(home.Path()).relativeFilePath(path) + ".sig", key.Sign(TempHome::Read(path)));
}

// Writes the update server's folders under `root`: firmware and viewer, Korean and English; the
// firmware signed with `key` when one is given.
inline void WriteServerTree(const TempHome& home, const QString& root, const QString& fwVersion,
                            const QString& viewerVersion, const TestKey* key = nullptr) {
  const auto put = [&](const QString& rel, const QByteArray& bytes) { home.Write(root + u'/' + rel, bytes); };
  for (const QString& lang : {QString(), QStringLiteral("/ENG")}) {
    const QString fw = QStringLiteral("download/fw/Kestrivane") + lang;
    put(fw + QStringLiteral("/Kestrivane_FW_") + fwVersion + QStringLiteral(".txt"), "marker");
    put(fw + QStringLiteral("/app.bin"), "new app" + lang.toLatin1());
    put(fw + QStringLiteral("/boot.bin"), "new boot" + lang.toLatin1());
    put(fw + QStringLiteral("/Zuze.img"), "new image" + lang.toLatin1());
    if (key)
      SignFolder(home, root + u'/' + fw, QStringLiteral("firmware"), fwVersion, *key,
                 {QStringLiteral("app.bin"), QStringLiteral("boot.bin"), QStringLiteral("Zuze.img")});
    const QString viewer = QStringLiteral("download/viewer/Kestrivane") + lang;
    put(viewer + QStringLiteral("/A_Kestrivane_Viewer_") + viewerVersion + QStringLiteral(".txt"), "marker");
  }
}

}  // namespace kv::test
