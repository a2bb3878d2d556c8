#include "ui/main_window.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const auto window = quirefold::build_main_window();
  window->show();
  return app.exec();
}
