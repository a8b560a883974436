#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>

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
  // The tests' environment, set here rather than by the test runner: they also run at build time
  // (test discovery) and by hand, where there may be no display, no network and no sound card.
  // What the caller set stays.
  for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", "offscreen"},
                                    std::pair{"KESTRIVANE_ONLINE", "0"},
                                    std::pair{"KESTRIVANE_VLC_ARGS", "--aout=dummy"},
                                    std::pair{"QT_LOGGING_RULES", "qt.qpa.*=false"}})
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
#if defined(KV_TEST_WEBENGINE)
  // The web engine wants this before the application object, as the program sets it.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Chromium's sandbox does not run as root (test containers); the pages are our own.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The pages' tiles and addresses come from local test servers only.
  qputenv("KESTRIVANE_ONLINE", "0");
#endif
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
