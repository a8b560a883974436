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
  // A program to start when the run ends, after the single-instance lock was let go (the
  // downloaded viewer, which would otherwise find this copy still running). Started without
  // arguments.
  static void StartAtExit(const QString& program);
};

}  // namespace kv
