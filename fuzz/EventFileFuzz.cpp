#include "recording/EventFiles.h"

#include "FuzzFile.h"

#include <QDir>

// An event file beside the recording it names, read as the main window and the report do.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString folder = FuzzFolder();
  const QString recording = folder + QStringLiteral("/drf0_20240305_100000.mp4");
  const QString events = kv::EventFilePathFor(recording);
  WriteFuzzInput(events, data, size);

  kv::EventList list;
  kv::LoadRecordingEvents(recording, 10 * 3600, list);
  if (list.events.size() > static_cast<size_t>(kv::kMaxRecordingEvents)) __builtin_trap();

  kv::EventReport report;
  kv::AddEventFile(events, report);
  if (report.rows.size() > static_cast<size_t>(kv::kMaxRecordingEvents)) __builtin_trap();
  if (!report.rows.empty()) {
    kv::EventReportText(report, 0);
    kv::EventReportText(report, 1);
  }
  return 0;
}
