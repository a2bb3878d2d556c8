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

}  // namespace quirefold
