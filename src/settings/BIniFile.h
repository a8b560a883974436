#pragma once
#include "platform/ProfileFile.h"

#include <QString>
#include <QStringList>

namespace kv {

// The INI-file class used for the viewer's settings, the camera's setup.ini and the event files.
// It keeps only the path: every call reads or writes the file and lets go of it at once, so the
// file on disk is always the one source of truth.
class CBIniFile {
 public:
  CBIniFile() = default;
  explicit CBIniFile(const QString& path, ProfileText text = ProfileText::Utf8);
  virtual ~CBIniFile() = default;

  const QString& SetFileName(const QString& path);
  const QString& FileName() const { return path_; }

  bool WriteSection(const QString& section, const QStringList& lines);
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteStruct(const QString& section, const QString& key, const QByteArray& data);
  QStringList GetSectionNames() const;
  QStringList GetSection(const QString& section) const;
  // The value, or `defaultValue`, cut to size - 1 characters; every reader passes 255.
  QString GetString(const QString& section, const QString& key, const QString& defaultValue,
                    int size = 255) const;
  // Read as text, converted by the decimal rule ("12abc" -> 12, "abc" -> 0).
  int GetInt(const QString& section, const QString& key, int defaultValue) const;
  std::optional<QByteArray> GetStruct(const QString& section, const QString& key, int size) const;

 private:
  ProfileFile File() const { return ProfileFile(path_, text_); }
  QString path_;
  ProfileText text_ = ProfileText::Utf8;
};

// Leading blanks, an optional sign, then digits up to the first other character; 0 when there
// are no digits; values beyond the int range are clamped.
int DecimalValue(QStringView text);

}  // namespace kv
