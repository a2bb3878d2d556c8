#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace quirefold {

// Where a window whose frame is `frame` goes so that it lies inside
// `available`: where it is, if it fits; else moved just enough, never
// resized. A frame larger than `available` keeps its top-left corner (the
// title bar) inside.
QPoint fitted_position(const QRect& frame, const QRect& available);

// Moves `window` (not shown yet) so that its frame fits the available
// area of the screen it is placed on, as fitted_position says. A screen
// scaled to 150% has two thirds of its pixels in logical ones, where a
// fixed position may reach past its edge.
void keep_on_screen(QWidget* window);

// How far each place among the tool's open windows lies from the last:
// enough to show the title and the edge of the window below.
inline constexpr int place_step = 48;

// Where a window whose frame is `frame`, fitted inside `available`, goes
// as the window at place `place` (0 for the first window open): a step
// down and right for each place before it, so that each window shows its
// title beside the others, starting again at the frame where the next step
// would leave `available`; a step up and left instead where none fits down
// and right.
QPoint cascaded_position(const QRect& frame, int place, const QRect& available);

// Moves `window` (not shown yet, on its screen) to its place `place`
// among the tool's open windows, as cascaded_position says.
void move_to_place(QWidget* window, int place);

}  // namespace quirefold
