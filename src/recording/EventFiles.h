#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

inline constexpr int kMaxRecordingEvents = 100;
// The rows the event report holds: a full card's worth of event recordings at a few events each.
// A folder with more lists these and counts the rest in `rowsLeftOut`.
inline constexpr int kMaxEventReportRows = 20000;

// One G-sensor event of the open recording.
struct RecordingEvent {
  int second = 0;  // from the recording's first sample
  double x = 0, y = 0, z = 0;
};

// The events of the open recording; eventCount is -1 while no event was loaded.
struct EventList {
  int eventCount = -1;
  std::vector<RecordingEvent> events;  // at most kMaxRecordingEvents
};

// The event file of a recording: drf0_YYYYMMDD_HHMMSS.mp4 -> drf_YYYYMMDD_HHMMSS.txt in the same
// folder. Only the file name is changed, never a folder that happens to contain "mp4" or "drf0".
QString EventFilePathFor(const QString& recordingPath);

// Replaces `list` with the events of the recording's event file. `firstSampleSecondOfDay` is
// hour * 3600 + minute * 60 + second of the recording's first sample (0 without samples). An event
// file that names another recording gives no events.
void LoadRecordingEvents(const QString& recordingPath, int firstSampleSecondOfDay, EventList& list);

// One row of the event report: the seven column texts.
struct EventReportRow {
  QString number, date, time, x, y, z, factor;
};

struct EventReport {
  std::vector<EventReportRow> rows;
  // Events whose dominant axis is X, Y or Z (listed ones only).
  int factorCountX = 0, factorCountY = 0, factorCountZ = 0;
  // Events not listed because the report was full, and event files not read at all since.
  int rowsLeftOut = 0;
  int filesLeftOut = 0;
};

// Appends a row for every event of the file (at most kMaxRecordingEvents, and no row beyond
// kMaxEventReportRows) and counts its dominant axis.
void AddEventFile(const QString& path, EventReport& report);

// The event files directly in `folder` (names ending in "txt", at most the file-name table's
// 7000) in time order. `onFirstFile` runs once the first is found. Uses the process-wide file-name
// table, so it runs where that table lives (the GUI thread in the viewer).
QStringList ListEventFiles(const QString& folder, const std::function<void()>& onFirstFile = {});

// Adds the files in order. Once the report is full no further file is read; those are counted in
// `filesLeftOut`. `next`, when given, is asked before each file with the number read so far and
// ends the reading by returning false. Returns the number of files read.
int AddEventFiles(const QStringList& paths, EventReport& report, const std::function<bool(int)>& next = {});

// Lists the event files of `folder` and adds them in time order. The rows are replaced once the
// first event file is found, which is also when `onFirstFile` runs; a folder without one leaves
// the report as it was. The counters are the caller's to reset. Returns the number of files.
int LoadEventFolder(const QString& folder, EventReport& report,
                    const std::function<void()>& onFirstFile = {});

// Reads event files on a thread of its own into a report that starts empty, so a window can list
// the rows while they come. Destroying it (or Cancel) stops the reading after the file at hand
// and waits for the thread.
class EventFileLoader {
 public:
  explicit EventFileLoader(QStringList paths);
  ~EventFileLoader();
  EventFileLoader(const EventFileLoader&) = delete;
  EventFileLoader& operator=(const EventFileLoader&) = delete;

  struct Portion {
    std::vector<EventReportRow> rows;  // in report order, numbered from the first file
    int filesRead = 0;
    // Set once the reading ended and every row was taken; the left-out counts are final then.
    bool finished = false;
    int rowsLeftOut = 0;
    int filesLeftOut = 0;
  };
  // Up to `maxRows` of the rows not taken yet.
  Portion Take(int maxRows);
  int FileCount() const { return static_cast<int>(paths_.size()); }
  void Cancel();

 private:
  void Run();

  const QStringList paths_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::deque<EventReportRow> ready_;  // read, not taken yet
  int filesRead_ = 0;
  bool ended_ = false;
  int rowsLeftOut_ = 0, filesLeftOut_ = 0;
  std::thread thread_;  // last: starts once the rest is in place
};

// The event window's line while it reads: how many of the files were read. Korean for language 0,
// English otherwise.
QString EventLoadingText(int filesRead, int files, int language);

// What the event window says when the report was full: how many rows it holds and how many
// events were left out. Korean for language 0, English otherwise.
QString EventRowsLeftOutText(const EventReport& report, int language);

// "Event_YYYYMMDD_HHMMSS.txt" for the given local time.
QString EventReportFileName(const QDateTime& localNow);

// The report as saved: UTF-16LE with a byte-order mark and CR LF line ends, laid out for
// `language` (0-6; texts are Korean for 0 and English otherwise).
QByteArray EventReportText(const EventReport& report, int language);

// Writes the report to `path` (replacing it, never leaving half a file). An empty report writes
// nothing; false then and when the file cannot be written.
bool SaveReport(const EventReport& report, const QString& path, int language);

}  // namespace kv
