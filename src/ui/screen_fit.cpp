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

}  // namespace

QPoint fitted_position(const QRect& frame, const QRect& available) {
  return {fitted(frame.left(), frame.width(), available.left(), available.right()),
          fitted(frame.top(), frame.height(), available.top(), available.bottom())};
}

void keep_on_screen(QWidget* window) {
  // The native window made now knows its frame (title bar, borders) where
  // the system says it at once, as Windows does; elsewhere the frame is
  // the window itself until a window manager adds one.
  window->winId();
  const QRect frame = window->frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    return;
  }
  QRect available = screen->availableGeometry();
  // At a fractional scale (150%) the screen's size in logical pixels is
  // rounded up: its last one lies partly past the edge.
  if (const qreal ratio = screen->devicePixelRatio(); ratio != std::floor(ratio)) {
    available.adjust(0, 0, -1, -1);
  }
  const QPoint corner = fitted_position(frame, available);
  if (corner != frame.topLeft()) {
    window->move(window->pos() + (corner - frame.topLeft()));
  }
}

}  // namespace quirefold
