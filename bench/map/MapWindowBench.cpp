// Costs of the map window, each beside a reference measured in the same run:
//  - opening the map window the first time (web engine start included) and again, beside a bare
//    web view showing an empty page the first time and again (each first time in a fresh process);
//  - "show_route" of a 3000-point trip through the page bridge, beside the same call pasted into
//    one script and run directly;
//  - the memory of the process and its web engine helpers with the map window open, beside the
//    same process before the window opened.
#include "map/MapPages.h"
#include "recording/RecordingInfo.h"
#include "ui/map/MapDlg.h"
#include "ui/map/WebBrowser20.h"
#include "ui/map/WebPage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace kv;

template <typename F>
bool Wait(F done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Milliseconds to show the map window until its page is attached.
double OpenMapWindow(RecordingInfo& info) {
  QElapsedTimer t;
  t.start();
  CMapDlg dlg(info);
  bool attached = false;
  QObject::connect(&dlg, &CMapDlg::PageAttached, [&](bool ok) { attached = ok; });
  dlg.show();
  if (!Wait([&] { return attached; })) return -1;
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Milliseconds for a bare web view to show an empty page.
double OpenBareView() {
  QElapsedTimer t;
  t.start();
  QWebEngineView view;
  view.resize(535, 520);
  bool loaded = false;
  QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
  view.setHtml(QStringLiteral("<html><body></body></html>"));
  view.show();
  if (!Wait([&] { return loaded; })) return -1;
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Resident memory in KiB of this process and of every process below it.
long TreeRssKb(pid_t root) {
  long total = 0;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    // Walk up the parents to see whether `root` is an ancestor.
    pid_t p = pid;
    for (int depth = 0; p > 1 && p != root && depth < 16; ++depth) {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
      if (!stat.open(QIODevice::ReadOnly)) break;
      const QByteArray text = stat.readAll();
      const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
      p = fields.value(1).toInt();
    }
    if (p != root) continue;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) total += line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return total;
}

// One fresh process per first open: prints "<first> <again>".
int ChildMode(const QString& mode) {
  RecordingInfo info;
  double first = 0, again = 0;
  if (mode == QLatin1String("map")) {
    first = OpenMapWindow(info);
    again = OpenMapWindow(info);
  } else {
    first = OpenBareView();
    again = OpenBareView();
  }
  std::printf("%.1f %.1f\n", first, again);
  return first < 0 || again < 0 ? 1 : 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

QStringList RoutePoints(int points) {
  QStringList args;
  for (int i = 0; i < points; ++i)
    args << QString::asprintf("%.04f", 37.47 + 0.0001 * i) << QString::asprintf("%.04f", 127.04 + 0.00007 * (i % 200));
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("KESTRIVANE_ONLINE", "0");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("KESTRIVANE_HOME", home.path().toUtf8());
  // No tiles: the costs measured are ours and the engine's, not the network's.
  {
    QFile settings(home.filePath(QStringLiteral("Env_Setup.txt")));
    if (settings.open(QIODevice::WriteOnly)) settings.write("[SERVICES]\nTILE_URL=\n");
  }
  if (argc == 3 && QByteArray(argv[1]) == "--child") return ChildMode(QString::fromLatin1(argv[2]));

  const int runs = 3;
  std::vector<double> mapFirst, mapAgain, bareFirst, bareAgain;
  for (int i = 0; i < runs; ++i) {
    for (const char* mode : {"map", "bare"}) {
      QProcess child;
      child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(mode)});
      if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed: %s\n", mode, child.readAllStandardError().constData());
        return 1;
      }
      const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
      (QByteArray(mode) == "map" ? mapFirst : bareFirst).push_back(v.value(0).toDouble());
      (QByteArray(mode) == "map" ? mapAgain : bareAgain).push_back(v.value(1).toDouble());
    }
  }
  std::printf("%-40s %10s %10s %7s\n", "measure", "ours", "reference", "ratio");
  const auto row = [](const char* name, double ours, double ref, const char* unit) {
    std::printf("%-40s %8.1f%2s %8.1f%2s %7.2f\n", name, ours, unit, ref, unit, ref > 0 ? ours / ref : 0.0);
  };
  row("map window, first open (engine start)", Median(mapFirst), Median(bareFirst), "ms");
  row("map window, open again", Median(mapAgain), Median(bareAgain), "ms");

  // Memory and the long route, in this process.
  const long before = TreeRssKb(::getpid());
  RecordingInfo info;
  CMapDlg dlg(info);
  bool attached = false;
  QObject::connect(&dlg, &CMapDlg::PageAttached, [&](bool ok) { attached = ok; });
  dlg.show();
  if (!Wait([&] { return attached; })) return 1;
  Wait([] { return false; }, 1000);  // let the page settle
  const long after = TreeRssKb(::getpid());

  const QStringList points = RoutePoints(3000);
  std::vector<double> bridge, direct;
  for (int i = 0; i < 10; ++i) {
    bool done = false;
    QElapsedTimer t;
    t.start();
    dlg.Page().CallScript(QStringLiteral("show_route"), points, [&](bool, const QVariant&) { done = true; });
    Wait([&] { return done; });
    bridge.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);

    done = false;
    QString pasted = QStringLiteral("show_route(");
    for (int k = 0; k < points.size(); ++k) pasted += (k ? QStringLiteral(",'") : QStringLiteral("'")) + points[k] + u'\'';
    pasted += u')';
    t.restart();
    dlg.Browser().RunScript(pasted, [&](const QVariant&) { done = true; });
    Wait([&] { return done; });
    direct.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  row("show_route, 3000 points (vs pasted call)", Median(bridge), Median(direct), "ms");
  row("memory, map window open (vs before)", static_cast<double>(after) / 1024.0, static_cast<double>(before) / 1024.0,
      "MB");
  return 0;
}
