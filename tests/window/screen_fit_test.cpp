/*
 * Checks where a window goes: moved onto its screen, stepped aside for windows already open, and
 * numbered among them. fitted_position and cascaded_position are tested as plain arithmetic on
 * rectangles, which needs no window. keep_on_screen is tried on real widgets, one of them on a
 * second screen named "scaled" that the test run has to provide. window_place takes its number
 * from locks in a folder, here a temporary one, so windows open elsewhere do not count.
 */
#include "ui/screen_fit.h"

#include "ui/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quirefold::testing {
namespace {

// The frame includes the title bar and borders, the available area leaves out task bars, and
// expected is the frame's top left corner, not that of the inside.
struct fit_case {
  const char* name;
  QRect frame;
  QRect available;
  QPoint expected;
};

class fitted_position_test : public ::testing::TestWithParam<fit_case> {};

TEST_P(fitted_position_test, moves_a_window_just_enough_and_never_when_it_fits) {
  EXPECT_EQ(fitted_position(GetParam().frame, GetParam().available), GetParam().expected);
}

// The window's frame at (600, 200): 600 × 380 inside, with a title bar.
const QRect window_frame(592, 170, 616, 418);

// The frame ends at 592 + 616 = 1208 and 170 + 418 = 588. On a screen 1067 wide it moves left to
// 1067 - 616 = 451, and on one 500 high up to 500 - 418 = 82; the other coordinate stays. For the
// screen of 500 × 300 the same sum gives 500 - 616 = -116, so the left and top edges take
// precedence and hold it at 0.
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

// Null when no screen has that name, so the caller has to check before using it. Qt owns the
// screen.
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
  // Counted from the screen's own corner, as a second screen need not start at 0, 0.
  window.setGeometry(available.left() + 600, available.top() + 200, 600, 380);
  keep_on_screen(&window);
  const QRect frame = window.frameGeometry();
  EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y();
  // Moved just enough: the right edges meet, with no gap left between them.
  EXPECT_EQ(frame.right(), available.right());
  // Its frame counted: the inside ends short of the screen's edge.
  EXPECT_LT(window.geometry().right(), available.right());
  EXPECT_EQ(window.geometry().top(), available.top() + 200);
  EXPECT_EQ(window.size(), QSize(600, 380));
}

// A window's place among those open, and where it then goes.
struct place_case {
  // Counted from 0, the number of steps wanted; the expected corner shows where they lead once the
  // screen's edges are taken into account.
  int place;
  fit_case fit;
};

class cascaded_position_test : public ::testing::TestWithParam<place_case> {};

TEST_P(cascaded_position_test, a_step_per_window_open_before_it_on_the_screen) {
  const fit_case& given = GetParam().fit;
  const QPoint corner = cascaded_position(given.frame, GetParam().place, given.available);
  EXPECT_EQ(corner, given.expected);
  // Whatever the place, the whole frame has to stay on the screen, not just its corner.
  EXPECT_TRUE(given.available.contains(QRect(corner, given.frame.size())));
}

// Nine steps fit, which makes ten places, 0 to 9; place 10 is the first again and 11 the second.
// The screen 1067 wide shows that fitting comes before stepping: the frame moves to 451, touches
// the right edge, and then steps up and left although there is room below. A frame as large as the
// screen has no step either way and stays at 0, 0 for place 3.
INSTANTIATE_TEST_SUITE_P(
    places, cascaded_position_test,
    ::testing::Values(
        place_case{0, fit_case{"first_at_the_fixed_place", window_frame, QRect(0, 0, 1920, 1040),
                               QPoint(592, 170)}},
        place_case{1, fit_case{"second_a_step_on", window_frame, QRect(0, 0, 1920, 1040),
                               QPoint(592 + place_step, 170 + place_step)}},
        place_case{2, fit_case{"third_two_steps_on", window_frame, QRect(0, 0, 1920, 1040),
                               QPoint(592 + 2 * place_step, 170 + 2 * place_step)}},
        // 1040 - 588 leaves room for 9 steps down: the eleventh starts again.
        place_case{10, fit_case{"again_at_the_fixed_place_past_the_screen", window_frame,
                                QRect(0, 0, 1920, 1040), QPoint(592, 170)}},
        place_case{11, fit_case{"past_the_screen_a_step_on", window_frame, QRect(0, 0, 1920, 1040),
                                QPoint(592 + place_step, 170 + place_step)}},
        // No step fits down and right: up and left instead.
        place_case{1, fit_case{"up_and_left_where_the_screen_ends", window_frame,
                               QRect(0, 0, 1208, 588), QPoint(592 - place_step, 170 - place_step)}},
        place_case{1, fit_case{"fitted_first_on_a_small_screen", window_frame,
                               QRect(0, 0, 1067, 640), QPoint(451 - place_step, 170 - place_step)}},
        place_case{3,
                   fit_case{"no_room_at_all", window_frame, QRect(0, 0, 616, 418), QPoint(0, 0)}}),
    [](const auto& info) { return std::string(info.param.fit.name); });

// Each window holds its place while it lives; a place let go is taken
// again by the next.
TEST(window_place, the_lowest_place_no_window_holds) {
  // Declared first so that it is destroyed last, after the places that hold locks in it.
  QTemporaryDir locks;
  // Held by pointer so that it can be let go in the middle of the test while the second lives on.
  auto first = std::make_unique<window_place>(locks.path());
  const window_place second(locks.path());
  EXPECT_EQ(first->index(), 0);
  EXPECT_EQ(second.index(), 1);
  // Frees 0 while 1 stays held: the third takes the 0, and the fourth, finding 0 and 1 held, gets
  // 2.
  first.reset();
  const window_place third(locks.path());
  EXPECT_EQ(third.index(), 0);
  const window_place fourth(locks.path());
  EXPECT_EQ(fourth.index(), 2);
  // Without a folder for its lock, a window takes the fixed place.
  EXPECT_EQ(window_place(QString()).index(), 0);
}

TEST(keep_on_screen, a_window_that_fits_keeps_its_place) {
  QWidget window;
  // The inside reaches to 1200 across and 580 down, so the test relies on a main screen with room
  // for that and the frame.
  window.setGeometry(600, 200, 600, 380);
  keep_on_screen(&window);
  EXPECT_EQ(window.geometry(), QRect(600, 200, 600, 380));
}

}  // namespace
}  // namespace quirefold::testing
