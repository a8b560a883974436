/*
 * Resolves the data root from an environment variable or a fixed folder in the home directory, and
 * builds each fixed path under it through DataPath, so all of them follow the same root.
 * DataRootError reports the one setting that DataRoot replaces without a word.
 */
#include "platform/DataRoot.h"

#include "platform/SafeFile.h"

#include <QDir>

namespace kv {

namespace {
QString HomeSetting() {
  return qEnvironmentVariable("KESTRIVANE_HOME");
}
}  // namespace

QString DataRoot() {
  QString root = HomeSetting();
  if (root.isEmpty() || QDir::isRelativePath(root)) root = QDir::homePath() + QStringLiteral("/VerizIvi");
  root = QDir::cleanPath(root);
  while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
  return root;
}

QString DataRootError() {
  // An unset variable and an absolute path both give no error.
  const QString root = HomeSetting();
  if (!root.isEmpty() && QDir::isRelativePath(root))
    return QStringLiteral("KESTRIVANE_HOME must be an absolute path (it is \"%1\").").arg(root);
  return {};
}

QString DataPath(const QString& relative) {
  return DataRoot() + u'/' + relative;
}

QString SettingsFilePath() {
  return DataPath(QStringLiteral("Env_Setup.txt"));
}
QString FrontWorkCopyPath() {
  return DataPath(QStringLiteral("DecodedFrontData.dat"));
}
QString RearWorkCopyPath() {
  return DataPath(QStringLiteral("DecodedRearData.dat"));
}
QString DefaultSdFolder() {
  return DataPath(QStringLiteral("SD"));
}
QString DefaultCaptureFolder() {
  return DataPath(QStringLiteral("CAPTURE"));
}
QString DefaultDecryptionFolder() {
  return DataPath(QStringLiteral("DECRYPTION"));
}
QString EventReportFolder() {
  return DataPath(QStringLiteral("EVENT"));
}
QString ObdFolder() {
  return DataPath(QStringLiteral("OBD"));
}
QString UpdateFolder() {
  return DataPath(QStringLiteral("SW"));
}
QString PrintFilePath() {
  return DataPath(QStringLiteral("CAPTURE/VerizIvi_Capture.png"));
}
QString InstanceLockPath() {
  return DataPath(QStringLiteral(".kestrivane.lock"));
}

bool EnsureDataFolders() {
  // Only the root counts: a fixed folder that cannot be made is ignored and true is still
  // returned.
  if (!MakeFolders(DataRoot(), 0700)) return false;
  for (const QString& sub : {DefaultSdFolder(), DefaultCaptureFolder(), DefaultDecryptionFolder(),
                             EventReportFolder(), ObdFolder(), UpdateFolder()})
    MakeFolders(sub, 0700);
  return true;
}

}  // namespace kv
