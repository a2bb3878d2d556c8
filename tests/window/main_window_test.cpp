/*
 * Checks the window's fixed look and layout, then how its event loop behaves when a command throws
 * or the window is closed. The tests reach the window and its widgets through the shared names
 * window, text1, bt1 and bt2, and swap choose_folder to make a command fail. Since exec blocks,
 * the loop tests queue their clicks and exits on timers before they enter it. captured_stderr
 * holds what is reported meanwhile.
 */
#include "ui/main_window.h"

#include "window_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace quirefold::testing {
namespace {

using main_window_test = window_test;

TEST_F(main_window_test, has_its_fixed_title_place_and_size) {
  window->show();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("QuirefoldV1.0"));
  EXPECT_EQ(window->geometry(), QRect(600, 200, 600, 380));
  EXPECT_EQ(window->minimumSize(), QSize(600, 380));
  EXPECT_EQ(window->maximumSize(), QSize(600, 380));
  // Equal minimum and maximum sizes make Qt clamp the request back to 600 × 380.
  window->resize(800, 600);
  EXPECT_EQ(window->size(), QSize(600, 380));
  EXPECT_TRUE(dirname.isEmpty());
}

struct widget_case {
  const char* name;
  // A function rather than a pointer, so that the widget is looked up in the test body and not
  // when the table of cases is built.
  QWidget* (*widget)();
  QRect geometry;
};

class widget_geometry_test : public window_test,
                             public ::testing::WithParamInterface<widget_case> {};

TEST_P(widget_geometry_test, sits_exactly_where_it_belongs) {
  window->show();
  QWidget* widget = GetParam().widget();
  // A child's geometry is relative to its parent, so the numbers below mean something only if the
  // parent is the window itself.
  EXPECT_EQ(widget->parentWidget(), window);
  EXPECT_EQ(widget->geometry(), GetParam().geometry);
}

INSTANTIATE_TEST_SUITE_P(widgets, widget_geometry_test,
                         ::testing::Values(widget_case{"text1", []() -> QWidget* { return text1; },
                                                       QRect(10, 10, 580, 330)},
                                           widget_case{"bt1", []() -> QWidget* { return bt1; },
                                                       QRect(80, 340, 120, 30)},
                                           widget_case{"bt2", []() -> QWidget* { return bt2; },
                                                       QRect(400, 340, 120, 30)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(main_window_test, buttons_and_panel_look_as_designed) {
  EXPECT_EQ(bt1->text(), QStringLiteral("打开图片文件夹"));
  EXPECT_EQ(bt2->text(), QStringLiteral("生成PDF文件"));
  EXPECT_EQ(text1->palette().color(QPalette::Base), QColor(QStringLiteral("#A9E024")));
  EXPECT_EQ(text1->font().families().value(0), QStringLiteral("Microsoft YaHei"));
  EXPECT_EQ(text1->font().pointSize(), 12);
  EXPECT_FALSE(text1->isReadOnly());
  EXPECT_EQ(text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(text1->wordWrapMode(), QTextOption::WrapAnywhere);
  EXPECT_TRUE(text1->toPlainText().isEmpty());
  EXPECT_EQ(text1->textCursor().position(), 0);
}

TEST_F(main_window_test, has_the_tools_own_icon) {
  const QList<QSize> sizes = window->windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(256, 256)));
  // Drawn, not blank: the spine's green is at the left edge.
  const QImage image = window->windowIcon().pixmap(QSize(128, 128)).toImage();
  EXPECT_EQ(image.pixelColor(25, 64).name(), QStringLiteral("#4f7a16"));
}

TEST_F(main_window_test, long_lines_wrap_at_the_edge_without_scrolling_sideways) {
  window->show();
  // One word of 400 letters with no space: wrapping at word ends alone could not keep it inside
  // the panel.
  text1->setPlainText(QString(400, QLatin1Char('x')));
  QCoreApplication::processEvents();
  // The scroll bar is hidden by policy, but its range still shows overflow: a maximum of 0 means
  // no line is wider than the view.
  EXPECT_EQ(text1->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(text1->document()->firstBlock().layout()->lineCount(), 1);
}

// Captures what is written to standard error while it lives: the report
// goes to the stream itself, not through std::cerr. Qt's own notes (of the
// offscreen platform) are not the report's and are left out.
class captured_stderr {
 public:
  // The members are initialized in the order of their declaration: the file, a duplicate of the
  // present descriptor to return to, then the silenced Qt handler.
  captured_stderr()
      : file_(std::tmpfile()),
        previous_(dup(fileno(stderr))),
        qt_handler_(
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {
    // Text buffered before the capture must go to the old target, so it is flushed before the
    // descriptor is switched.
    std::fflush(stderr);
    dup2(fileno(file_), fileno(stderr));
  }
  // The order matters: flush while the descriptor still points to the file, put the old target
  // back, and only then close the duplicate and the file.
  ~captured_stderr() {
    std::fflush(stderr);
    dup2(previous_, fileno(stderr));
    close(previous_);
    std::fclose(file_);
    qInstallMessageHandler(qt_handler_);
  }
  // The redirected stream shares its file offset with file_. Reading through to the end leaves
  // that offset at the end, so later output is added after what was read.
  std::string text() const {
    std::fflush(stderr);
    std::string text;
    std::rewind(file_);
    // An int, so that a byte of 255 is not taken for EOF.
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
      text += static_cast<char>(c);
    }
    return text;
  }

 private:
  FILE* file_;
  // A descriptor owned by this object; it keeps the real standard error open while the stream
  // points to the file.
  int previous_;
  QtMessageHandler qt_handler_;
};

TEST_F(main_window_test, a_failing_command_is_reported_and_the_loop_goes_on) {
  window->show();
  text1->setPlainText(QStringLiteral("kept"));
  choose_folder = [](QWidget*, const QString&, const QString&) -> QString {
    throw std::runtime_error("the chooser broke");
  };
  bool later_event_handled = false;
  captured_stderr errors;
  QTimer::singleShot(0, bt1, [] { bt1->click(); });
  // Due just after the click's timer: it can run only if the exception did not end the loop.
  QTimer::singleShot(0, bt1, [&] { later_event_handled = true; });
  // The status 7 sets this exit apart from a normal end with 0, such as a closed window gives.
  QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QApplication::exec(), 7);
  EXPECT_TRUE(later_event_handled);
  // The whole text is compared, so the failure must be reported once and with nothing around it.
  EXPECT_EQ(errors.text(), "quirefold: the chooser broke\n");
  // open_file cleared the panel before the chooser failed; nothing was added.
  EXPECT_EQ(text1->toPlainText(), QString());
}

TEST_F(main_window_test, closing_the_window_ends_the_event_loop_normally) {
  window->show();
  QTimer::singleShot(0, window, [] { window->close(); });
  EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace quirefold::testing
