/*
 * Makes a fresh temporary folder the data root by setting KESTRIVANE_HOME, and on destruction puts
 * back the earlier value or unsets it. Write creates parent folders and returns the path even when
 * opening fails; Read returns empty bytes when it cannot open.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::test {

TempHome::TempHome()
    : oldHome_(qgetenv("KESTRIVANE_HOME")), hadHome_(qEnvironmentVariableIsSet("KESTRIVANE_HOME")) {
  qputenv("KESTRIVANE_HOME", dir_.path().toUtf8());
}

TempHome::~TempHome() {
  if (hadHome_)
    qputenv("KESTRIVANE_HOME", oldHome_);
  else
    qunsetenv("KESTRIVANE_HOME");
}

QString TempHome::Write(const QString& relative, const QByteArray& bytes) const {
  const QString path = File(relative);
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

QByteArray TempHome::Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace kv::test
