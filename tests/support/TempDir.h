#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kv::test {

// A temporary folder that also serves as the data root ($KESTRIVANE_HOME) while it lives.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  QString Path() const { return dir_.path(); }
  QString File(const QString& relative) const { return dir_.filePath(relative); }
  // Writes `bytes` to a file under the folder (folders made as needed) and returns its path.
  QString Write(const QString& relative, const QByteArray& bytes) const;
  static QByteArray Read(const QString& path);

 private:
  QTemporaryDir dir_;
  QByteArray oldHome_;
  bool hadHome_;
};

}  // namespace kv::test
