#include "assembly/base/language.h"
#include "cli/command_line.h"
#include "platform/console_attach.h"
#include "platform/console_program.h"
#include "platform/display.h"
#include "platform/session_folder.h"
#include "ui/main_window.h"
#include "ui/screen_fit.h"
#include "ui/start_arguments.h"
#include "ui/start_up.h"
#include "ui/window_place.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  // With arguments the tool binds without its window, and needs no display;
  // unless asked for the window, or started where nobody would read what
  // it prints (a folder dropped onto it in Explorer).
  const bool windowed = quirefold::asks_for_window(argc, argv);
  if (argc > 1 && !windowed && quirefold::attach_to_parent_console()) {
    return quirefold::run_command_line(argc, argv);
  }
  // The console's build (quirefold.com) leaves the window to the window's
  // (quirefold.exe): the shell that waits for it gets its prompt back.
  if (quirefold::built_for_console() && quirefold::hand_window_over()) {
    return 0;
  }
  if (!quirefold::display_available()) {
    return quirefold::report_no_display(argc, argv);
  }
  quirefold::guard_start_up();
  QApplication app(argc, argv);
  quirefold::start_up_done();
  quirefold::use_chinese();
  const auto window = quirefold::build_main_window();
  // Every window counts, but only one a verb or a drop starts moves off
  // the fixed place, beside those already open.
  const quirefold::window_place place(quirefold::session_folder());
  if (argc > 1) {
    quirefold::move_to_place(window.get(), place.index());
  }
  window->show();
  if (argc > 1) {
    quirefold::start_with(quirefold::paths_to_choose(app.arguments()));
  }
  return app.exec();
}
