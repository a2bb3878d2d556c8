/*
 * Builds the data of a file manager's drag, sends it to a widget as Qt events and checks which
 * drags count as a folder. The first tests ask dropped_folder directly about the data; the later
 * ones go through the window and the panel and look at dirname and the panel's text. A drop has to
 * leave the same state as the folder button, so the last test runs both from the same starting
 * text and compares them.
 */
#include "ui/folder_drop.h"

#include "support.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <memory>
#include <string>

namespace quirefold::testing {
namespace {

// What a file manager's drag carries: URLs of `paths` ("" names the test
// folder itself; a path with "://" is taken as a URL as it is).
std::unique_ptr<QMimeData> drag_of(const QString& base, const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) {
    urls.append(path.contains(QStringLiteral("://"))
                    ? QUrl(path)
                    : QUrl::fromLocalFile(QDir(base).filePath(path)));
  }
  data->setUrls(urls);
  return data;
}

// Enters `target` with the drag and drops it there, as Qt does for a drag
// from another application; whether the drop was taken.
bool drop_on(QWidget* target, const QMimeData& data) {
  // Both events point at data without owning it. sendEvent returns only after the widget has
  // handled the event, so data needs to live no longer than this call.
  const QPoint middle = target->rect().center();
  QDragEnterEvent enter(middle, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // Qt sends a drop only to a target that accepted the drag on entering, so a refusal here ends
  // the attempt and counts as a drop not taken.
  if (!enter.isAccepted()) {
    return false;
  }
  QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// One drag and the folder it should yield; the names in paths are relative to the working folder
// that the test makes.
struct kind_case {
  const char* name;
  QStringList paths;
  const char* folder;  // what dropped_folder finds, relative to the test folder; null: nothing
};

class dropped_kind_test : public ::testing::TestWithParam<kind_case> {};

TEST_P(dropped_kind_test, only_one_local_folder_counts) {
  working_folder cwd;
  cwd.make_folder(QStringLiteral("pics"));
  cwd.make_folder(QStringLiteral("more"));
  // The file really exists, so the drags that contain it are refused for being a file and not for
  // being missing.
  write_bytes(cwd.file(QStringLiteral("1.jpg")), "x");
  const auto data = drag_of(cwd.path(), GetParam().paths);
  // The expected path is built from folder and not from the dragged text, so pics/ must come out
  // as pics, without its trailing slash. A null folder becomes an empty string, which is what
  // dropped_folder gives for nothing.
  const QString expected =
      GetParam().folder == nullptr
          ? QString()
          : QDir::toNativeSeparators(cwd.file(QString::fromUtf8(GetParam().folder)));
  EXPECT_EQ(dropped_folder(data.get()), expected);
}

// Each refused case breaks one condition: a file, a second entry, a path that does not exist, a
// URL that is not local, or no URL at all.
INSTANTIATE_TEST_SUITE_P(
    drags, dropped_kind_test,
    ::testing::Values(
        kind_case{"one_folder", {QStringLiteral("pics")}, "pics"},
        kind_case{"one_folder_with_a_trailing_slash", {QStringLiteral("pics/")}, "pics"},
        kind_case{"one_file", {QStringLiteral("1.jpg")}, nullptr},
        kind_case{"two_folders", {QStringLiteral("pics"), QStringLiteral("more")}, nullptr},
        kind_case{
            "a_folder_and_a_file", {QStringLiteral("pics"), QStringLiteral("1.jpg")}, nullptr},
        kind_case{"a_missing_path", {QStringLiteral("gone")}, nullptr},
        kind_case{"a_web_address", {QStringLiteral("https://example.com/pics/")}, nullptr},
        kind_case{"nothing", {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The text looks like a folder's path, but only URLs count, so plain text dragged from an editor
// is not taken as a choice.
TEST(folder_drop, text_without_urls_is_no_folder) {
  QMimeData data;
  data.setText(QStringLiteral("/tmp"));
  EXPECT_EQ(dropped_folder(&data), QString());
}

// The target is a function, so the widget is looked up while the test runs and not when the list
// of parameters is built.
struct drop_case {
  const char* name;
  QWidget* (*target)();
};

class drop_target_test : public window_test, public ::testing::WithParamInterface<drop_case> {};

TEST_P(drop_target_test, a_dropped_folder_is_chosen_as_the_chooser_would) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  window->show();
  text1->setPlainText(QStringLiteral("an earlier run's text"));
  // The temporary drag data lives until the end of this full expression, which covers both events
  // sent inside drop_on.
  ASSERT_TRUE(drop_on(GetParam().target(), *drag_of(cwd.path(), {QStringLiteral("pics")})));
  EXPECT_EQ(dirname, QDir::toNativeSeparators(pics));
  EXPECT_EQ(text1->toPlainText(), QDir::toNativeSeparators(pics));
}

TEST_P(drop_target_test, anything_but_one_local_folder_changes_nothing) {
  working_folder cwd;
  cwd.make_folder(QStringLiteral("pics"));
  cwd.make_folder(QStringLiteral("more"));
  write_bytes(cwd.file(QStringLiteral("1.jpg")), "x");
  window->show();
  // Both start from a known earlier choice, so a refused drop that cleared or replaced either of
  // them would show.
  dirname = QStringLiteral("/chosen/before");
  text1->setPlainText(QStringLiteral("/chosen/before"));
  for (const QStringList& paths : {QStringList{QStringLiteral("1.jpg")},
                                   QStringList{QStringLiteral("pics"), QStringLiteral("more")},
                                   QStringList{QStringLiteral("https://example.com/pics/")}}) {
    EXPECT_FALSE(drop_on(GetParam().target(), *drag_of(cwd.path(), paths)))
        << paths.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(dirname, QStringLiteral("/chosen/before"));
    EXPECT_EQ(text1->toPlainText(), QStringLiteral("/chosen/before"));
  }
}

// The panel's case uses its viewport because in a scroll area that is the widget under the mouse,
// the one that receives the drag.
INSTANTIATE_TEST_SUITE_P(
    targets, drop_target_test,
    ::testing::Values(drop_case{"window", []() -> QWidget* { return window; }},
                      drop_case{"panel", []() -> QWidget* { return text1->viewport(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel's text before the folder arrives; the name only labels the test.
struct panel_case {
  const char* name;
  const char* before;
};

class drop_panel_test : public window_test, public ::testing::WithParamInterface<panel_case> {};

// The same steps as the folder button's: compared with open_file answered
// with the same folder, from the same panel.
TEST_P(drop_panel_test, leaves_the_panel_as_the_folder_button_would) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  const QString before = QString::fromUtf8(GetParam().before);
  window->show();

  text1->setPlainText(before);
  // Answers at once with the folder that is dropped further down, in the same native form, so that
  // any difference in the panel comes from the two ways in.
  choose_folder = [&](QWidget*, const QString&, const QString&) {
    return QDir::toNativeSeparators(pics);
  };
  open_file();
  const QString by_button = text1->toPlainText();

  // The button has already set dirname to this folder. Without clearing it, the last check would
  // pass even if the drop set nothing.
  dirname.clear();
  // Setting the text again also puts the cursor back where it was for the button, which matters
  // for a blank panel, where the path goes in at the cursor.
  text1->setPlainText(before);
  ASSERT_TRUE(drop_on(window, *drag_of(cwd.path(), {QStringLiteral("pics")})));
  EXPECT_EQ(text1->toPlainText(), by_button);
  EXPECT_EQ(dirname, QDir::toNativeSeparators(pics));
}

// The panels differ in what happens to their text: blank ones keep their white space, while other
// text is cleared before the path is written.
INSTANTIATE_TEST_SUITE_P(panels, drop_panel_test,
                         ::testing::Values(panel_case{"empty", ""}, panel_case{"blank", "  \n "},
                                           panel_case{"text", "an earlier path"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
