#pragma once
#include <QApplication>

namespace kv {

// The application object: one copy of the viewer at a time, the real windows behind every
// prompt, and the one main window for the whole run.
class CTarvikApp : public QApplication {
 public:
  CTarvikApp(int& argc, char** argv);
  // Runs the main window; 0 at once (showing nothing) when another copy is running.
  int Run();
};

}  // namespace kv
