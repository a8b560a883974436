/*
 * Tests how event files are found, read and reported: the path beside a recording, the seconds of
 * a recording's events, INI-style event sections read into report rows, whole folders and their
 * caps, the threaded loader, and the report text and saving. EventFileText writes sections the way
 * the camera does, with CRLF endings, and EventFilesTest::Recording places a recording with its
 * event file under a temporary home. LoadRecordingEvents fills an EventList for one recording.
 * AddEventFile, LoadEventFolder and EventFileLoader fill or feed EventReport rows, which
 * EventReportText and SaveReport then turn into UTF-16 text.
 */
#include "recording/EventFiles.h"

#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kv {
namespace {

// One section of an event file as the camera writes it; a null G text leaves the key out.
struct Event {
  QString date = QStringLiteral("2024/03/05");
  QString time;
  const char* x = "0.100";
  const char* y = "0.200";
  const char* z = "0.300";
  // A nonzero value forces the section header number, so tests can leave a gap in the [EventN]
  // sequence.
  int section = 0;  // 0: the next number
};

QByteArray EventFileText(const QString& recordingName, const std::vector<Event>& events) {
  QByteArray out;
  int k = 0;
  for (const Event& e : events) {
    // Zero continues from the last number, so sections {0, 0, 4} are written as Event1, Event2,
    // Event4.
    k = e.section ? e.section : k + 1;
    out += QStringLiteral("[Event%1]\r\nFile=%2\r\nDate=%3\r\nTime=%4\r\n")
               .arg(k)
               .arg(recordingName, e.date, e.time)
               .toLatin1();
    // A null pointer leaves the whole key line out; this is how tests write a section that has no
    // Z value.
    if (e.x) out += QByteArray("G_Sensor_X=") + e.x + "\r\n";
    if (e.y) out += QByteArray("G_Sensor_Y=") + e.y + "\r\n";
    if (e.z) out += QByteArray("G_Sensor_Z=") + e.z + "\r\n";
  }
  return out;
}

// 36000 seconds is 10:00:00 counted from midnight, which matches the 100000 time in kName; event
// times are measured from it.
constexpr int kTen = 10 * 3600;

std::vector<Event> EventsAt(std::initializer_list<const char*> times) {
  std::vector<Event> events;
  // Only the time is set, so every event keeps the default date and G values.
  for (const char* t : times) events.push_back(Event{.time = QString::fromLatin1(t)});
  return events;
}

class EventFilesTest : public testing::Test {
 protected:
  // A recording in the card's event folder with its event file beside it; returns the recording.
  QString Recording(const std::vector<Event>& events, const QString& name = kName,
                    const QString& fileKey = kName) {
    const QString recording = home_.Write(QStringLiteral("Event/") + name, QByteArray("mp4"));
    // The event file is named from the recording by EventFilePathFor, the same mapping the loader
    // must use to find it.
    home_.Write(QStringLiteral("Event/") + EventFilePathFor(name), EventFileText(fileKey, events));
    return recording;
  }
  static inline const QString kName = QStringLiteral("drf0_20240305_100000.mp4");
  test::TempHome home_;
};

// Only the last path component is rewritten (drf0_ to drf_, .mp4 to .txt); folders whose names
// contain drf0 or .mp4 stay as they are.
TEST(EventFilePathTest, OnlyTheFileNameChanges) {
  struct Case {
    const char* recording;
    const char* events;
  };
  const Case cases[] = {
      {"drf0_20240305_100000.mp4", "drf_20240305_100000.txt"},
      {"/media/card/Event/drf0_20240305_100000.mp4", "/media/card/Event/drf_20240305_100000.txt"},
      {"/media/mp4/drf0_x/drf0_20240305_100000.mp4", "/media/mp4/drf0_x/drf_20240305_100000.txt"},
      {"/home/u/drf0.mp4/drf0_20240305_100000.mp4", "/home/u/drf0.mp4/drf_20240305_100000.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EventFilePathFor(QString::fromLatin1(c.recording)), QString::fromLatin1(c.events)) << c.recording;
}

TEST_F(EventFilesTest, EventSecondsCountFromTheFirstSample) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    int start;
    std::vector<int> seconds;
  };
  // Each case gives the recording's start second and the event seconds that should remain after
  // loading; the first bad entry ends the list and drops everything after it.
  const std::vector<Case> cases = {
      {"seven seconds in", EventsAt({"10:00:07"}), kTen, {7}},
      {"an earlier time ends the list", EventsAt({"10:00:07", "09:59:59", "10:00:09"}), kTen, {7}},
      {"without samples the day counts", EventsAt({"00:00:03", "10:00:00"}), 0, {3, kTen}},
      {"a short time ends the list", EventsAt({"10:00:07", "10:00:8", "10:00:09"}), kTen, {7}},
      {"letters end the list", EventsAt({"10:00:07", "10:0a:08", "10:00:09"}), kTen, {7}},
      {"a gap in the sections ends the list",
       {Event{.time = "10:00:01"}, Event{.time = "10:00:02"}, Event{.time = "10:00:04", .section = 4}},
       kTen,
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventList list;
    LoadRecordingEvents(Recording(c.events), c.start, list);
    std::vector<int> seconds;
    for (const RecordingEvent& e : list.events) seconds.push_back(e.second);
    EXPECT_EQ(seconds, c.seconds);
    // eventCount must equal the number of events kept, not the number of sections in the file.
    EXPECT_EQ(list.eventCount, static_cast<int>(c.seconds.size()));
  }
}

TEST_F(EventFilesTest, NothingLoadsUnlessTheFileBelongsToTheRecording) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    QString fileKey;
  };
  const std::vector<Case> cases = {
      {"another recording", EventsAt({"10:00:07"}), QStringLiteral("drf0_20240305_095900.mp4")},
      {"no File key", {}, kName},
      {"first event before the recording", EventsAt({"09:59:00", "10:00:07"}), kName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Left over from the recording played before.
    EventList list;
    // Stale contents from a previously played recording; every failing load must reset eventCount
    // to -1 and clear the events.
    list.eventCount = 1;
    list.events.push_back(RecordingEvent{5, 1, 1, 1});
    LoadRecordingEvents(Recording(c.events, kName, c.fileKey), kTen, list);
    EXPECT_EQ(list.eventCount, -1);
    EXPECT_TRUE(list.events.empty());
  }
  EventList list;
  list.eventCount = 1;
  // Neither a recording nor an event file exists here, and the count still goes to -1.
  LoadRecordingEvents(home_.File(QStringLiteral("Event/drf0_20240306_100000.mp4")), kTen, list);
  EXPECT_EQ(list.eventCount, -1);
}

TEST_F(EventFilesTest, GValuesAreReadAsNumbers) {
  // Blanks around a number are accepted; the missing Z key, the text "abc" and the out-of-range
  // 1e400 each read as 0, while "2g" reads as 2.
  const std::vector<Event> events = {{.time = "10:00:01", .x = "-0.812", .y = " 1.5 ", .z = nullptr},
                                     {.time = "10:00:02", .x = "abc", .y = "1e400", .z = "2g"}};
  EventList list;
  LoadRecordingEvents(Recording(events), kTen, list);
  ASSERT_EQ(list.eventCount, 2);
  EXPECT_DOUBLE_EQ(list.events[0].x, -0.812);
  EXPECT_DOUBLE_EQ(list.events[0].y, 1.5);
  EXPECT_EQ(list.events[0].z, 0.0);  // missing
  EXPECT_EQ(list.events[1].x, 0.0);
  EXPECT_EQ(list.events[1].y, 0.0);  // out of range
  EXPECT_EQ(list.events[1].z, 2.0);  // the leading number, as atof reads it
}

TEST_F(EventFilesTest, AtMostOneHundredEvents) {
  std::vector<Event> events;
  // 120 events from 10:00:00 to 10:01:59 give seconds 0 to 119; the cap keeps the first 100, so
  // the last kept second is 99.
  for (int i = 0; i < 120; ++i)
    events.push_back(Event{.time = QString::asprintf("10:%02d:%02d", i / 60, i % 60)});
  EventList list;
  LoadRecordingEvents(Recording(events), kTen, list);
  EXPECT_EQ(list.eventCount, 100);
  ASSERT_EQ(list.events.size(), 100u);
  EXPECT_EQ(list.events.back().second, 99);
}

TEST_F(EventFilesTest, OversizedFileIsNotAnEventFile) {
  QByteArray text = EventFileText(kName, EventsAt({"10:00:07"}));
  // One line longer than 1 MiB makes both the recording loader and the report reader turn the
  // whole file down.
  text += "; " + QByteArray(1024 * 1024, 'x') + "\r\n";
  const QString recording = home_.Write(QStringLiteral("Event/") + kName, "mp4");
  const QString path = home_.Write(QStringLiteral("Event/") + EventFilePathFor(kName), text);
  EventList list;
  LoadRecordingEvents(recording, kTen, list);
  EXPECT_EQ(list.eventCount, -1);
  EventReport report;
  AddEventFile(path, report);
  EXPECT_TRUE(report.rows.empty());
}

TEST_F(EventFilesTest, KeysAreReadAsEveryIniFileIsRead) {
  // FF FE is the UTF-16LE byte order mark; every character then follows as its low byte and then
  // its high byte.
  QByteArray utf16("\xFF\xFE");
  for (const QChar c : QStringLiteral("[Event1]\r\nDate=\uB0A0\uC9DC\r\nTime=10:00:07\r\nG_Sensor_X=0.5\r\n")) {
    utf16.append(static_cast<char>(c.unicode() & 0xFF));
    utf16.append(static_cast<char>(c.unicode() >> 8));
  }
  struct Case {
    const char* name;
    QByteArray text;
    // The expected x is the text of a report row, always with three decimals.
    QString date, time, x;  // a null date: no row at all
  };
  const QString korean = QStringLiteral("\uB0A0\uC9DC");
  // Each case is a single file that should give one row or none; a null date means no row at all.
  const Case cases[] = {
      {"case, blanks and quotes", "[ event1 ]\r\n date = 2024/03/05 \r\nTIME=\"10:00:07\"\r\ng_sensor_x = '-0.5'\r\n",
       "2024/03/05", "10:00:07", "-0.500"},
      {"first section and key win", "[Event1]\nDate=A\nDate=B\n[EVENT1]\nTime=10:00:07\nG_Sensor_X=1\n", "A", "",
       "0.000"},
      {"header without its bracket", "[Event1\nDate=D\nG_Sensor_X=0.25", "D", "", "0.250"},
      {"keys outside the section", "Date=X\n[Other]\nDate=Y\n[Event1]\nDate\nTime=1\n[Event1x]\nDate=Z\n", {}, {},
       {}},
      {"UTF-8 mark", "\xEF\xBB\xBF[Event1]\nDate=\xEB\x82\xA0\xEC\xA7\x9C\n", korean, "", "0.000"},
      {"UTF-16 mark", utf16, korean, "10:00:07", "0.500"},
      {"ANSI text", "[Event1]\r\nDate=" + ToAnsi(korean) + "\r\n", korean, "", "0.000"},
      {"long value", "[Event1]\nDate=" + QByteArray(300, 'd') + "\n", QString(254, u'd'), "", "0.000"},
      // A lone CR ends a line as LF does; nothing after it stays in the value.
      {"lone CR", "[Event1]\rDate=2024/03/05\rEVIL\rTime=10:00:07\r\nG_Sensor_X=0.25\r", "2024/03/05", "10:00:07",
       "0.250"},
      // G values follow atof: the leading number counts, "nan" and "inf" are no number.
      {"unit after the number", "[Event1]\nDate=d\nG_Sensor_X=0.812g\n", "d", "", "0.812"},
      {"nan", "[Event1]\nDate=d\nG_Sensor_X=nan\n", "d", "", "0.000"},
      {"inf", "[Event1]\nDate=d\nG_Sensor_X=-inf\n", "d", "", "0.000"},
      {"empty date", "[Event1]\nDate=\nTime=10:00:07\n", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = home_.Write(QStringLiteral("a.txt"), c.text);
    EventReport report;
    AddEventFile(path, report);
    if (c.date.isNull()) {
      EXPECT_TRUE(report.rows.empty());
      // A file that yields no rows must leave all three factor counters at zero as well.
      EXPECT_EQ(report.factorCountX + report.factorCountY + report.factorCountZ, 0);
      continue;
    }
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].date, c.date);
    EXPECT_EQ(report.rows[0].time, c.time);
    EXPECT_EQ(report.rows[0].x, c.x);
  }
}

TEST_F(EventFilesTest, HugeEventFilesAndFoldersAreCapped) {
  // One file: no more sections than the camera ever writes.
  std::vector<Event> many(kMaxRecordingEvents + 50, Event{.time = "10:00:00"});
  const QString path = home_.Write(QStringLiteral("a.txt"), EventFileText(kName, many));
  EventReport report;
  AddEventFile(path, report);
  EXPECT_EQ(report.rows.size(), static_cast<size_t>(kMaxRecordingEvents));
  EXPECT_EQ(report.rowsLeftOut, 0);

  // A file that overflows the list: its rest is counted.
  report.rows.resize(kMaxEventReportRows - 30);
  AddEventFile(path, report);
  EXPECT_EQ(report.rows.size(), static_cast<size_t>(kMaxEventReportRows));
  EXPECT_EQ(report.rowsLeftOut, kMaxRecordingEvents - 30);

  // A folder: once the list is full no further file is read, and they are counted.
  const QByteArray full = EventFileText(kName, std::vector<Event>(kMaxRecordingEvents, Event{.time = "10:00:00"}));
  // Three files more than the report can hold when every file is full.
  const int files = kMaxEventReportRows / kMaxRecordingEvents + 3;
  // Zero-padded six-digit numbers make name order agree with the order the files were written in.
  for (int i = 0; i < files; ++i) home_.Write(QStringLiteral("Many/drf_20240305_%1.txt").arg(i, 6, 10, QChar(u'0')), full);
  EventReport folder;
  EXPECT_EQ(LoadEventFolder(home_.File(QStringLiteral("Many")), folder), files);
  EXPECT_EQ(folder.rows.size(), static_cast<size_t>(kMaxEventReportRows));
  EXPECT_EQ(folder.rowsLeftOut, 0);
  EXPECT_EQ(folder.filesLeftOut, 3);
  // Each row adds exactly one factor, so the three counts together equal the row count.
  EXPECT_EQ(folder.factorCountX + folder.factorCountY + folder.factorCountZ, kMaxEventReportRows);
  const QString note = EventRowsLeftOutText(folder, 1);
  EXPECT_TRUE(note.contains(QStringLiteral("first 20000 events"))) << note.toStdString();
  EXPECT_TRUE(note.contains(QStringLiteral("3 more event files were not read"))) << note.toStdString();

  // Read on a worker and taken in portions: the same rows in the same order, the same counts.
  EventFileLoader loader(ListEventFiles(home_.File(QStringLiteral("Many"))));
  EXPECT_EQ(loader.FileCount(), files);
  std::vector<EventReportRow> rows;
  EventFileLoader::Portion portion;
  // Take returns at most 700 rows; an empty portion only means the worker has not yet produced
  // more, so the loop waits 1 ms and asks again until finished is set.
  do {
    portion = loader.Take(700);
    EXPECT_LE(portion.rows.size(), 700u);
    rows.insert(rows.end(), portion.rows.begin(), portion.rows.end());
    if (portion.rows.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (!portion.finished);
  ASSERT_EQ(rows.size(), folder.rows.size());
  // Sampling every 997th row, plus the last one, checks that order matches the synchronous folder
  // load without comparing every row.
  for (size_t i = 0; i < rows.size(); i += 997) EXPECT_EQ(rows[i].number, folder.rows[i].number) << i;
  EXPECT_EQ(rows.back().number, folder.rows.back().number);
  EXPECT_EQ(portion.filesRead, files - 3);
  EXPECT_EQ(portion.rowsLeftOut, 0);
  EXPECT_EQ(portion.filesLeftOut, 3);
}

TEST_F(EventFilesTest, ReportRowsAndDominantAxis) {
  struct Case {
    const char *x, *y, *z;
    const char *textX, *textY, *textZ;
    const char* factor;
  };
  // The dominant axis is chosen on the values read, not on the rounded text: 0.2504 beats 0.25
  // even though both print as 0.250.
  const Case cases[] = {
      {"-0.812", "0.812", "0.5", "-0.812", "0.812", "0.500", "X"},  // tie goes to X
      {"0.1", "-0.9", "0.9", "0.100", "-0.900", "0.900", "Y"},      // tie goes to Y
      {"0", "0", "0", "0.000", "0.000", "0.000", "X"},
      {"0.1", "0.2", "-0.3", "0.100", "0.200", "-0.300", "Z"},
      {"-0.25", "0.25", "0.2504", "-0.250", "0.250", "0.250", "Z"},
  };
  std::vector<Event> events;
  for (const Case& c : cases) events.push_back(Event{.time = "10:00:00", .x = c.x, .y = c.y, .z = c.z});
  const QString path = home_.Write(QStringLiteral("a.txt"), EventFileText(kName, events));

  EventReport report;
  // Rows with X dominant are the first and third cases, so 10 becomes 12; Y and Z start from zero.
  report.factorCountX = 10;  // counters run on; only the window resets them
  AddEventFile(path, report);
  ASSERT_EQ(report.rows.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const EventReportRow& row = report.rows[i];
    EXPECT_EQ(row.date, QStringLiteral("2024/03/05"));
    EXPECT_EQ(row.time, QStringLiteral("10:00:00"));
    EXPECT_EQ(row.x, QLatin1String(cases[i].textX));
    EXPECT_EQ(row.y, QLatin1String(cases[i].textY));
    EXPECT_EQ(row.z, QLatin1String(cases[i].textZ));
    EXPECT_EQ(row.factor, QLatin1String(cases[i].factor));
  }
  EXPECT_EQ(report.factorCountX, 12);
  EXPECT_EQ(report.factorCountY, 1);
  EXPECT_EQ(report.factorCountZ, 2);
}

TEST_F(EventFilesTest, ReportRowsStopAtTheFirstSectionWithoutDate) {
  // The twelfth section has an empty Date, which ends the file, so the sections after it,
  // including the one numbered 15, give no rows.
  std::vector<Event> events(11, Event{.time = "10:00:00"});
  events.push_back(Event{.date = QString(), .time = "10:00:00"});
  events.push_back(Event{.time = "10:00:00"});
  events.push_back(Event{.time = "10:00:00", .section = 15});
  const QString path = home_.Write(QStringLiteral("a.txt"), EventFileText(kName, events));

  EventReport report;
  AddEventFile(path, report);
  ASSERT_EQ(report.rows.size(), 11u);
  // Numbers are three digits with leading zeros, right-aligned in six characters.
  EXPECT_EQ(report.rows.front().number, QStringLiteral("   001"));
  EXPECT_EQ(report.rows.back().number, QStringLiteral("   011"));
  // A second file numbers on.
  AddEventFile(path, report);
  ASSERT_EQ(report.rows.size(), 22u);
  EXPECT_EQ(report.rows.back().number, QStringLiteral("   022"));
}

TEST_F(EventFilesTest, FolderFilesAreAddedInTimeOrder) {
  // The stamps are written out of order; each file's date is the first eight characters of its
  // stamp and its time the last six.
  const char* const stamps[] = {"20240305_120000", "20240301_080000", "20240310_230000", "20240305_090000"};
  for (const char* stamp : stamps) {
    const QString s = QString::fromLatin1(stamp);
    home_.Write(QStringLiteral("Event/drf_%1.txt").arg(s),
                EventFileText(QStringLiteral("drf0_%1.mp4").arg(s), {Event{.date = s.left(8), .time = s.mid(9)}}));
  }
  home_.Write(QStringLiteral("Event/drf0_20240301_080000.mp4"), "mp4");

  EventReport report;
  // A row left from before is dropped by the folder load, while factorCountX keeps its value and Z
  // counts the four new rows (the default G values make Z dominant).
  report.rows.push_back(EventReportRow{});  // from the folder shown before
  report.factorCountX = 3;
  int calls = 0;
  // The return value is the number of event files read; the callback runs once when rows were
  // loaded.
  EXPECT_EQ(LoadEventFolder(home_.File(QStringLiteral("Event")), report, [&] { ++calls; }), 4);
  EXPECT_EQ(calls, 1);
  QStringList dates;
  for (const EventReportRow& row : report.rows) dates << row.date + u' ' + row.time;
  EXPECT_EQ(dates, QStringList({"20240301 080000", "20240305 090000", "20240305 120000", "20240310 230000"}));
  EXPECT_EQ(report.rows.back().number, QStringLiteral("   004"));
  EXPECT_EQ(report.factorCountX, 3);
  EXPECT_EQ(report.factorCountZ, 4);
}

TEST_F(EventFilesTest, FolderWithoutEventFilesLeavesTheReport) {
  home_.Write(QStringLiteral("Event/drf0_20240301_080000.mp4"), "mp4");
  // A folder whose name ends in txt is not an event file.
  home_.Write(QStringLiteral("Event/old.txt/drf_20240301_080000.txt"),
              EventFileText(kName, EventsAt({"08:00:00"})));
  QDir().mkpath(home_.File(QStringLiteral("Empty")));

  // In a folder with no event file, an empty folder and a missing folder alike, the load returns
  // 0, skips the callback and leaves the existing row in place.
  for (const char* folder : {"Event", "Empty", "Missing"}) {
    SCOPED_TRACE(folder);
    EventReport report;
    report.rows.resize(1);
    report.rows[0].number = QStringLiteral("   001");
    int calls = 0;
    EXPECT_EQ(LoadEventFolder(home_.File(QLatin1String(folder)), report, [&] { ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].number, QStringLiteral("   001"));
  }
}

// Two rows whose dominant axes are X and Y, with counters that match them.
EventReport TwoRowReport() {
  EventReport report;
  report.rows.push_back({"   001", "2024/03/05", "10:00:07", "-0.250", "0.250", "0.100", "X"});
  report.rows.push_back({"   002", "2024/03/05", "10:00:31", "0.100", "-0.900", "0.900", "Y"});
  report.factorCountX = 1;
  report.factorCountY = 1;
  return report;
}

QByteArray Utf16Le(const QString& text) {
  QStringEncoder encoder(QStringConverter::Utf16LE);
  // FF FE marks the text as UTF-16 little-endian, which the report bytes must begin with.
  return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
}

QStringList ReportLines(const QByteArray& bytes) {
  EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
  QStringDecoder decoder(QStringConverter::Utf16LE);
  // The two mark bytes are stripped before decoding, and lines are split on CRLF.
  return QString(decoder(bytes.mid(2))).split(QStringLiteral("\r\n"));
}

TEST(EventReportTextTest, EnglishLayout) {
  const QString expected = QStringLiteral(
      "\r\n"
      "-------------------------------------------------------------------------------------\r\n"
      "   NO.     Event Date     Event Time     X          Y           Z       Event Factor\r\n"
      "-------------------------------------------------------------------------------------\r\n"
      "   001     2024/03/05     10:00:07     -0.250     +0.250     +0.100          X     \r\n"
      "   002     2024/03/05     10:00:31     +0.100     -0.900     +0.900          Y     \r\n"
      "-------------------------------------------------------------------------------------\r\n"
      "\r\n"
      "\r\n"
      "------------------------------------------------------\r\n"
      "                         X          Y           Z       \r\n"
      "------------------------------------------------------\r\n"
      "Total Event Factor       1          1          0\r\n");
  // Positive values get a plus sign, and the Z total of 0 is printed too.
  EXPECT_EQ(EventReportText(TwoRowReport(), 1), Utf16Le(expected));
}

TEST(EventReportTextTest, GapsFollowTheLanguage) {
  struct Case {
    int language;
    int line;
    QString text;
  };
  // Each case is a language number, a line index in the report, and that line's text; column gaps
  // depend on the language.
  const Case cases[] = {
      {0, 2, QStringLiteral("번호    이벤트 날짜   이벤트 시간       X         Y           Z        충격 방향")},
      {0, 12, QStringLiteral("충격 방향별 합계        1          1          0")},
      {4, 2, QStringLiteral("NO.    Event Date  Event Time     X          Y           Z     Event Factor")},
      {4, 10, QStringLiteral("                            X          Y           Z       ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const QStringList lines = ReportLines(EventReportText(TwoRowReport(), c.language));
    ASSERT_GT(lines.size(), c.line);
    EXPECT_EQ(lines[c.line], c.text);
  }
}

TEST_F(EventFilesTest, SaveReport) {
  const QString path = home_.File(QStringLiteral("EVENT/") + EventReportFileName(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))));
  // The report name is Event_ followed by the date and time as YYYYMMDD_HHMMSS.
  EXPECT_TRUE(path.endsWith(QStringLiteral("/EVENT/Event_20240305_090507.txt")));

  EXPECT_FALSE(SaveReport(TwoRowReport(), path, 1));  // no folder to write into
  ASSERT_TRUE(QDir().mkpath(home_.File(QStringLiteral("EVENT"))));
  // A report with no rows writes no file.
  EXPECT_FALSE(SaveReport(EventReport{}, path, 1));
  EXPECT_FALSE(QFile::exists(path));

  // A file already at that path is replaced, and the saved bytes match the report text exactly.
  home_.Write(QStringLiteral("EVENT/") + EventReportFileName(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))), "old");
  EXPECT_TRUE(SaveReport(TwoRowReport(), path, 1));
  EXPECT_EQ(test::TempHome::Read(path), EventReportText(TwoRowReport(), 1));
}

}  // namespace
}  // namespace kv
