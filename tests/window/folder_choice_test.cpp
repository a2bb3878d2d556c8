/*
 * Drives the folder button's command with a scripted chooser in place of the real dialog, then
 * checks the chosen folder and the text in the panel. Each call of open_file clears a panel that
 * holds more than white space, opens the chooser and writes the answer into the panel. The answer
 * also stays in dirname, which decides where the next chooser starts, so the tests call the
 * command several times in a row.
 */
#include "ui/folder_choice.h"

#include "support.h"
#include "window_fixture.h"

#include <QDir>
#include <QPlainTextEdit>

#include <deque>

namespace quirefold::testing {
namespace {

// Stands in for the user at the chooser: answers with the next scripted
// folder ("" is a cancel) and records how the chooser was opened.
struct scripted_chooser {
  struct opening {
    QWidget* parent;
    QString title;
    QString start;
    QString panel;  // the panel's text when the chooser opened
  };
  // One answer is used up per opening, so a test must supply at least as many as it makes calls;
  // front on an empty deque is undefined.
  std::deque<QString> answers;
  std::vector<opening> openings;

  void install() {
    // The function keeps a pointer to this object, so the object must outlive the calls of
    // open_file that use it. The opening is recorded before the answer is given, which makes panel
    // show the state the user would see.
    choose_folder = [this](QWidget* parent, const QString& title, const QString& start) {
      openings.push_back({parent, title, start, text1->toPlainText()});
      const QString answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
};

using folder_choice_test = window_test;

TEST_F(folder_choice_test, starts_in_the_working_directory_then_in_the_chosen_folder) {
  working_folder cwd;
  scripted_chooser user;
  user.answers = {QStringLiteral("/some/where/pictures"), QStringLiteral("/else")};
  user.install();

  open_file();
  // Stops the test here if the chooser was not opened, since the lines below index the list.
  ASSERT_EQ(user.openings.size(), 1u);
  EXPECT_EQ(user.openings[0].parent, window);
  EXPECT_EQ(user.openings[0].title, QStringLiteral("打开图片文件夹"));
  EXPECT_EQ(user.openings[0].start, QDir::toNativeSeparators(QDir::currentPath()));
  EXPECT_EQ(dirname, QStringLiteral("/some/where/pictures"));
  EXPECT_EQ(text1->toPlainText(), QStringLiteral("/some/where/pictures"));

  open_file();
  EXPECT_EQ(user.openings[1].start, QStringLiteral("/some/where/pictures"));
  // The earlier path was cleared before the chooser opened.
  EXPECT_EQ(user.openings[1].panel, QString());
  EXPECT_EQ(text1->toPlainText(), QStringLiteral("/else"));
}

TEST_F(folder_choice_test, a_cancel_forgets_the_folder_and_writes_nothing) {
  working_folder cwd;
  scripted_chooser user;
  // A folder, then two cancels: the second call has a folder to forget, and the third shows that
  // the chooser is back at the working directory.
  user.answers = {QStringLiteral("C:/scans"), QString(), QString()};
  user.install();

  open_file();
  open_file();
  EXPECT_TRUE(dirname.isEmpty());
  EXPECT_EQ(text1->toPlainText(), QString());
  open_file();
  EXPECT_EQ(user.openings[2].start, QDir::toNativeSeparators(QDir::currentPath()));
}

TEST_F(folder_choice_test, a_panel_that_is_not_blank_is_cleared_even_on_cancel) {
  scripted_chooser user;
  user.answers = {QString()};
  user.install();
  text1->setPlainText(QStringLiteral("typed by the user"));
  open_file();
  EXPECT_EQ(user.openings[0].panel, QString());
  EXPECT_EQ(text1->toPlainText(), QString());
}

TEST_F(folder_choice_test, a_blank_panel_keeps_its_white_space_and_gets_the_path_at_the_cursor) {
  scripted_chooser user;
  user.answers = {QStringLiteral("D:\\photos/2024")};
  user.install();
  text1->setPlainText(QStringLiteral(" \n "));
  // setPlainText leaves the cursor at the start, where the path would land in front of the white
  // space. The mixed slashes in the answer must come through unchanged.
  text1->moveCursor(QTextCursor::End);
  open_file();
  EXPECT_EQ(text1->toPlainText(), QStringLiteral(" \n D:\\photos/2024"));
}

}  // namespace
}  // namespace quirefold::testing
