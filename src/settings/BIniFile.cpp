/*
 * Reads and writes a settings file through a fresh ProfileFile built from the stored path and
 * encoding at each call, so no file handle or cached content outlives a call. It also holds the
 * lenient decimal parser that integer reads use.
 */
#include "settings/BIniFile.h"

#include <limits>

namespace kv {

CBIniFile::CBIniFile(const QString& path, ProfileText text) : path_(path), text_(text) {}

// Only later calls see the new path; the reference returned points at the stored member and lives
// as long as the object.
const QString& CBIniFile::SetFileName(const QString& path) {
  path_ = path;
  return path_;
}

bool CBIniFile::WriteSection(const QString& section, const QStringList& lines) {
  ProfileFile file = File();
  return file.WriteSection(section, lines);
}

bool CBIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  ProfileFile file = File();
  return file.WriteString(section, key, value);
}

bool CBIniFile::WriteStruct(const QString& section, const QString& key, const QByteArray& data) {
  ProfileFile file = File();
  return file.WriteStruct(section, key, data);
}

QStringList CBIniFile::GetSectionNames() const {
  return File().GetSectionNames();
}

QStringList CBIniFile::GetSection(const QString& section) const {
  return File().GetSection(section);
}

QString CBIniFile::GetString(const QString& section, const QString& key, const QString& defaultValue,
                             int size) const {
  return File().GetString(section, key, defaultValue, size);
}

int CBIniFile::GetInt(const QString& section, const QString& key, int defaultValue) const {
  // The default goes in as text and is parsed back, so a missing key yields defaultValue. A key
  // that is present but holds no digits yields 0, not the default.
  return DecimalValue(GetString(section, key, QString::number(defaultValue)));
}

std::optional<QByteArray> CBIniFile::GetStruct(const QString& section, const QString& key, int size) const {
  return File().GetStruct(section, key, size);
}

// Example: "  -42x" skips two blanks, takes the sign, reads 4 and 2, stops at 'x' and returns -42.
// A lone "+" or "-" gives 0.
int DecimalValue(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  // The limit is one above INT_MAX so that "-2147483648" can still reach INT_MIN. Clamping at each
  // digit keeps a long digit string from overflowing the long long.
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i].unicode() - u'0');
    if (value > kLimit) value = kLimit;
  }
  // At most the limit is negated, so the result never falls below INT_MIN.
  if (negative) return static_cast<int>(-value);
  // A positive value at the limit is brought down to INT_MAX, so "99999999999" gives 2147483647.
  return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
}

}  // namespace kv
