#include "platform/DataRoot.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrivane"));
  QApplication::setApplicationVersion(QStringLiteral(KV_VERSION));

  kv::EnsureDataFolders();
  kv::ApplyCodePageSetting();
  kv::SetLanguage(kv::LoadViewerPreferences().language);

  // The main window comes later; for now the caption-less window of the viewer's size.
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setWindowTitle(kv::GetText(kv::kTextProgramInfo, 0));
  window.setFixedSize(947, 750);
  window.setStyleSheet(QStringLiteral("background-color: #1e2126;"));
  window.show();
  return app.exec();
}
