#include "app/TarvikApp.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

// Answered before any window or display is touched, so they work in a terminal without one.
bool CommandLineInfo(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kestrivane %s\n", KV_VERSION);
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: kestrivane [FILE|FOLDER]...\n"
          "Plays the front and rear recordings of a dash camera side by side.\n"
          "\n"
          "Files or folders given are put into the play list (folders: the front recordings\n"
          "below them) and the first one plays.\n"
          "\n"
          "  --help       show this text and exit\n"
          "  --version    show the version and exit\n"
          "\n"
          "Environment:\n"
          "  KESTRIVANE_HOME     the data folder (default ~/VerizIvi)\n"
          "  KESTRIVANE_DRIVES   drive letters for card folders, e.g. E=/media/card\n");
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (CommandLineInfo(argc, argv)) return 0;
  // The map windows' web engine shares the widgets' GL contexts; this must be set before the
  // application object exists, even though the engine itself starts only with a map window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  kv::CTarvikApp app(argc, argv);
  return app.Run();
}
