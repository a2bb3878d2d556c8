/*
 * Reports on standard error that no window can be shown, with exit status 1. guard_start_up
 * installs a handler that turns a fatal Qt message into that report and passes other messages on;
 * start_up_done puts the former handler back. They work as a pair in that order, since qt_handler
 * holds the former handler in between.
 */
#include "ui/start_up.h"

#include "assembly/base/language.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>
#include <cstdlib>

namespace quirefold {

namespace {

constexpr int exit_no_window = 1;

QtMessageHandler qt_handler = nullptr;

// No translation is loaded before the application object exists: this
// report stays English.
void on_start_up_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    qt_handler(type, context, text);
    return;
  }
  std::fprintf(stderr,
               "quirefold: the window cannot be shown: %s\n"
               "Check that DISPLAY names a running display, or bind without a window: "
               "quirefold FOLDER -o FILE\n",
               text.toLocal8Bit().constData());
  std::fflush(stderr);
  // Qt aborts once a handler returns from a fatal message, so the process ends here; _Exit flushes
  // no streams, hence the fflush before it.
  std::_Exit(exit_no_window);
}

}  // namespace

int report_no_display(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  use_language_of(QLocale::system());
  const QString text = QCoreApplication::translate(
      "start_up",
      "quirefold: the window cannot be shown: no display (DISPLAY is not set).\n"
      "Start it in a desktop session, or bind without a window: quirefold FOLDER -o FILE\n");
  std::fputs(text.toLocal8Bit().constData(), stderr);
  return exit_no_window;
}

void guard_start_up() { qt_handler = qInstallMessageHandler(on_start_up_message); }

void start_up_done() { qInstallMessageHandler(qt_handler); }

}  // namespace quirefold
