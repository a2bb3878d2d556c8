#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quirefold {

// The process-wide objects of the tool. They are created by
// build_main_window() and live until its owner is released.
extern QWidget* window;
extern QPlainTextEdit* text1;
extern QPushButton* bt1;
extern QPushButton* bt2;
// The selected folder: empty when none is selected.
extern QString dirname;
// The pictures of `dirname` to bind instead of all its entries (pictures
// the tool was started with), by their paths, in page order; empty: all.
extern QStringList chosen_pictures;

// Creates the window, the log panel and both buttons and resets `dirname`
// and `chosen_pictures`.
// The caller keeps the returned owner alive while the window is in use.
std::unique_ptr<QWidget> build_main_window();

// Runs one command: a button's, or the command line's run. A failure that
// escapes it is reported on standard error, naming the command, and the
// event loop goes on. False when it failed.
bool run_command(const char* name, const std::function<void()>& command) noexcept;

}  // namespace quirefold
