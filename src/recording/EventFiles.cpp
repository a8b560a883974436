#include "recording/EventFiles.h"

#include "common/FileNameTable.h"
#include "common/FileNames.h"
#include "common/Geodesy.h"
#include "common/TextTable.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

namespace kv {
namespace {

// The camera writes about 130 bytes an event and at most 100 events a file; a file this large is
// not one of its own, and reading it would only fill the report with what someone else put there.
constexpr qint64 kMaxEventFileSize = 64 * 1024;

// An event file read once (it is asked for many keys).
class EventFileReader {
 public:
  explicit EventFileReader(const QString& path) {
    if (QFileInfo(path).size() <= kMaxEventFileSize)
      snapshot_ = ProfileSnapshot::Read(path, ProfileText::Ansi);
  }
  QString Value(const QString& section, const QString& key, const QString& defaultValue = QString()) const {
    return snapshot_.GetString(section, key, defaultValue);
  }

 private:
  ProfileSnapshot snapshot_;
};

QString SectionName(int k) {
  return QStringLiteral("Event%1").arg(k);
}

// A G value read as atof reads it: the number the text starts with ("0.812g" is 0.812), 0 for
// text that is no number and for "nan" or "inf".
double GValue(const EventFileReader& file, const QString& section, const QString& key) {
  return LeadingNumber(file.Value(section, key, QStringLiteral("0.0")).toLatin1());
}

// "HH:MM:SS" as seconds of the day; nothing for a text too short or with other characters at
// the digit places, which ends the list like a missing Time.
std::optional<int> SecondOfDay(const QString& time) {
  if (time.size() < 8) return std::nullopt;
  int value[3] = {};
  for (int field = 0; field < 3; ++field) {
    const char16_t hi = time[field * 3].unicode(), lo = time[field * 3 + 1].unicode();
    if (hi < u'0' || hi > u'9' || lo < u'0' || lo > u'9') return std::nullopt;
    value[field] = (hi - u'0') * 10 + (lo - u'0');
  }
  return value[0] * 3600 + value[1] * 60 + value[2];
}

QString GText(double value) {
  return QString::asprintf("%.03f", value);
}

// The dominant axis; ties go to X, then Y.
char DominantAxis(double x, double y, double z) {
  const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  double m = ax <= ay ? ay : ax;
  if (m < az) m = az;
  if (ax == m) return 'X';
  if (ay == m) return 'Y';
  return 'Z';
}

// Space counts of the report layout per language.
struct ReportGaps {
  int beforeNumber, afterNumber, afterDate, afterTime, afterX, afterY, afterZ, beforeAxes, afterTotals;
};

constexpr std::array<ReportGaps, 7> kReportGaps = {{
    {0, 4, 3, 7, 9, 11, 8, 25, 8},
    {3, 5, 5, 5, 10, 11, 7, 25, 7},
    {3, 6, 10, 12, 10, 10, 10, 25, 11},
    {2, 6, 6, 8, 10, 9, 10, 25, 13},
    {0, 4, 2, 5, 10, 11, 5, 28, 7},
    {2, 6, 6, 8, 10, 9, 10, 25, 13},
    {3, 2, 9, 8, 10, 11, 10, 25, 14},
}};

// Index of the report texts in their group.
constexpr int kTextEventDate = 2, kTextEventTime = 3, kTextEventFactor = 4, kTextTotalFactor = 5;
constexpr int kTextNumberHeading = 4;  // "NO." in the list headers

QString Spaces(int n) {
  return QString(n, u' ');
}

QString Signed(const QString& g) {
  return g.contains(u'-') ? g : u'+' + g;
}

}  // namespace

QString EventFilePathFor(const QString& recordingPath) {
  const qsizetype slash = recordingPath.lastIndexOf(u'/');
  QString name = recordingPath.mid(slash + 1);
  name.replace(QStringLiteral("mp4"), QStringLiteral("txt"));
  name.replace(QStringLiteral("drf0"), QStringLiteral("drf"));
  return recordingPath.left(slash + 1) + name;
}

void LoadRecordingEvents(const QString& recordingPath, int firstSampleSecondOfDay, EventList& list) {
  // Events of the previous recording must not show on this one.
  list = EventList{};
  const QString path = EventFilePathFor(recordingPath);
  const EventFileReader file(path);
  if (file.Value(SectionName(1), QStringLiteral("File")) != RecordingKey(recordingPath)) return;

  for (int k = 1; k <= kMaxRecordingEvents; ++k) {
    const QString section = SectionName(k);
    const std::optional<int> second = SecondOfDay(file.Value(section, QStringLiteral("Time")));
    if (!second) break;
    RecordingEvent event;
    event.second = *second - firstSampleSecondOfDay;
    // An event before the first sample belongs to an earlier recording, and so do all after it.
    if (event.second < 0) break;
    event.x = GValue(file, section, QStringLiteral("G_Sensor_X"));
    event.y = GValue(file, section, QStringLiteral("G_Sensor_Y"));
    event.z = GValue(file, section, QStringLiteral("G_Sensor_Z"));
    list.events.push_back(event);
    list.eventCount = static_cast<int>(list.events.size());
  }
}

void AddEventFile(const QString& path, EventReport& report) {
  const EventFileReader file(path);
  // The camera keeps at most kMaxRecordingEvents a recording; sections beyond are not its own.
  for (int k = 1; k <= kMaxRecordingEvents; ++k) {
    const QString section = SectionName(k);
    const QString date = file.Value(section, QStringLiteral("Date"));
    if (date.isEmpty()) break;
    if (static_cast<int>(report.rows.size()) >= kMaxEventReportRows) {
      ++report.rowsLeftOut;
      continue;
    }
    const double x = GValue(file, section, QStringLiteral("G_Sensor_X"));
    const double y = GValue(file, section, QStringLiteral("G_Sensor_Y"));
    const double z = GValue(file, section, QStringLiteral("G_Sensor_Z"));
    const char axis = DominantAxis(x, y, z);
    (axis == 'X' ? report.factorCountX : axis == 'Y' ? report.factorCountY : report.factorCountZ) += 1;
    report.rows.push_back(
        EventReportRow{QString::asprintf("   %03d", static_cast<int>(report.rows.size()) + 1), date,
                       file.Value(section, QStringLiteral("Time")), GText(x), GText(y), GText(z),
                       QString(QChar::fromLatin1(axis))});
  }
}

QStringList ListEventFiles(const QString& folder, const std::function<void()>& onFirstFile) {
  const QDir dir(folder);
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
  int n = 0;
  for (const QString& name : names) {
    if (n >= kFileNameTableSize) break;
    if (!IsTextFileName(name)) continue;
    if (n == 0 && onFirstFile) onFirstFile();
    StoreFileName(n++, dir.filePath(name));
  }
  if (n == 0) return {};

  SortFileNames(0, n);
  QStringList paths;
  paths.reserve(n);
  for (const std::uint16_t slot : SortOrder()) paths << FileNameAt(slot);
  FreeSortOrder();
  return paths;
}

int AddEventFiles(const QStringList& paths, EventReport& report, const std::function<bool(int)>& next) {
  report.filesLeftOut = 0;
  int read = 0;
  for (const QString& path : paths) {
    // A full report reads no more files: they could only add to what is left out.
    if (static_cast<int>(report.rows.size()) >= kMaxEventReportRows) {
      report.filesLeftOut = static_cast<int>(paths.size()) - read;
      break;
    }
    if (next && !next(read)) break;
    AddEventFile(path, report);
    ++read;
  }
  return read;
}

int LoadEventFolder(const QString& folder, EventReport& report, const std::function<void()>& onFirstFile) {
  const QStringList paths = ListEventFiles(folder, [&] {
    report.rows.clear();
    report.rowsLeftOut = 0;
    report.filesLeftOut = 0;
    if (onFirstFile) onFirstFile();
  });
  if (paths.isEmpty()) return 0;
  AddEventFiles(paths, report);
  return static_cast<int>(paths.size());
}

EventFileLoader::EventFileLoader(QStringList paths) : paths_(std::move(paths)), thread_([this] { Run(); }) {}

EventFileLoader::~EventFileLoader() {
  Cancel();
  thread_.join();
}

void EventFileLoader::Cancel() {
  cancel_ = true;
}

void EventFileLoader::Run() {
  // Worker thread. The rows of each file are handed over once the file is read.
  EventReport report;
  size_t handedOver = 0;
  const auto handOver = [&](int filesRead) {
    const std::lock_guard lock(mutex_);
    ready_.insert(ready_.end(), report.rows.begin() + static_cast<std::ptrdiff_t>(handedOver),
                  report.rows.end());
    handedOver = report.rows.size();
    filesRead_ = filesRead;
  };
  const int read = AddEventFiles(paths_, report, [&](int filesRead) {
    handOver(filesRead);
    return !cancel_;
  });
  handOver(read);
  const std::lock_guard lock(mutex_);
  rowsLeftOut_ = report.rowsLeftOut;
  filesLeftOut_ = report.filesLeftOut;
  ended_ = true;
}

EventFileLoader::Portion EventFileLoader::Take(int maxRows) {
  Portion portion;
  const std::lock_guard lock(mutex_);
  const size_t n = std::min(ready_.size(), static_cast<size_t>(std::max(maxRows, 0)));
  portion.rows.assign(std::make_move_iterator(ready_.begin()),
                      std::make_move_iterator(ready_.begin() + static_cast<std::ptrdiff_t>(n)));
  ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(n));
  portion.filesRead = filesRead_;
  portion.finished = ended_ && ready_.empty();
  if (portion.finished) {
    portion.rowsLeftOut = rowsLeftOut_;
    portion.filesLeftOut = filesLeftOut_;
  }
  return portion;
}

QString EventLoadingText(int filesRead, int files, int language) {
  return (language == 0 ? QStringLiteral("이벤트 파일 읽는 중: %1 / %2")
                        : QStringLiteral("Reading event files: %1 of %2"))
      .arg(filesRead)
      .arg(files);
}

QString EventRowsLeftOutText(const EventReport& report, int language) {
  QString text =
      language == 0
          ? QStringLiteral("\n이벤트 목록에는 처음 %1개만 표시됩니다.\n나머지 %2개는 표시하지 않았습니다.")
          : QStringLiteral("\nThe event list shows the first %1 events.\n%2 more were left out.");
  text = text.arg(report.rows.size()).arg(report.rowsLeftOut);
  if (report.filesLeftOut > 0)
    text += (language == 0 ? QStringLiteral("\n이벤트 파일 %1개는 읽지 않았습니다.")
                           : QStringLiteral("\n%1 more event files were not read."))
                .arg(report.filesLeftOut);
  return text;
}

QString EventReportFileName(const QDateTime& localNow) {
  const QDate d = localNow.date();
  const QTime t = localNow.time();
  return QString::asprintf("Event_%04d%02d%02d_%02d%02d%02d.txt", d.year(), d.month(), d.day(), t.hour(),
                           t.minute(), t.second());
}

QByteArray EventReportText(const EventReport& report, int language) {
  // A language without its own layout takes the English one, as it takes the English texts.
  const ReportGaps& g =
      kReportGaps[static_cast<size_t>(language >= 0 && language <= 6 ? language : kEnglish)];
  const QString ruleA(85, u'-');
  const QString ruleB(54, u'-');

  QStringList lines;
  lines << QString() << ruleA;
  lines << Spaces(g.beforeNumber) + GetTextIn(kTextListHeaders, kTextNumberHeading, language) +
               Spaces(g.afterNumber) + GetTextIn(kTextEventReport, kTextEventDate, language) +
               Spaces(g.afterDate) + GetTextIn(kTextEventReport, kTextEventTime, language) +
               Spaces(g.afterTime) + u'X' + Spaces(g.afterX) + u'Y' + Spaces(g.afterY) + u'Z' +
               Spaces(g.afterZ) + GetTextIn(kTextEventReport, kTextEventFactor, language);
  lines << ruleA;
  const QString gap = Spaces(5);
  for (const EventReportRow& row : report.rows)
    lines << row.number + gap + row.date + gap + row.time + gap + Signed(row.x) + gap + Signed(row.y) + gap +
                 Signed(row.z) + Spaces(10) + row.factor + gap;
  lines << ruleA << QString() << QString() << ruleB;
  lines << Spaces(g.beforeAxes) + u'X' + Spaces(10) + u'Y' + Spaces(11) + u'Z' + Spaces(7);
  lines << ruleB;
  lines << GetTextIn(kTextEventReport, kTextTotalFactor, language) + Spaces(g.afterTotals) +
               QString::number(report.factorCountX) + Spaces(10) + QString::number(report.factorCountY) +
               Spaces(10) + QString::number(report.factorCountZ);

  QByteArray bytes("\xFF\xFE", 2);
  for (const QString& line : lines) {
    for (const QChar c : line + QStringLiteral("\r\n")) {
      bytes.append(static_cast<char>(c.unicode() & 0xFF));
      bytes.append(static_cast<char>(c.unicode() >> 8));
    }
  }
  return bytes;
}

bool SaveReport(const EventReport& report, const QString& path, int language) {
  if (report.rows.empty()) return false;
  const QByteArray bytes = EventReportText(report, language);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace kv
