#include "platform/ProfileFile.h"

#include "platform/DataRoot.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <vector>

namespace kv {
namespace {

enum class Encoding { Utf8, Utf8Bom, Utf16Bom, Ansi };

struct Line {
  QString text;    // decoded, without line end
  QByteArray raw;  // as stored, without line end; empty for a line made here
  QByteArray eol;  // "\r\n", "\n" or "" (the last line of a file without a final line end)
  bool dirty = false;
};

struct Document {
  Encoding encoding = Encoding::Utf8;
  QByteArray eol = "\r\n";  // line end for lines made here
  std::vector<Line> lines;
  bool tooLarge = false;
  bool exists = false;
};

QString Decode(QByteArrayView bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::Ansi:
      // Plain ASCII reads the same in every ANSI code page; the converter is only needed (and
      // only paid for) on lines with other bytes.
      if (std::all_of(bytes.begin(), bytes.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
      return FromAnsi(bytes);
    case Encoding::Utf16Bom:
      return QString(reinterpret_cast<const QChar*>(bytes.data()), bytes.size() / 2);
    default:
      return QString::fromUtf8(bytes);
  }
}

QByteArray Encode(const QString& text, Encoding encoding) {
  switch (encoding) {
    case Encoding::Ansi:
      return ToAnsi(text);
    case Encoding::Utf16Bom:
      return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    default:
      return text.toUtf8();
  }
}

// A lone CR ends a line as LF and CR LF do: left inside a value it would reach a list or a
// report and break its lines there. Each line keeps its own end, so the file is written back
// byte for byte.
template <typename View>
qsizetype NextLineEnd(View text, qsizetype from) {
  for (qsizetype i = from; i < text.size(); ++i)
    if (text[i] == '\n' || text[i] == '\r') return i;
  return -1;
}

template <typename View>
QByteArray LineEndAt(View text, qsizetype at) {
  if (text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
}

Document Load(const QString& path, ProfileText text) {
  Document doc;
  doc.encoding = text == ProfileText::Ansi ? Encoding::Ansi : Encoding::Utf8;
  QFile file;
  // An event file or set-up file on a card may be a FIFO: never wait on one.
  if (!OpenRegularFile(file, path, QIODevice::ReadOnly, Links::Follow)) return doc;
  doc.exists = true;
  doc.tooLarge = file.size() > ProfileFile::kMaxFileSize;
  QByteArray bytes = file.read(ProfileFile::kMaxFileSize);

  if (bytes.startsWith("\xFF\xFE")) {
    doc.encoding = Encoding::Utf16Bom;
    bytes.remove(0, 2);
    if (bytes.size() % 2) bytes.chop(1);
    // Split on UTF-16 line feeds, keeping each line's own end.
    const QString all = Decode(bytes, doc.encoding);
    qsizetype start = 0;
    bool sawCrLf = false, sawLf = false;
    while (start <= all.size()) {
      const qsizetype end = NextLineEnd(QStringView(all), start);
      const QString lineText = all.mid(start, end < 0 ? -1 : end - start);
      QByteArray eol;
      if (end >= 0) {
        eol = LineEndAt(QStringView(all), end);
        if (eol == "\r\n") sawCrLf = true;
        if (eol == "\n") sawLf = true;
      }
      if (end < 0 && lineText.isEmpty()) break;
      doc.lines.push_back({lineText, Encode(lineText, doc.encoding), eol, false});
      if (end < 0) break;
      start = end + eol.size();
    }
    doc.eol = (sawLf && !sawCrLf) ? "\n" : "\r\n";
    return doc;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    doc.encoding = Encoding::Utf8Bom;
    bytes.remove(0, 3);
  }
  bool sawCrLf = false, sawLf = false;
  qsizetype start = 0;
  while (start <= bytes.size()) {
    const qsizetype end = NextLineEnd(QByteArrayView(bytes), start);
    const QByteArray raw = bytes.mid(start, end < 0 ? -1 : end - start);
    QByteArray eol;
    if (end >= 0) {
      eol = LineEndAt(QByteArrayView(bytes), end);
      if (eol == "\r\n") sawCrLf = true;
      if (eol == "\n") sawLf = true;
    }
    if (end < 0 && raw.isEmpty()) break;
    doc.lines.push_back({Decode(raw, doc.encoding), raw, eol, false});
    if (end < 0) break;
    start = end + eol.size();
  }
  doc.eol = (sawLf && !sawCrLf) ? "\n" : "\r\n";
  return doc;
}

bool IsUnderDataRoot(const QString& path) {
  const QString root = DataRoot() + u'/';
  return QFileInfo(path).absoluteFilePath().startsWith(root);
}

bool Save(const QString& path, const Document& doc) {
  if (doc.tooLarge) return false;
  QByteArray out;
  if (doc.encoding == Encoding::Utf16Bom) out = "\xFF\xFE";
  if (doc.encoding == Encoding::Utf8Bom) out = "\xEF\xBB\xBF";
  for (const Line& line : doc.lines) {
    out += line.dirty ? Encode(line.text, doc.encoding) : line.raw;
    out +=
        doc.encoding == Encoding::Utf16Bom ? Encode(QString::fromLatin1(line.eol), doc.encoding) : line.eol;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The viewer's own files (the settings hold the services' secrets) are the user's only.
  if (IsUnderDataRoot(path)) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(out) != out.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// "[name]" with optional blanks; a header without its closing bracket still names a section.
std::optional<QString> SectionName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(u'[')) return std::nullopt;
  const qsizetype close = t.indexOf(u']');
  return t.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [begin, end) of the body of the first section called `name`; begin is the header.
struct Range {
  qsizetype header = -1, end = -1;
};

Range FindSection(const Document& doc, const QString& name) {
  Range r;
  for (qsizetype i = 0; i < static_cast<qsizetype>(doc.lines.size()); ++i) {
    const std::optional<QString> n = SectionName(doc.lines[i].text);
    if (!n) continue;
    if (r.header >= 0) {
      r.end = i;
      return r;
    }
    if (SameName(*n, name)) r.header = i;
  }
  if (r.header >= 0) r.end = static_cast<qsizetype>(doc.lines.size());
  return r;
}

// Splits "key = value" into a trimmed key and value; nothing for a line without '='.
std::optional<std::pair<QString, QString>> KeyValue(const QString& line) {
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0) return std::nullopt;
  return std::pair{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
}

qsizetype FindKey(const Document& doc, const Range& r, const QString& key) {
  for (qsizetype i = r.header + 1; i < r.end; ++i) {
    const auto kv = KeyValue(doc.lines[i].text);
    if (kv && SameName(kv->first, key)) return i;
  }
  return -1;
}

QString Unquote(QString value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value;
}

// A line end inside a name or value would split it into lines of its own.
QString OneLine(QString text) {
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text;
}

// A line that starts with '[' reads back as a section header: a key or a line given to write
// must never open a section of its own.
bool StartsSection(const QString& text) {
  return OneLine(text).trimmed().startsWith(u'[');
}

// A ']' would end the header early and the rest would be lost on reading.
bool IsSectionName(const QString& name) {
  return !name.contains(u']');
}

Line NewLine(const QString& text, const Document& doc) {
  return Line{text, QByteArray(), doc.eol, true};
}

// The last line of a file without a final line end gets one before anything follows it.
void EndLastLine(Document& doc) {
  if (!doc.lines.empty() && doc.lines.back().eol.isEmpty()) doc.lines.back().eol = doc.eol;
}

// Appends a header for `section` and returns its range.
Range AppendSection(Document& doc, const QString& section) {
  EndLastLine(doc);
  doc.lines.push_back(NewLine(u'[' + OneLine(section) + u']', doc));
  return Range{static_cast<qsizetype>(doc.lines.size()) - 1, static_cast<qsizetype>(doc.lines.size())};
}

// Position after the last non-blank line of the section body.
qsizetype InsertPosition(const Document& doc, const Range& r) {
  qsizetype pos = r.end;
  while (pos - 1 > r.header && doc.lines[pos - 1].text.trimmed().isEmpty()) --pos;
  return pos;
}

void InsertLine(Document& doc, qsizetype pos, const QString& text) {
  if (pos == static_cast<qsizetype>(doc.lines.size())) EndLastLine(doc);
  doc.lines.insert(doc.lines.begin() + pos, NewLine(text, doc));
}

}  // namespace

ProfileFile::ProfileFile(QString path, ProfileText text) : path_(std::move(path)), text_(text) {}

QString ProfileFile::GetString(const QString& section, const QString& key, const QString& defaultValue,
                               int size) const {
  return Snapshot().GetString(section, key, defaultValue, size);
}

QStringList ProfileFile::GetSection(const QString& section) const {
  return Snapshot().GetSection(section);
}

QStringList ProfileFile::GetSectionNames() const {
  return Snapshot().GetSectionNames();
}

ProfileSnapshot ProfileFile::Snapshot() const {
  return ProfileSnapshot::Read(path_, text_);
}

ProfileSnapshot ProfileSnapshot::Read(const QString& path, ProfileText text) {
  ProfileSnapshot snapshot;
  const Document doc = Load(path, text);
  Section* current = nullptr;
  for (const Line& line : doc.lines) {
    if (const std::optional<QString> name = SectionName(line.text)) {
      snapshot.sections_.push_back(Section{*name, {}, {}});
      const QString folded = name->toCaseFolded();
      if (!snapshot.first_.contains(folded)) snapshot.first_.insert(folded, snapshot.sections_.size() - 1);
      current = &snapshot.sections_.back();
      continue;
    }
    if (!current) continue;
    const QString trimmed = line.text.trimmed();
    if (trimmed.isEmpty()) continue;
    current->lines << trimmed;
    if (const auto kv = KeyValue(line.text)) {
      const QString folded = kv->first.toCaseFolded();
      if (!current->values.contains(folded)) current->values.insert(folded, Unquote(kv->second));
    }
  }
  return snapshot;
}

const ProfileSnapshot::Section* ProfileSnapshot::Find(const QString& section) const {
  const auto it = first_.constFind(section.toCaseFolded());
  return it == first_.cend() ? nullptr : &sections_[*it];
}

QString ProfileSnapshot::GetString(const QString& section, const QString& key, const QString& defaultValue,
                                   int size) const {
  if (size <= 0) return QString();
  QString value = defaultValue.trimmed();
  if (const Section* s = Find(section)) {
    const auto it = s->values.constFind(key.toCaseFolded());
    if (it != s->values.cend()) value = *it;
  }
  if (value.size() > size - 1) value.truncate(size - 1);
  return value;
}

QStringList ProfileSnapshot::GetSection(const QString& section) const {
  const Section* s = Find(section);
  return s ? s->lines : QStringList();
}

QStringList ProfileSnapshot::GetSectionNames() const {
  QStringList names;
  for (const Section& s : sections_) names << s.name;
  return names;
}

std::optional<QByteArray> ProfileFile::GetStruct(const QString& section, const QString& key, int size) const {
  const QString hex = GetString(section, key, QString(), 4 * 1024 * 1024);
  if (size < 0 || hex.size() != 2 * (size + 1)) return std::nullopt;
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  if (bytes.size() != size + 1 || QByteArray::fromHex(bytes.toHex()) != bytes) return std::nullopt;
  unsigned char sum = 0;
  for (qsizetype i = 0; i < size; ++i)
    sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(bytes[i]));
  if (sum != static_cast<unsigned char>(bytes[size])) return std::nullopt;
  return bytes.left(size);
}

bool ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (!IsSectionName(section) || (!key.isNull() && StartsSection(key))) return false;
  Document doc = Load(path_, text_);
  Range r = FindSection(doc, section);
  if (key.isNull()) {  // remove the section
    if (r.header < 0) return true;
    doc.lines.erase(doc.lines.begin() + r.header, doc.lines.begin() + r.end);
    return Save(path_, doc);
  }
  const qsizetype existing = r.header >= 0 ? FindKey(doc, r, key) : -1;
  if (value.isNull()) {  // remove the key
    if (existing < 0) return true;
    doc.lines.erase(doc.lines.begin() + existing);
    return Save(path_, doc);
  }
  const QString line = OneLine(key) + u'=' + OneLine(value);
  if (existing >= 0) {
    Line& l = doc.lines[existing];
    l.text = line;
    l.dirty = true;
  } else {
    if (r.header < 0) r = AppendSection(doc, section);
    InsertLine(doc, InsertPosition(doc, r), line);
  }
  return Save(path_, doc);
}

bool ProfileFile::WriteSection(const QString& section, const QStringList& lines) {
  if (!IsSectionName(section) || std::any_of(lines.begin(), lines.end(), StartsSection)) return false;
  Document doc = Load(path_, text_);
  Range r = FindSection(doc, section);
  if (r.header < 0) {
    r = AppendSection(doc, section);
  } else {
    const qsizetype stop = InsertPosition(doc, r);
    doc.lines.erase(doc.lines.begin() + r.header + 1, doc.lines.begin() + stop);
    r.end = r.header + 1;
  }
  qsizetype pos = r.header + 1;
  for (const QString& l : lines) InsertLine(doc, pos++, OneLine(l));
  return Save(path_, doc);
}

bool ProfileFile::WriteStruct(const QString& section, const QString& key, const QByteArray& data) {
  unsigned char sum = 0;
  for (const char c : data) sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(c));
  QByteArray withSum = data;
  withSum.append(static_cast<char>(sum));
  return WriteString(section, key, QString::fromLatin1(withSum.toHex().toUpper()));
}

}  // namespace kv
