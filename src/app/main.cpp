#include "app/TarvikApp.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
  // The map windows' web engine shares the widgets' GL contexts; this must be set before the
  // application object exists, even though the engine itself starts only with a map window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  kv::CTarvikApp app(argc, argv);
  return app.Run();
}
