#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Tests drive real widgets without a display, on two screens: a desktop
  // one where the window's fixed place fits, and beside it one of
  // 1600 × 1000 pixels at 150% (in logical pixels), where it does not.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUIREFOLD_TEST_SCREENS);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
