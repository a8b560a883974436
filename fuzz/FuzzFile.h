#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

// The readers take paths: each input is written to one file of this process (in memory where
// /dev/shm exists) and read back from there.
inline QString FuzzFile(const uint8_t* data, size_t size, const char* suffix) {
  static const QString path = (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                              QStringLiteral("/kv-fuzz-%1%2").arg(getpid()).arg(QString::fromLatin1(suffix));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  return path;
}
