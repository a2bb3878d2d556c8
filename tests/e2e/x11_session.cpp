/*
 * Runs a private Xvfb server and works the application inside it from the outside, as a user and a
 * window manager would. The constructor searches for a usable display number and stores its name
 * only once the server answers; the other methods depend on that name. Queries open a short-lived
 * Xlib connection of their own, while pointer and keyboard input goes through the xdotool program.
 * Callers usually wait for a window by title first, then pass its id to the other calls.
 */
#include "x11_session.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Last: Xlib defines macros (None, Bool, Status) that clash with C++ code.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quirefold::testing {

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches
// XCloseDisplay.
struct display_closer {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using display_owner = std::unique_ptr<Display, display_closer>;

// Xlib's default handler ends the process on any error, such as a window
// that closed a moment ago; the tests judge by what they read instead.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Null when no server answers. The error handler belongs to the whole process, not to one
// connection, so it is set before the first request can fail.
display_owner open_display(const QString& name) {
  XSetErrorHandler(ignore_x_error);
  return display_owner(XOpenDisplay(name.toLocal8Bit().constData()));
}

}  // namespace

// The condition is looked at before the clock, so it runs at least once even with a timeout of
// zero. A slow `done` can overrun the timeout, as the clock is read only between calls.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    QThread::msleep(20);
  }
  return true;
}

x_server::x_server() {
  for (int number = 90; number < 190; ++number) {
    // A lock file marks a number as taken. Another server may still claim the number before ours
    // starts; the search then moves on to the next one.
    if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
      continue;
    }
    const QString name = QStringLiteral(":%1").arg(number);
    xvfb_.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // A program that cannot be started would fail the same way on every number, so the search ends
    // with display_ empty and running() false.
    if (!xvfb_.waitForStarted(5000)) {
      return;
    }
    // True also when the process has stopped, which ends the wait early; hence the second look at
    // the state before the name is stored.
    const bool up = wait_until(
        [&] { return xvfb_.state() != QProcess::Running || open_display(name) != nullptr; },
        std::chrono::seconds(10));
    // -noreset: the server would otherwise reset when its last client
    // leaves, and refuse the next application while it does.
    if (up && xvfb_.state() == QProcess::Running) {
      display_ = name;
      return;
    }
    // The same QProcess is started again for the next number, which works only after the old
    // process has ended.
    xvfb_.kill();
    xvfb_.waitForFinished();
  }
}

// Terminating first lets the server remove its lock file; one that is killed leaves it behind, and
// later searches would skip that number.
x_server::~x_server() {
  if (xvfb_.state() == QProcess::Running) {
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000)) {
      xvfb_.kill();
      xvfb_.waitForFinished();
    }
  }
}

// DISPLAY is changed for the child only, so the test's own environment stays as it is. A failed
// ASSERT leaves just this function: the caller carries on with the test marked as failed.
void x_server::xdotool(const QStringList& arguments) const {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display_);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral("xdotool"), arguments);
  ASSERT_TRUE(process.waitForFinished(10000));
}

// Looks only at direct children of the root window, which is where top-level windows sit while no
// window manager puts frames around them. The title must match exactly.
unsigned long x_server::find_window(const QString& title) const {
  const display_owner display = open_display(display_);
  if (!display) {
    return 0;
  }
  const Atom net_wm_name = XInternAtom(display.get(), "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display.get(), "UTF8_STRING", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  unsigned long found = 0;
  if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                 &count)) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes{};
      // A window can vanish between the listing and this call, which then gives 0, and the search
      // goes on.
      if (!XGetWindowAttributes(display.get(), children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* value = nullptr;
      // The length counts units of 4 bytes, so up to 4096 bytes of title are read; a longer one
      // arrives cut and cannot match.
      if (XGetWindowProperty(display.get(), children[i], net_wm_name, 0, 1024, False, utf8, &type,
                             &format, &items, &after, &value) == Success &&
          value != nullptr) {
        if (QString::fromUtf8(reinterpret_cast<const char*>(value), qsizetype(items)) == title) {
          found = children[i];
        }
        XFree(value);
      }
    }
    XFree(children);
  }
  return found;
}

unsigned long x_server::wait_for_window(const QString& title) const {
  unsigned long window = 0;
  wait_until([&] { return (window = find_window(title)) != 0; });
  return window;
}

// The attributes give a position relative to the parent, so the window's corner (0, 0) is
// translated to root coordinates instead. A window that is gone gives a null rectangle.
QRect x_server::geometry(unsigned long window) const {
  const display_owner display = open_display(display_);
  XWindowAttributes attributes{};
  if (!display || !XGetWindowAttributes(display.get(), window, &attributes)) {
    return {};
  }
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x, &y,
                        &child);
  return {x, y, attributes.width, attributes.height};
}

// Both limits must be set: a window that gives only a minimum yields two invalid sizes, like one
// without hints.
std::pair<QSize, QSize> x_server::size_limits(unsigned long window) const {
  const display_owner display = open_display(display_);
  XSizeHints hints{};
  long supplied = 0;
  if (!display || !XGetWMNormalHints(display.get(), window, &hints, &supplied) ||
      (hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize)) {
    return {};
  }
  return {QSize(hints.min_width, hints.min_height), QSize(hints.max_width, hints.max_height)};
}

void x_server::click(QPoint at) const {
  // The pointer comes in from outside, as a hand's does, so the window
  // sees it enter before the press.
  xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
  // One xdotool run does all three steps; the 0.1 s pause lets the window handle the pointer's
  // arrival before button 1 goes down.
  xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
           QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("click"),
           QStringLiteral("1")});
}

void x_server::focus(unsigned long window) const {
  xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
}

// The text goes to whichever window has the focus, so call focus() first. At 5 ms a keystroke,
// about 2000 characters would use up the 10 s that xdotool() allows.
void x_server::type(const QString& text) const {
  xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
}

void x_server::key(const QString& key_name) const { xdotool({QStringLiteral("key"), key_name}); }

// Returns once the server has the request, not once the window has closed: the application may
// still ask the user or refuse, so callers must wait for the outcome.
void x_server::ask_to_close(unsigned long window) const {
  const display_owner display = open_display(display_);
  ASSERT_TRUE(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which is how a close request reaches the application.
  XSendEvent(display.get(), window, False, NoEventMask, &event);
  // The round trip makes sure the server has read the request before the
  // connection ends: a client that hangs up at once may lose it under load.
  XSync(display.get(), False);
}

}  // namespace quirefold::testing
