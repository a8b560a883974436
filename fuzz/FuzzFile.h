#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

// A folder of this process (in memory where /dev/shm exists) for the readers that take paths.
inline QString FuzzFolder() {
  static const QString folder = [] {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path = base + QStringLiteral("/kv-fuzz-%1").arg(getpid());
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

inline void WriteFuzzInput(const QString& path, const uint8_t* data, size_t size) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

// Each input written to one file of this process and read back from there.
inline QString FuzzFile(const uint8_t* data, size_t size, const char* suffix) {
  const QString path = FuzzFolder() + QStringLiteral("/input%1").arg(QString::fromLatin1(suffix));
  WriteFuzzInput(path, data, size);
  return path;
}
