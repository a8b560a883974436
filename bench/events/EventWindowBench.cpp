// The event window opened on a card's worth of event files: the longest time the GUI thread
// stays away from its event loop (a 5 ms heartbeat) from the window's creation until its list is
// complete, and how long that takes, beside the same window on a folder without event files.
#include "common/Messages.h"
#include "platform/Prompts.h"
#include "settings/ViewerSettings.h"
#include "ui/instruments/EventDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

using namespace kv;

// `files` event files of `events` events each, named and timed like the camera's.
QString WriteEventFolder(const QString& root, const QString& name, int files, int events) {
  const QString folder = QDir(root).filePath(name);
  QDir().mkpath(folder);
  for (int f = 0; f < files; ++f) {
    const int day = 1 + f / 1440, minute = f % 1440;
    const QByteArray stamp = QString::asprintf("2024%02d%02d_%02d%02d00", 1 + (day - 1) / 28, 1 + (day - 1) % 28,
                                               minute / 60, minute % 60)
                                 .toLatin1();
    QByteArray text;
    for (int k = 1; k <= events; ++k) {
      text += "[Event" + QByteArray::number(k) + "]\r\n";
      if (k == 1) text += "File=drf0_" + stamp + ".mp4\r\n";
      text += "Date=" + stamp.left(8) + "\r\nTime=" + stamp.mid(9, 2) + ':' + stamp.mid(11, 2) + ':' +
              QByteArray::number(10 + k % 50) + "\r\n";
      text += QString::asprintf("G_Sensor_X=%.3f\r\nG_Sensor_Y=%.3f\r\nG_Sensor_Z=%.3f\r\n", (k % 7) * 0.1,
                                -(k % 5) * 0.13, (k % 3) * 0.21)
                  .toLatin1();
    }
    QFile file(QDir(folder).filePath(QStringLiteral("drf_") + QString::fromLatin1(stamp) + ".txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) std::abort();
  }
  return folder;
}

struct Result {
  double longestStallMs = 0;
  double filledMs = 0;
  int rows = 0;
};

Result OpenEventWindow(const QString& folder) {
  WriteViewerSetting(QLatin1String(setting::kEventPath), folder);
  Result result;
  QElapsedTimer clock, sinceBeat;
  QTimer heartbeat;
  heartbeat.setInterval(5);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    result.longestStallMs = std::max(result.longestStallMs, static_cast<double>(sinceBeat.nsecsElapsed()) / 1e6);
    sinceBeat.restart();
  });
  heartbeat.start();
  sinceBeat.start();
  // The window is made from the event loop, as the main window's button makes it.
  bool done = false;
  QTimer::singleShot(0, [&] {
    clock.start();
    CEventDlg dlg(0);
    dlg.show();
    while (dlg.IsLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.filledMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    result.rows = dlg.findChild<QTreeWidget*>(QStringLiteral("events"))->topLevelItemCount();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The last gap, ending with the window, counts too.
  result.longestStallMs = std::max(result.longestStallMs, static_cast<double>(sinceBeat.nsecsElapsed()) / 1e6);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("KESTRIVANE_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  ScriptedPrompts prompts;  // the message about rows left out is answered at once
  ScopedPrompts scoped(prompts);

  std::printf("writing the event folders...\n");
  const QString empty = QDir(home.path()).filePath(QStringLiteral("empty"));
  QDir().mkpath(empty);
  const struct {
    const char* what;
    QString folder;
  } cases[] = {
      {"reference: no event files", empty},
      {"7000 files x 100 events", WriteEventFolder(home.path(), QStringLiteral("full"), 7000, 100)},
      {"7000 files x 3 events", WriteEventFolder(home.path(), QStringLiteral("small"), 7000, 3)},
  };
  const Result reference = OpenEventWindow(empty);
  std::printf("%-28s %10s %10s %8s %16s\n", "event folder", "stall ms", "filled ms", "rows", "stall/reference");
  for (const auto& c : cases) {
    const Result r = c.folder == empty ? reference : OpenEventWindow(c.folder);
    std::printf("%-28s %10.1f %10.1f %8d %16.1f\n", c.what, r.longestStallMs, r.filledMs, r.rows,
                r.longestStallMs / std::max(reference.longestStallMs, 0.001));
  }
  return 0;
}
