#include "platform/DataRoot.h"

#include <QDir>

namespace kv {

QString DataRoot() {
  QString root = qEnvironmentVariable("KESTRIVANE_HOME");
  if (root.isEmpty()) root = QDir::homePath() + QStringLiteral("/VerizIvi");
  root = QDir::cleanPath(root);
  while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
  return root;
}

QString DataPath(const QString& relative) { return DataRoot() + u'/' + relative; }

QString SettingsFilePath() { return DataPath(QStringLiteral("Env_Setup.txt")); }
QString FrontWorkCopyPath() { return DataPath(QStringLiteral("DecodedFrontData.dat")); }
QString RearWorkCopyPath() { return DataPath(QStringLiteral("DecodedRearData.dat")); }
QString DefaultSdFolder() { return DataPath(QStringLiteral("SD")); }
QString DefaultCaptureFolder() { return DataPath(QStringLiteral("CAPTURE")); }
QString DefaultDecryptionFolder() { return DataPath(QStringLiteral("DECRYPTION")); }
QString EventReportFolder() { return DataPath(QStringLiteral("EVENT")); }
QString ObdFolder() { return DataPath(QStringLiteral("OBD")); }
QString UpdateFolder() { return DataPath(QStringLiteral("SW")); }
QString PrintFilePath() { return DataPath(QStringLiteral("CAPTURE/VerizIvi_Capture.png")); }
QString InstanceLockPath() { return DataPath(QStringLiteral(".kestrivane.lock")); }

bool EnsureDataFolders() {
  QDir dir;
  if (!dir.mkpath(DataRoot())) return false;
  for (const QString& sub : {DefaultSdFolder(), DefaultCaptureFolder(), DefaultDecryptionFolder(),
                             EventReportFolder(), ObdFolder(), UpdateFolder()})
    dir.mkpath(sub);
  return true;
}

}  // namespace kv
