#include "app/Pacer.h"
#include "app/TarvikDlg.h"
#include "controls/WidgetPrompts.h"
#include "platform/DataRoot.h"
#include "player/VideoPlayer.h"
#include "settings/ViewerSettings.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrivane"));
  QApplication::setApplicationVersion(QStringLiteral(KV_VERSION));

  // One copy at a time: a second one ends at once, shows nothing and reports success.
  kv::EnsureDataFolders();
  QLockFile instance(kv::InstanceLockPath());
  instance.setStaleLockTime(0);
  if (!instance.tryLock(0)) return 0;

  kv::ApplyCodePageSetting();
  kv::WidgetPrompts prompts;
  kv::ScopedPrompts scope(prompts);

  // The front player first, then the rear.
  auto front = std::make_unique<kv::CVideoPlayer>(kv::Channel::Front);
  auto rear = std::make_unique<kv::CVideoPlayer>(kv::Channel::Rear);
  kv::CTarvikDlg window(std::move(front), std::move(rear), std::make_unique<kv::SleepPacer>());
  window.show();
  // Files or folders named on the command line fill the play list (the demo card does this).
  window.OpenPaths(QApplication::arguments().mid(1));
  return app.exec();
}
