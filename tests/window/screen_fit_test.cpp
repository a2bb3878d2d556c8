/*
 * Checks window placement at two levels: fitted_position as plain arithmetic on rectangles, then
 * keep_on_screen on real widgets. Both work on the frame, title bar included, while the widgets
 * are placed by their inside. The first widget test needs a second screen named "scaled" and stops
 * at once without it.
 */
#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace quirefold::testing {
namespace {

struct fit_case {
  const char* name;
  QRect frame;
  QRect available;
  // The top left corner of the frame, not of the window's inside.
  QPoint expected;
};

class fitted_position_test : public ::testing::TestWithParam<fit_case> {};

TEST_P(fitted_position_test, moves_a_window_just_enough_and_never_when_it_fits) {
  EXPECT_EQ(fitted_position(GetParam().frame, GetParam().available), GetParam().expected);
}

// The window's frame at (600, 200): 600 × 380 inside, with a title bar.
const QRect window_frame(592, 170, 616, 418);

// The frame ends at 592 + 616 = 1208 across and 170 + 418 = 588 down, so a 1208 by 588 screen just
// holds it. Past an edge, the corner is the screen's end less the frame's size: 1067 - 616 = 451,
// or 500 - 418 = 82. On the 500 by 300 screen that would be negative, and the screen's own corner
// wins.
INSTANTIATE_TEST_SUITE_P(
    frames, fitted_position_test,
    ::testing::Values(
        fit_case{"fits_and_stays", window_frame, QRect(0, 0, 1920, 1040), QPoint(592, 170)},
        fit_case{"fits_to_the_pixel", window_frame, QRect(0, 0, 1208, 588), QPoint(592, 170)},
        // 1600 × 1000 at 150%, less a task bar: 1067 × 640 logical pixels.
        fit_case{"past_the_right_edge", window_frame, QRect(0, 0, 1067, 640), QPoint(451, 170)},
        fit_case{"past_the_bottom", window_frame, QRect(0, 0, 1920, 500), QPoint(592, 82)},
        fit_case{"left_of_a_screen_that_starts_further_right", window_frame,
                 QRect(1000, 0, 1920, 1080), QPoint(1000, 170)},
        fit_case{"above_a_screen_below_a_task_bar", window_frame, QRect(0, 200, 1920, 880),
                 QPoint(592, 200)},
        // Larger than the screen: its title bar stays on it.
        fit_case{"larger_than_the_screen", window_frame, QRect(0, 0, 500, 300), QPoint(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives null when no screen has the name, so callers must check before use.
QScreen* screen_named(const char* name) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == QLatin1String(name)) {
      return screen;
    }
  }
  return nullptr;
}

TEST(keep_on_screen, a_window_past_its_screens_edge_moves_onto_it_unresized) {
  QScreen* scaled = screen_named("scaled");
  ASSERT_NE(scaled, nullptr) << "the tests' second screen is missing";
  const QRect available = scaled->availableGeometry();
  QWidget window;
  // Offsets start from the screen's own corner, because a second screen need not begin at (0, 0)
  // of the desktop.
  window.setGeometry(available.left() + 600, available.top() + 200, 600, 380);
  keep_on_screen(&window);
  const QRect frame = window.frameGeometry();
  EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y();
  // Equality, not mere containment, shows the window moved no further than it had to.
  EXPECT_EQ(frame.right(), available.right());
  // Its frame counted: the inside ends short of the screen's edge.
  EXPECT_LT(window.geometry().right(), available.right());
  EXPECT_EQ(window.geometry().top(), available.top() + 200);
  EXPECT_EQ(window.size(), QSize(600, 380));
}

TEST(keep_on_screen, a_window_that_fits_keeps_its_place) {
  QWidget window;
  window.setGeometry(600, 200, 600, 380);
  keep_on_screen(&window);
  // Setting a frame position where an inside position belongs would shift the window by its
  // borders, and this would catch it.
  EXPECT_EQ(window.geometry(), QRect(600, 200, 600, 380));
}

}  // namespace
}  // namespace quirefold::testing
