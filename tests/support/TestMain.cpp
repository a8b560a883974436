#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test program has an application object, so timers, socket notifiers and plugins work.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
