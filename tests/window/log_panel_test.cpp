/*
 * Drives the log panel through the text1 widget of a window built afresh for each test. Text is
 * put in by setPlainText, by write_log or by key and mouse events; then the function under test
 * runs and the widget's text, cursor and scroll bar are read back. The panel's text cursor is the
 * state that ties the tests together: writes go in at it and carry it forward, so its place has to
 * be settled before a write.
 */
#include "ui/log_panel.h"

#include "window_fixture.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace quirefold::testing {
namespace {

using log_panel_test = window_test;

// textCursor() hands back a copy, so the move takes effect only once the cursor is set on the
// widget again.
void set_cursor(int position) {
  QTextCursor cursor = text1->textCursor();
  cursor.setPosition(position);
  text1->setTextCursor(cursor);
}

struct clear_case {
  const char* text;
  bool cleared;
};

class clear_log_test : public window_test, public ::testing::WithParamInterface<clear_case> {};

TEST_P(clear_log_test, clears_only_text_that_is_not_blank) {
  const QString text = QString::fromUtf8(GetParam().text);
  text1->setPlainText(text);
  // Starting at the end makes the later check for position 0 mean something: for "x" the cursor
  // has to come back from 1.
  set_cursor(int(text.size()));
  clear_log_if_not_blank();
  EXPECT_EQ(text1->toPlainText(), GetParam().cleared ? QString() : text);
  if (GetParam().cleared) {
    EXPECT_EQ(text1->textCursor().position(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(panel_texts, clear_log_test,
                         ::testing::Values(clear_case{"", false}, clear_case{"   ", false},
                                           clear_case{"\n\n \t\n", false},
                                           clear_case{"\u3000\n", false}, clear_case{"x", true},
                                           clear_case{"  path \n", true},
                                           clear_case{"正在生成PDF，加入\n1.jpg\n", true}));

TEST_F(log_panel_test, writes_go_in_at_the_cursor_of_a_blank_panel) {
  text1->setPlainText(QStringLiteral("  \n\n  "));
  // Position 3 is just after the first newline. "A" moves the cursor to 4 and "B\n" to 6, with the
  // old blanks still following it.
  set_cursor(3);
  clear_log_if_not_blank();
  write_log(QStringLiteral("A"));
  write_log(QStringLiteral("B\n"));
  EXPECT_EQ(text1->toPlainText(), QStringLiteral("  \nAB\n\n  "));
  EXPECT_EQ(text1->textCursor().position(), 6);
}

TEST_F(log_panel_test, text_typed_by_the_user_is_cleared) {
  window->show();
  QTest::keyClicks(text1, QStringLiteral("typed by hand"));
  ASSERT_EQ(text1->toPlainText(), QStringLiteral("typed by hand"));
  clear_log_if_not_blank();
  EXPECT_EQ(text1->toPlainText(), QString());
}

TEST_F(log_panel_test, writes_follow_a_click_into_the_text) {
  window->show();
  text1->setPlainText(QStringLiteral("first line\nsecond line"));
  set_cursor(int(text1->toPlainText().size()));
  // Click just before "line" of the first line.
  QTextCursor target = text1->textCursor();
  target.setPosition(6);
  // cursorRect() is in viewport coordinates, so the click goes to the viewport and not to text1
  // itself.
  const QPoint where = text1->cursorRect(target).center() - QPoint(1, 0);
  QTest::mouseClick(text1->viewport(), Qt::LeftButton, Qt::NoModifier, where);
  ASSERT_EQ(text1->textCursor().position(), 6);
  write_log(QStringLiteral("X"));
  write_log(QStringLiteral("Y"));
  EXPECT_EQ(text1->toPlainText(), QStringLiteral("first XYline\nsecond line"));
}

TEST_F(log_panel_test, writing_does_not_scroll_and_scrolling_does_not_move_the_cursor) {
  window->show();
  for (int i = 0; i < 100; ++i) {
    write_log(QStringLiteral("line %1\n").arg(i));
  }
  QScrollBar* bar = text1->verticalScrollBar();
  // Without an overflowing panel the maximum would be 0, and the scroll checks below would pass
  // whatever the code did.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);
  write_log(QStringLiteral("one more\n"));
  EXPECT_EQ(bar->value(), 0);

  set_cursor(0);
  scroll_log_to_end();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(text1->textCursor().position(), 0);
  // The last line is inside the visible part of the panel.
  QTextCursor end = text1->textCursor();
  end.movePosition(QTextCursor::End);
  EXPECT_TRUE(text1->viewport()->rect().contains(text1->cursorRect(end)));
}

TEST_F(log_panel_test, refresh_handles_pending_input) {
  window->show();
  text1->setFocus();
  // The queue takes ownership of the event, so it must be on the heap. It stays undelivered until
  // events are processed, which is why the panel is still empty on the next line.
  QCoreApplication::postEvent(
      text1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
  EXPECT_EQ(text1->toPlainText(), QString());
  refresh_log();
  EXPECT_EQ(text1->toPlainText(), QStringLiteral("q"));
}

}  // namespace
}  // namespace quirefold::testing
