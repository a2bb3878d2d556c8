/*
 * Checks how paths given at start turn into a chosen folder or a refusal, and how the --window
 * option is told apart from them. Each table row runs against the same small tree, album with pics
 * and more in it. choose_started_with is judged by what it leaves behind: dirname, the panel's
 * text and the process's current directory, or else a visible failure box with dirname still empty
 * and the directory unmoved.
 */
#include "ui/start_arguments.h"

#include "support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <string>

namespace quirefold::testing {
namespace {

// In each row exactly one of chosen and refusal is set, and a null chosen is what sends the test
// down the refusal branch.
struct start_case {
  const char* name;
  QStringList paths;    // relative to the test folder
  const char* chosen;   // the folder chosen, relative to it; null: none
  const char* refusal;  // a part of the box's text where none is chosen
};

class start_arguments_test : public window_test,
                             public ::testing::WithParamInterface<start_case> {};

// Started with a folder or pictures (a verb, a drop in Explorer), the
// window chooses their folder as a drop onto it does, and its run writes
// beside the folder; anything else is said in the box.
TEST_P(start_arguments_test, chooses_the_folder_of_what_it_was_started_with) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("album/pics"));
  cwd.make_folder(QStringLiteral("album/more"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  write_pages(cwd.file(QStringLiteral("album/more")), {{QStringLiteral("3.jpg"), 30}});
  QStringList paths;
  for (const QString& path : GetParam().paths) {
    paths.append(cwd.file(path));
  }
  window->show();
  // Text already in the panel shows that a choice replaces it: afterwards the panel must hold the
  // folder's path and nothing else.
  text1->setPlainText(QStringLiteral("earlier text"));

  choose_started_with(paths);

  if (GetParam().chosen == nullptr) {
    // An assertion, because front() below is undefined on an empty list. The box is still visible
    // after the call has returned, which is how the test can read it.
    ASSERT_EQ(failure_boxes().size(), 1);
    QMessageBox* box = failure_boxes().front();
    EXPECT_TRUE(box->text().contains(QLatin1String(GetParam().refusal)))
        << box->text().toStdString();
    EXPECT_TRUE(dirname.isEmpty());
    EXPECT_EQ(QDir::currentPath(), cwd.path());
    return;
  }
  // dirname and the panel hold the path with the platform's separators, whereas
  // QDir::currentPath() below uses forward slashes throughout.
  const QString folder = QDir::toNativeSeparators(cwd.file(QLatin1String(GetParam().chosen)));
  EXPECT_TRUE(failure_boxes().isEmpty());
  EXPECT_EQ(dirname, folder);
  EXPECT_EQ(text1->toPlainText(), folder);
  // The current directory becomes the parent of the chosen folder, album for album/pics.
  EXPECT_EQ(QDir::currentPath(), cwd.file(QStringLiteral("album")));
}

INSTANTIATE_TEST_SUITE_P(
    arguments, start_arguments_test,
    ::testing::Values(
        start_case{"a_folder", {QStringLiteral("album/pics")}, "album/pics", nullptr},
        start_case{"a_folder_by_an_untidy_path",
                   {QStringLiteral("album/./more/../pics/")},
                   "album/pics",
                   nullptr},
        start_case{"pictures_of_one_folder",
                   {QStringLiteral("album/pics/2.jpg"), QStringLiteral("album/pics/1.jpg")},
                   "album/pics",
                   nullptr},
        start_case{"one_picture", {QStringLiteral("album/pics/1.jpg")}, "album/pics", nullptr},
        start_case{"pictures_of_two_folders",
                   {QStringLiteral("album/pics/1.jpg"), QStringLiteral("album/more/3.jpg")},
                   nullptr,
                   "is in another folder"},
        start_case{"two_folders",
                   {QStringLiteral("album/pics"), QStringLiteral("album/more")},
                   nullptr,
                   "is a folder"},
        start_case{"a_missing_path", {QStringLiteral("album/gone")}, nullptr, "does not exist"},
        start_case{"nothing", {}, nullptr, "no folder or pictures"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(start_arguments, the_window_option_is_found_anywhere_and_left_out_of_the_paths) {
  // Writable arrays, since argv holds char* and a string literal does not convert to that in C++.
  char name[] = "quirefold";
  char option[] = "--window";
  char folder[] = "pics";
  char* first[] = {name, option, folder};
  char* last[] = {name, folder, option};
  char* without[] = {name, folder};
  EXPECT_TRUE(asks_for_window(3, first));
  EXPECT_TRUE(asks_for_window(3, last));
  EXPECT_FALSE(asks_for_window(2, without));
  // The program's name goes as well as the option, so three arguments leave one path.
  EXPECT_EQ(paths_to_choose(
                {QStringLiteral("quirefold"), QStringLiteral("pics"), QStringLiteral("--window")}),
            QStringList{QStringLiteral("pics")});
}

}  // namespace
}  // namespace quirefold::testing
