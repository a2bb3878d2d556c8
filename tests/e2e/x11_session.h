#pragma once

// Driving the real application under a real X server: the only place of
// the tests that is tied to X11 (Xvfb, xdotool and Xlib).

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

namespace quirefold::testing {

// Waits until `done` holds or `timeout` passes, looking every few
// milliseconds; true when it held.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

// An Xvfb server of its own on a free display, stopped at destruction.
class x_server {
 public:
  x_server();
  ~x_server();
  x_server(const x_server&) = delete;
  x_server& operator=(const x_server&) = delete;

  bool running() const { return !display_.isEmpty(); }
  const QString& display() const { return display_; }

  // The visible top-level window with this title, 0 when there is none.
  unsigned long find_window(const QString& title) const;
  unsigned long wait_for_window(const QString& title) const;
  // The window's place on the screen and its size.
  QRect geometry(unsigned long window) const;
  // The smallest and largest size the window lets a window manager give it.
  std::pair<QSize, QSize> size_limits(unsigned long window) const;

  void click(QPoint screen_position) const;
  // Gives the window the keyboard focus, as a window manager would.
  void focus(unsigned long window) const;
  void type(const QString& text) const;
  void key(const QString& key_name) const;
  // Asks the window to close, as a window manager does when the user
  // closes it (WM_DELETE_WINDOW).
  void ask_to_close(unsigned long window) const;

 private:
  void xdotool(const QStringList& arguments) const;

  QProcess xvfb_;
  QString display_;
};

}  // namespace quirefold::testing
