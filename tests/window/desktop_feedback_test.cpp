// What a desktop user is told and how the window answers a close: the
// failure box, the Chinese texts, and a close during a run.

#include "assembly/base/interruption.h"
#include "assembly/base/language.h"
#include "assembly/run/pdf_assembly.h"
#include "ui/folder_drop.h"
#include "ui/generate_command.h"

#include "support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <string>

namespace quirefold::testing {
namespace {

const QString output = QString::fromLatin1(output_file_name);

bool has_chinese(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) {
      return true;
    }
  }
  return false;
}

class desktop_feedback_test : public window_test {
 protected:
  void TearDown() override {
    use_english();
    window_test::TearDown();
  }
};

TEST_F(desktop_feedback_test, a_failed_run_shows_a_box_that_names_the_entry_beside_the_panel) {
  use_chinese();
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  write_bytes(pics + QStringLiteral("/Thumbs.db"), "thumbnails");
  window->show();

  EXPECT_FALSE(run_command("create_pdf", [&] { pic2pdf(pics); }));

  const QList<QMessageBox*> boxes = failure_boxes();
  ASSERT_EQ(boxes.size(), 1);
  QMessageBox* box = boxes.front();
  EXPECT_EQ(box->parentWidget(), window);
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_TRUE(has_chinese(box->windowTitle())) << box->windowTitle().toStdString();
  EXPECT_TRUE(box->text().contains(QStringLiteral("Thumbs.db"))) << box->text().toStdString();
  EXPECT_TRUE(box->text().contains(QStringLiteral("不是以数字命名的页面")))
      << box->text().toStdString();
  // Where the PDF would be, by the folder's path: there was none.
  EXPECT_TRUE(
      box->text().contains(QStringLiteral("文件夹“%1”中原本没有 vellumjoin..pdf，这次也没有生成")
                               .arg(QDir::toNativeSeparators(cwd.path()))))
      << box->text().toStdString();
  // The panel keeps what the run wrote, and no word of the failure.
  EXPECT_EQ(text1->toPlainText(), start_line);
}

struct earlier_pdf_case {
  const char* name;
  bool earlier;         // a PDF was there before the run
  const char* chinese;  // what the box then says of it, %1 the folder
  const char* english;
};

class earlier_pdf_test : public desktop_feedback_test,
                         public ::testing::WithParamInterface<earlier_pdf_case> {};

// The box says what became of the PDF in one sentence: kept as it was, or
// never there and not made now.
TEST_P(earlier_pdf_test, the_box_says_whether_there_was_a_pdf_and_that_it_was_not_changed) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_bytes(pics + QStringLiteral("/1.png"), "not a picture");
  if (GetParam().earlier) {
    write_bytes(cwd.file(output), make_pdf({{5, 5}}));
  }
  window->show();
  const QString folder = QDir::toNativeSeparators(cwd.path());
  for (const bool chinese : {true, false}) {
    if (chinese) {
      use_chinese();
    } else {
      use_english();
    }
    EXPECT_FALSE(run_command("create_pdf", [&] { pic2pdf(pics); }));
    ASSERT_EQ(failure_boxes().size(), 1);
    const QString text = failure_boxes().front()->text();
    const QString expected =
        QString::fromUtf8(chinese ? GetParam().chinese : GetParam().english).arg(folder);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n") + expected)) << text.toStdString();
  }
  EXPECT_EQ(QFileInfo::exists(cwd.file(output)), GetParam().earlier);
}

INSTANTIATE_TEST_SUITE_P(
    earlier, earlier_pdf_test,
    ::testing::Values(earlier_pdf_case{"kept", true, "文件夹“%1”中的 vellumjoin..pdf 没有被改动。",
                                       "vellumjoin..pdf in the folder %1 was not changed."},
                      earlier_pdf_case{"none", false,
                                       "文件夹“%1”中原本没有 vellumjoin..pdf，这次也没有生成。",
                                       "There was no vellumjoin..pdf in the folder %1, and none "
                                       "was made."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(desktop_feedback_test, a_second_failure_replaces_the_box_and_the_window_still_closes) {
  window->show();
  EXPECT_FALSE(run_command("create_pdf", [] { throw std::runtime_error("first reason"); }));
  EXPECT_FALSE(run_command("open_file", [] { throw std::runtime_error("second reason"); }));
  QCoreApplication::processEvents();
  const QList<QMessageBox*> boxes = failure_boxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.front()->text().startsWith(QStringLiteral("second reason")));

  // The box belongs to the window: closing the window ends the loop.
  QTimer::singleShot(0, window, [] { window->close(); });
  EXPECT_EQ(QApplication::exec(), 0);
}

// A box describes one run: the next command (a folder chosen, a run
// started) closes it, whatever that command then does.
TEST_F(desktop_feedback_test, the_next_command_closes_the_box_of_the_last_failure) {
  use_chinese();
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  write_bytes(pics + QStringLiteral("/2.png"), QByteArray());
  window->show();

  EXPECT_FALSE(run_command("create_pdf", [&] { pic2pdf(pics); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(failure_boxes().size(), 1);
  // The common cause in the user's words, in Chinese.
  EXPECT_TRUE(failure_boxes().front()->text().contains(QStringLiteral("文件是空的")))
      << failure_boxes().front()->text().toStdString();

  for (const char* command : {"open_file", "create_pdf"}) {
    EXPECT_TRUE(run_command(command, [] {}));
    QCoreApplication::processEvents();
    EXPECT_EQ(failure_boxes().size(), 0) << command;
    EXPECT_FALSE(run_command("create_pdf", [] { throw std::runtime_error("again"); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(failure_boxes().size(), 1);
  }
  choose_dropped_folder(pics);
  QCoreApplication::processEvents();
  EXPECT_EQ(failure_boxes().size(), 0) << "a dropped folder";
}

// A phone's folder: names with letters before their numbers, a video and
// a file Windows leaves. Under the number rule the run stops; the box
// offers to bind by name.
QString phone_folder(const working_folder& cwd) {
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("IMG_10.jpg"), 30},
                     {QStringLiteral("IMG_2.jpg"), 20},
                     {QStringLiteral("IMG_1.jpg"), 10}});
  write_bytes(pics + QStringLiteral("/IMG_5.MOV"), QByteArray("\0\0\0\x14"
                                                              "ftypqt  \0\0\0\0qt  ",
                                                              20));
  write_bytes(pics + QStringLiteral("/Thumbs.db"), "thumbnails");
  return pics;
}

QPushButton* offer_of(QMessageBox* box) {
  return box->findChild<QPushButton*>(QStringLiteral("bind_by_name"));
}

// The window, in Chinese, after a run of `pics` that its names stopped;
// the one box it shows.
QMessageBox* refused_run_of(const QString& pics) {
  use_chinese();
  window->show();
  EXPECT_FALSE(run_command("create_pdf", [&] { pic2pdf(pics); }));
  const QList<QMessageBox*> boxes = failure_boxes();
  return boxes.size() == 1 ? boxes.front() : nullptr;
}

TEST_F(desktop_feedback_test, names_that_are_no_numbers_get_an_offer_to_bind_by_name) {
  working_folder cwd;
  const QString pics = phone_folder(cwd);
  QMessageBox* box = refused_run_of(pics);
  ASSERT_NE(box, nullptr);
  QPushButton* offer = offer_of(box);
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->text(), QStringLiteral("按文件名顺序生成(&N)"));
  EXPECT_TRUE(box->text().contains(QStringLiteral("IMG_2 排在 IMG_10 之前")))
      << box->text().toStdString();
  // The window's box knows no command line.
  EXPECT_FALSE(box->text().contains(QStringLiteral("--order"))) << box->text().toStdString();
  EXPECT_FALSE(QFileInfo::exists(cwd.file(output)));

  // Alt+N, as the button's text shows.
  QApplication::setActiveWindow(box);
  QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(cwd.file(output)); }));
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{10, 20, 30}));
  const QString panel = text1->toPlainText();
  EXPECT_TRUE(panel.startsWith(start_line)) << panel.toStdString();
  EXPECT_TRUE(panel.contains(
      QStringLiteral("已跳过 %1：视频，不是图片或文档").arg(pics + QStringLiteral("/IMG_5.MOV"))))
      << panel.toStdString();
  EXPECT_FALSE(panel.contains(QStringLiteral("Thumbs.db"))) << panel.toStdString();
  EXPECT_TRUE(panel.endsWith(QStringLiteral("保存vellumjoin..PDF完毕！"))) << panel.toStdString();
  EXPECT_EQ(failure_boxes().size(), 0);
}

TEST_F(desktop_feedback_test, closing_the_offer_changes_nothing_and_other_failures_get_none) {
  working_folder cwd;
  const QString pics = phone_folder(cwd);
  QMessageBox* box = refused_run_of(pics);
  ASSERT_NE(box, nullptr);
  box->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(failure_boxes().size(), 0);
  EXPECT_FALSE(QFileInfo::exists(cwd.file(output)));
  EXPECT_EQ(text1->toPlainText(), start_line);

  // A damaged entry is no matter of names: no offer.
  const QString damaged = cwd.make_folder(QStringLiteral("damaged"));
  write_bytes(damaged + QStringLiteral("/1.png"), "not a picture at all");
  EXPECT_FALSE(run_command("create_pdf", [&] { pic2pdf(damaged); }));
  ASSERT_EQ(failure_boxes().size(), 1);
  EXPECT_EQ(offer_of(failure_boxes().front()), nullptr);
  // Nor a chooser that fails after a refused run.
  EXPECT_FALSE(run_command("create_pdf", [&] { pic2pdf(pics); }));
  EXPECT_FALSE(run_command("open_file", [] { throw std::runtime_error("the chooser broke"); }));
  ASSERT_EQ(failure_boxes().size(), 1);
  EXPECT_EQ(offer_of(failure_boxes().front()), nullptr);
}

// Qt's own dialogs speak Chinese too: the folder chooser's labels come from
// Qt's catalogue, ours from the one built into the program.
struct language_case {
  const char* name;
  const char* context;
  const char* source;
};

class translation_test : public ::testing::TestWithParam<language_case> {
 protected:
  void TearDown() override { use_english(); }
};

TEST_P(translation_test, is_chinese_for_the_window_and_english_elsewhere) {
  ASSERT_TRUE(use_chinese());
  const QString chinese = QCoreApplication::translate(GetParam().context, GetParam().source);
  EXPECT_TRUE(has_chinese(chinese)) << chinese.toStdString();

  use_language_of(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(QCoreApplication::translate(GetParam().context, GetParam().source),
            QString::fromUtf8(GetParam().source));
  use_language_of(QLocale(QLocale::Chinese, QLocale::China));
  EXPECT_EQ(QCoreApplication::translate(GetParam().context, GetParam().source), chinese);
}

INSTANTIATE_TEST_SUITE_P(
    texts, translation_test,
    ::testing::Values(language_case{"chooser_look_in", "QFileDialog", "Look in:"},
                      language_case{"chooser_cancel", "QPlatformTheme", "Cancel"},
                      language_case{"empty_folder", "run", "the folder %1 has no entries"},
                      language_case{"box_title", "failure", "Quirefold: the PDF was not made"}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing the window during a run stops it at the next refresh of the
// panel: nothing is written, the earlier output stays as it was.
TEST_F(desktop_feedback_test, closing_the_window_during_a_run_stops_it_and_keeps_the_output) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10},
                     {QStringLiteral("2.jpg"), 20},
                     {QStringLiteral("3.jpg"), 30}});
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  window->show();
  int entries_shown = 0;
  QObject::connect(text1, &QPlainTextEdit::textChanged, [&] {
    // The first entry's line is in: the user closes the window.
    if (text1->toPlainText().count(u'\n') == 2 && entries_shown++ == 0) {
      QTimer::singleShot(0, window, [] { window->close(); });
    }
  });

  bool stopped = false;
  try {
    pic2pdf(pics);
  } catch (const run_interrupted&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(entries_shown, 1);  // stopped before the second entry
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
  // Forgotten once the run has ended: the next run is not stopped.
  EXPECT_FALSE(interruption_requested());
  EXPECT_TRUE(failure_boxes().isEmpty());
}

}  // namespace
}  // namespace quirefold::testing
