#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quirefold {

namespace {

// The start of a span of `length` at `start` moved just enough into the
// span from `low` to `high` (inclusive); the low end wins where it cannot
// fit whole.
int fitted(int start, int length, int low, int high) {
  return std::max(low, std::min(start, high - length + 1));
}

// The area a window on `screen` may take, in logical pixels.
QRect usable_area(const QScreen& screen) {
  QRect available = screen.availableGeometry();
  // At a fractional scale (150%) the screen's size in logical pixels is
  // rounded up: its last one lies partly past the edge.
  if (const qreal ratio = screen.devicePixelRatio(); ratio != std::floor(ratio)) {
    available.adjust(0, 0, -1, -1);
  }
  return available;
}

// The screen that holds most of `window`, or the primary one.
QScreen* screen_of(QWidget* window) {
  // The native window made now knows its frame (title bar, borders) where
  // the system says it at once, as Windows does; elsewhere the frame is
  // the window itself until a window manager adds one.
  window->winId();
  QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center());
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// Moves `window` so that its frame's corner is at `corner`.
void move_frame_to(QWidget* window, QPoint corner) {
  const QPoint at = window->frameGeometry().topLeft();
  if (corner != at) {
    window->move(window->pos() + (corner - at));
  }
}

}  // namespace

QPoint fitted_position(const QRect& frame, const QRect& available) {
  return {fitted(frame.left(), frame.width(), available.left(), available.right()),
          fitted(frame.top(), frame.height(), available.top(), available.bottom())};
}

void keep_on_screen(QWidget* window) {
  if (const QScreen* screen = screen_of(window); screen != nullptr) {
    move_frame_to(window, fitted_position(window->frameGeometry(), usable_area(*screen)));
  }
}

QPoint cascaded_position(const QRect& frame, int place, const QRect& available) {
  const QPoint first = fitted_position(frame, available);
  const QRect fitted(first, frame.size());
  // Steps that still fit each way; a place past them starts again.
  const int ahead = std::max(
      0, std::min(available.right() - fitted.right(), available.bottom() - fitted.bottom()) /
             place_step);
  const int behind = std::max(
      0, std::min(fitted.left() - available.left(), fitted.top() - available.top()) / place_step);
  const int steps = ahead > 0 ? place % (ahead + 1) : -(place % (behind + 1));
  return first + QPoint(steps, steps) * place_step;
}

void move_to_place(QWidget* window, int place) {
  if (const QScreen* screen = screen_of(window); screen != nullptr) {
    move_frame_to(window, cascaded_position(window->frameGeometry(), place, usable_area(*screen)));
  }
}

}  // namespace quirefold
