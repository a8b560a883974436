#include <gtest/gtest.h>

// Every test program has an application object, so timers, socket notifiers and plugins work;
// window tests get a widget application on the offscreen platform.
#if defined(KV_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(KV_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  // Test programs also run at build time (test discovery), where there may be no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
