#include "ui/start_arguments.h"

#include "ui/generate_command.h"

#include "support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

namespace quirefold::testing {
namespace {

struct start_case {
  const char* name;
  QStringList paths;     // relative to the test folder
  const char* chosen;    // the folder chosen, relative to it; null: none
  const char* refusal;   // words of the box's text where none is chosen
  QStringList pictures;  // the pictures chosen of it, relative to it; none: all
};

using start_arguments_test_base = window_test;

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
  text1->setPlainText(QStringLiteral("earlier text"));

  EXPECT_EQ(choose_started_with(paths), GetParam().chosen != nullptr);

  if (GetParam().chosen == nullptr) {
    ASSERT_EQ(failure_boxes().size(), 1);
    QMessageBox* box = failure_boxes().front();
    EXPECT_TRUE(box->text().contains(QLatin1String(GetParam().refusal)))
        << box->text().toStdString();
    EXPECT_TRUE(dirname.isEmpty());
    EXPECT_EQ(QDir::currentPath(), cwd.path());
    return;
  }
  const QString folder = QDir::toNativeSeparators(cwd.file(QLatin1String(GetParam().chosen)));
  EXPECT_TRUE(failure_boxes().isEmpty());
  EXPECT_EQ(dirname, folder);
  EXPECT_EQ(text1->toPlainText(), folder);
  EXPECT_EQ(QDir::currentPath(), cwd.file(QStringLiteral("album")));
  QStringList pictures;
  for (const QString& picture : GetParam().pictures) {
    pictures.append(QDir::toNativeSeparators(
        cwd.file(QLatin1String(GetParam().chosen) + QLatin1Char('/') + picture)));
  }
  EXPECT_EQ(chosen_pictures, pictures);
}

INSTANTIATE_TEST_SUITE_P(
    arguments, start_arguments_test,
    ::testing::Values(
        start_case{"a_folder", {QStringLiteral("album/pics")}, "album/pics", nullptr, {}},
        start_case{"a_folder_by_an_untidy_path",
                   {QStringLiteral("album/./more/../pics/")},
                   "album/pics",
                   nullptr,
                   {}},
        start_case{"pictures_of_one_folder",
                   {QStringLiteral("album/pics/2.jpg"), QStringLiteral("album/pics/1.jpg")},
                   "album/pics",
                   nullptr,
                   {QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}},
        start_case{"one_picture",
                   {QStringLiteral("album/pics/1.jpg")},
                   "album/pics",
                   nullptr,
                   {QStringLiteral("1.jpg")}},
        start_case{"pictures_of_two_folders",
                   {QStringLiteral("album/pics/1.jpg"), QStringLiteral("album/more/3.jpg")},
                   nullptr,
                   "is in another folder",
                   {}},
        start_case{"two_folders",
                   {QStringLiteral("album/pics"), QStringLiteral("album/more")},
                   nullptr,
                   "is a folder",
                   {}},
        start_case{"a_missing_path", {QStringLiteral("album/gone")}, nullptr, "does not exist", {}},
        start_case{"nothing", {}, nullptr, "no folder or pictures", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct started_run_case {
  const char* name;
  QStringList paths;            // relative to the folder of pictures; empty: the folder
  std::vector<double> heights;  // the pages bound
  QStringList lines;            // the entries the panel shows, in the folder
};

class started_run_test : public window_test,
                         public ::testing::WithParamInterface<started_run_case> {};

// A verb or a drop says what to bind: the window runs it at once, as a
// press of the generate button would, pictures given bound alone in the
// order of their names.
TEST_P(started_run_test, starts_the_run_at_once) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("album/IMG"));
  std::vector<std::pair<QString, int>> pages;
  for (const auto& [name, height] : {std::pair{"IMG_10.jpg", 30},
                                     {"IMG_2.jpg", 20},
                                     {"IMG_1.jpg", 10},
                                     {"1.jpg", 40},
                                     {"2.jpg", 50}}) {
    pages.emplace_back(QLatin1String(name), height);
  }
  write_pages(pics, pages);
  QStringList paths;
  for (const QString& path : GetParam().paths) {
    paths.append(pics + QLatin1Char('/') + path);
  }
  // The folder alone holds only numbered pages: the pictures given are
  // bound whatever their names.
  if (paths.isEmpty()) {
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_10.jpg"}) {
      QFile::remove(pics + QLatin1Char('/') + QLatin1String(name));
    }
    paths.append(pics);
  }
  const QString written = cwd.file(QStringLiteral("album/vellumjoin..pdf"));
  window->show();

  start_with(paths);

  ASSERT_TRUE(QTest::qWaitFor([&] { return text1->toPlainText().endsWith(closing_text); }))
      << text1->toPlainText().toStdString();
  EXPECT_EQ(page_heights(written), GetParam().heights);
  QString panel = start_line;
  for (const QString& line : GetParam().lines) {
    panel += QDir::toNativeSeparators(pics + QLatin1Char('/') + line) + QLatin1Char('\n');
  }
  EXPECT_EQ(text1->toPlainText(), panel + closing_text);
  EXPECT_TRUE(failure_boxes().isEmpty());
  // A press afterwards binds what was chosen again.
  QFile::remove(written);
  EXPECT_TRUE(run_command("create_pdf", create_pdf));
  EXPECT_EQ(page_heights(written), GetParam().heights);
}

INSTANTIATE_TEST_SUITE_P(
    started, started_run_test,
    ::testing::Values(
        started_run_case{
            "a_folder", {}, {40, 50}, {QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}},
        started_run_case{"pictures_by_name",
                         {QStringLiteral("IMG_10.jpg"), QStringLiteral("IMG_1.jpg"),
                          QStringLiteral("IMG_2.jpg")},
                         {10, 20, 30},
                         {QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_2.jpg"),
                          QStringLiteral("IMG_10.jpg")}},
        started_run_case{
            "one_picture", {QStringLiteral("2.jpg")}, {50}, {QStringLiteral("2.jpg")}}),
    [](const auto& info) { return std::string(info.param.name); });

// What cannot be bound starts nothing: the box says why.
TEST_F(start_arguments_test_base, a_refused_start_runs_nothing) {
  working_folder cwd;
  window->show();
  start_with({cwd.file(QStringLiteral("gone"))});
  QCoreApplication::processEvents();
  ASSERT_EQ(failure_boxes().size(), 1);
  EXPECT_TRUE(text1->toPlainText().isEmpty());
  EXPECT_EQ(cwd.names(), QStringList());
}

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
