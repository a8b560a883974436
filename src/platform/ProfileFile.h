#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QHash>

#include <optional>
#include <vector>

namespace kv {

// How a file without a byte-order mark is read and written: the viewer's own files are UTF-8,
// the camera's files are 8-bit text in the ANSI code page.
enum class ProfileText { Utf8, Ansi };

class ProfileSnapshot;

// An INI file read and written the way the program has always used them: section and key names
// match without regard to case, the first of duplicate sections or keys wins, values are trimmed
// (and a pair of enclosing quotes dropped), every other line is kept as it was, a missing section
// is appended, and files with a UTF-8 or UTF-16LE byte-order mark are read and written back in
// their own encoding. Every write goes through a temporary file and a rename, so a crash never
// leaves half a file. The file is never held open between calls.
class ProfileFile {
 public:
  explicit ProfileFile(QString path, ProfileText text = ProfileText::Utf8);

  const QString& Path() const { return path_; }

  // The value of `key`, or `defaultValue` when the file, section or key is missing; cut to
  // size - 1 characters (size 255 gives at most 254).
  QString GetString(const QString& section, const QString& key, const QString& defaultValue,
                    int size = 255) const;
  // "key=value" lines of the section, as stored (trimmed); empty when it is missing.
  QStringList GetSection(const QString& section) const;
  QStringList GetSectionNames() const;
  // Bytes stored by WriteStruct; nothing when missing, malformed or of another size.
  std::optional<QByteArray> GetStruct(const QString& section, const QString& key, int size) const;

  // Writes one key; a null `value` removes the key, a null `key` removes the whole section.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  // Replaces the section's lines by `lines` ("key=value" each), creating it when missing.
  bool WriteSection(const QString& section, const QStringList& lines);
  // Stores bytes as hexadecimal digits followed by a checksum byte.
  bool WriteStruct(const QString& section, const QString& key, const QByteArray& data);

  // The whole file read once, for callers that ask for many keys.
  ProfileSnapshot Snapshot() const;

  // Files larger than this are read only in part and never rewritten, so nothing is lost.
  static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

 private:
  QString path_;
  ProfileText text_;
};

// An INI file parsed once, with the same rules as ProfileFile: asking a file with many sections
// key by key would otherwise read and parse it again for every key.
class ProfileSnapshot {
 public:
  static ProfileSnapshot Read(const QString& path, ProfileText text = ProfileText::Utf8);

  QString GetString(const QString& section, const QString& key, const QString& defaultValue,
                    int size = 255) const;
  QStringList GetSection(const QString& section) const;
  QStringList GetSectionNames() const;

 private:
  struct Section {
    QString name;
    QStringList lines;               // trimmed, non-empty
    QHash<QString, QString> values;  // case-folded key -> first value, unquoted
  };
  const Section* Find(const QString& section) const;

  std::vector<Section> sections_;  // in file order, duplicates included
  QHash<QString, size_t> first_;   // case-folded name -> first section of that name
};

}  // namespace kv
