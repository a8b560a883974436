#include "app/TarvikApp.h"

#include "app/TarvikDlg.h"
#include "platform/DataRoot.h"
#include "player/VideoPlayer.h"
#include "settings/ViewerSettings.h"
#include "ui/controls/WidgetPrompts.h"

#include <QLockFile>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>

namespace kv {
namespace {
QString g_startAtExit;
}  // namespace

void CTarvikApp::StartAtExit(const QString& program) {
  g_startAtExit = program;
}

CTarvikApp::CTarvikApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Kestrivane"));
  setApplicationVersion(QStringLiteral(KV_VERSION));
}

int CTarvikApp::Run() {
  // A data root relative to wherever the program happened to be started would scatter the
  // user's copies and settings; say so instead of guessing.
  if (const QString error = DataRootError(); !error.isEmpty()) {
    std::fprintf(stderr, "kestrivane: %s\n", qPrintable(error));
    // The text holds a path from the environment: shown as written, never as rich text.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kestrivane"), error);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 1;
  }
  // One copy at a time: a second one ends at once, shows nothing and reports success.
  EnsureDataFolders();
  QLockFile instance(InstanceLockPath());
  instance.setStaleLockTime(0);
  if (!instance.tryLock(0)) return 0;

  ApplyCodePageSetting();
  WidgetPrompts prompts;
  ScopedPrompts scope(prompts);

  // The front player first, then the rear.
  auto front = std::make_unique<CVideoPlayer>(Channel::Front);
  auto rear = std::make_unique<CVideoPlayer>(Channel::Rear);
  CTarvikDlg window(std::move(front), std::move(rear));
  window.show();
  // Files or folders named on the command line fill the play list (the demo card does this).
  window.OpenPaths(arguments().mid(1));
  const int result = exec();
  if (!g_startAtExit.isEmpty()) {
    instance.unlock();
    QProcess::startDetached(g_startAtExit, {});
  }
  return result;
}

}  // namespace kv
