#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // The test process itself needs no display: only the application does.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
