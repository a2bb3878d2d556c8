#include "cli/command_line.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  // With arguments the tool binds without its window, and needs no display.
  if (argc > 1) {
    return quirefold::run_command_line(argc, argv);
  }
  QApplication app(argc, argv);
  const auto window = quirefold::build_main_window();
  window->show();
  return app.exec();
}
