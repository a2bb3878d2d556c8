/*
 * Builds the tool's window and keeps its widgets in namespace-wide pointers that the commands use
 * directly. build_main_window fills the pointers and wires both buttons through run_command, which
 * closes the earlier failure box, runs the command and turns a failure that escapes it into a
 * report. The pointers return to null when the window is destroyed, so code that may run late has
 * to test `window` first.
 */
#include "ui/main_window.h"

#include "assembly/base/command_report.h"
#include "ui/app_icon.h"
#include "ui/close_request.h"
#include "ui/failure_box.h"
#include "ui/folder_choice.h"
#include "ui/folder_drop.h"
#include "ui/generate_command.h"
#include "ui/screen_fit.h"

#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QWidget>

namespace quirefold {

QWidget* window = nullptr;
QPlainTextEdit* text1 = nullptr;
QPushButton* bt1 = nullptr;
QPushButton* bt2 = nullptr;
QString dirname;
QStringList chosen_pictures;

namespace {

QFont log_font() {
  // "Microsoft YaHei" is asked for first; the others keep Chinese text
  // readable where it is not installed (Linux, older Windows).
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans SC"), QStringLiteral("SimHei"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  font.setPointSize(12);
  return font;
}

QPushButton* make_button(const QString& label, int x, const char* name, void (*command)()) {
  auto* button = new QPushButton(label, window);
  button->setGeometry(x, 340, 120, 30);
  // The lambda keeps `name` as a bare pointer for the button's lifetime, so callers must pass a
  // string that lives as long, such as a literal.
  QObject::connect(button, &QPushButton::clicked, [name, command] { run_command(name, command); });
  return button;
}

}  // namespace

std::unique_ptr<QWidget> build_main_window() {
  auto owner = std::make_unique<QWidget>();
  window = owner.get();
  // Nothing may reach the widgets once the window is gone.
  QObject::connect(window, &QObject::destroyed, [] {
    window = nullptr;
    text1 = nullptr;
    bt1 = nullptr;
    bt2 = nullptr;
  });
  window->setWindowTitle(QStringLiteral("QuirefoldV1.0"));
  window->setGeometry(600, 200, 600, 380);
  window->setFixedSize(600, 380);

  dirname.clear();
  chosen_pictures.clear();

  text1 = new QPlainTextEdit(window);
  text1->setGeometry(10, 10, 580, 330);
  text1->setFont(log_font());
  QPalette palette = text1->palette();
  palette.setColor(QPalette::Base, QColor(0xA9, 0xE0, 0x24));
  text1->setPalette(palette);
  text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text1->setWordWrapMode(QTextOption::WrapAnywhere);

  // The panel ends at y = 340, where the buttons start; they take the 30 pixels below it of the
  // window's 380.
  bt1 = make_button(QStringLiteral("打开图片文件夹"), 80, "open_file", open_file);
  bt2 = make_button(QStringLiteral("生成PDF文件"), 400, "create_pdf", create_pdf);
  window->setWindowIcon(app_icon());
  accept_folder_drops(window);
  stop_runs_on_close(window);
  keep_on_screen(window);
  return owner;
}

bool run_command(const char* name, const std::function<void()>& command) noexcept {
  return run_reported(
      name,
      [&] {
        close_failure();
        command();
      },
      // A tool started from a menu has no terminal: the window shows the
      // failure too, where there is one.
      [](const char* failed, const QString& reason) {
        if (window == nullptr) {
          return;
        }
        // Taking the folder also forgets it, so a later failure of another kind does not offer the
        // retry by name.
        const QString folder = take_folder_refused_for_names();
        if (folder.isEmpty()) {
          show_failure(failed, reason);
          return;
        }
        // The folder is captured by value because the action may run long after this handler has
        // returned; the retry's own failure comes back here.
        show_failure(failed, reason, [folder] {
          run_command("create_pdf", [folder] { pic2pdf_by_name(folder); });
        });
      });
}

}  // namespace quirefold
