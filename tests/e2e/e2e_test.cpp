// The real application under its own X server, used as a person would:
// the buttons, the platform's folder chooser, closing the window.

#include "assembly/run/pdf_assembly.h"

#include "support.h"
#include "x11_session.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quirefold::testing {
namespace {

const QString main_title = QStringLiteral("QuirefoldV1.0");
const QString chooser_title = QStringLiteral("打开图片文件夹");
const QString output = QString::fromLatin1(output_file_name);

// One run of the application in a working directory of its own.
class app_session {
 public:
  app_session(const x_server& x, const QString& working_directory,
              const QStringList& arguments = {})
      : x_(x) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // What its runs move to the trash goes to a trash of the test's.
    environment.insert(QStringLiteral("HOME"), logs_.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), logs_.filePath(QStringLiteral("data")));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(working_directory);
    process_.setStandardErrorFile(logs_.filePath(QStringLiteral("stderr")));
    process_.start(QStringLiteral(QUIREFOLD_APP), arguments);
    window_ = x.wait_for_window(main_title);
  }
  ~app_session() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  unsigned long window() const { return window_; }
  void press_folder_button() { press(QPoint(80 + 60, 340 + 15)); }
  void press_generate_button() { press(QPoint(400 + 60, 340 + 15)); }

  // Types `folder` into the open chooser and confirms it.
  void choose(const QString& folder) {
    answer_chooser([&] {
      x_.key(QStringLiteral("ctrl+a"));
      x_.type(folder);
      x_.key(QStringLiteral("Return"));
    });
  }

  void cancel_chooser() {
    answer_chooser([&] { x_.key(QStringLiteral("Escape")); });
  }

  // What the application wrote to standard error so far.
  QString errors() const {
    return QString::fromUtf8(read_bytes(logs_.filePath(QStringLiteral("stderr"))));
  }

  // Closes the window as a user does; the exit code, or -1 after a crash
  // or when it is still running after `timeout`.
  int close(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    x_.ask_to_close(window_);
    if (!process_.waitForFinished(int(timeout.count())) ||
        process_.exitStatus() != QProcess::NormalExit) {
      return -1;
    }
    return process_.exitCode();
  }

 private:
  void press(QPoint in_window) { x_.click(x_.geometry(window_).topLeft() + in_window); }
  // Without a window manager, keys reach a new window only once it has
  // the focus and is ready: focus it (the server says when it has), act,
  // and try again while it stays.
  void answer_chooser(const std::function<void()>& act) {
    const unsigned long chooser = x_.wait_for_window(chooser_title);
    ASSERT_NE(chooser, 0u) << "the folder chooser did not open";
    for (int attempt = 0; attempt < 5; ++attempt) {
      x_.focus(chooser);
      act();
      if (wait_until([&] { return x_.find_window(chooser_title) == 0; }, std::chrono::seconds(5))) {
        return;
      }
    }
    FAIL() << "the folder chooser did not take the answer";
  }

  const x_server& x_;
  QTemporaryDir logs_;
  QProcess process_;
  unsigned long window_ = 0;
};

class e2e_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { x_ = std::make_unique<x_server>(); }
  static void TearDownTestSuite() { x_.reset(); }
  void SetUp() override {
    if (!x_->running()) {
      GTEST_SKIP() << "no Xvfb could be started";
    }
  }

  static std::unique_ptr<x_server> x_;
};

std::unique_ptr<x_server> e2e_test::x_;

TEST_F(e2e_test, pick_a_folder_generate_and_close) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("10.jpg"), 70},
                     {QStringLiteral("2.jpg"), 60},
                     {QStringLiteral("1.jpg"), 50}});
  app_session app(*x_, cwd.path());
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  EXPECT_EQ(x_->geometry(app.window()), QRect(600, 200, 600, 380));
  EXPECT_EQ(x_->size_limits(app.window()), std::make_pair(QSize(600, 380), QSize(600, 380)));

  app.press_folder_button();
  app.choose(pics);
  app.press_generate_button();
  ASSERT_TRUE(wait_until([&] { return QFile::exists(cwd.file(output)); }));
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{50, 60, 70}));
  EXPECT_FALSE(QFile::exists(pics + QLatin1Char('/') + output));
  EXPECT_EQ(x_->geometry(app.window()), QRect(600, 200, 600, 380));
  EXPECT_EQ(app.close(), 0) << app.errors().toStdString();
  EXPECT_FALSE(app.errors().contains(QStringLiteral("failed"))) << app.errors().toStdString();
}

TEST_F(e2e_test, generate_without_a_folder_opens_the_chooser_first) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("2.jpg"), 20}, {QStringLiteral("1.jpg"), 10}});
  app_session app(*x_, cwd.path());
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  app.press_generate_button();
  app.choose(pics);
  ASSERT_TRUE(wait_until([&] { return QFile::exists(cwd.file(output)); }));
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{10, 20}));
  EXPECT_EQ(app.close(), 0) << app.errors().toStdString();
}

TEST_F(e2e_test, a_cancel_in_the_chooser_binds_the_working_directory) {
  working_folder cwd;
  write_pages(cwd.path(), {{QStringLiteral("3.jpg"), 30}, {QStringLiteral("1.jpg"), 10}});
  app_session app(*x_, cwd.path());
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  app.press_generate_button();
  app.cancel_chooser();
  ASSERT_TRUE(wait_until([&] { return QFile::exists(cwd.file(output)); }));
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{10, 30}));
  EXPECT_EQ(app.close(), 0) << app.errors().toStdString();
}

TEST_F(e2e_test, a_failing_entry_is_reported_and_the_earlier_output_stays) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  const QByteArray earlier = prepare_failing_run(pics, cwd.file(output));
  app_session app(*x_, cwd.path());
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  app.press_folder_button();
  app.choose(pics);
  app.press_generate_button();
  // The failure's report, a line of its own.
  const QRegularExpression reports(QStringLiteral("(^|\n)quirefold: "));
  ASSERT_TRUE(wait_until([&] { return app.errors().contains(reports); }))
      << app.errors().toStdString();
  EXPECT_TRUE(app.errors().contains(pics + QStringLiteral("/2.png"))) << app.errors().toStdString();
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
  // The app goes on: a second press reports the same and keeps running.
  app.press_generate_button();
  ASSERT_TRUE(wait_until([&] { return app.errors().count(reports) == 2; }));
  EXPECT_EQ(x_->geometry(app.window()), QRect(600, 200, 600, 380));
  EXPECT_EQ(app.close(), 0) << app.errors().toStdString();
}

// `count` busy loops on threads of this process while it lives, each
// ending by itself after two minutes at the latest.
class cpu_load {
 public:
  explicit cpu_load(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; i < count; ++i) {
      loops_.emplace_back([this, deadline] {
        while (!stop_.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() < deadline) {
        }
      });
    }
  }
  ~cpu_load() { stop_ = true; }
  cpu_load(const cpu_load&) = delete;
  cpu_load& operator=(const cpu_load&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::jthread> loops_;
};

// The window must close at the first WM_DELETE_WINDOW even while the CPU
// is busy. Close requests sent by a client that hangs up at once after
// sending were seen lost under load: the X server (os/connection.c,
// ClientReady) closes a client whose socket reports the hang-up together
// with unread requests, without reading them, so the request never reaches
// the window (traced: the ClientMessage never arrives on the tool's socket).
// A window manager keeps its connection; ask_to_close waits for the server
// to have read the request, as Xlib's XCloseDisplay does.
TEST_F(e2e_test, the_window_closes_after_a_run_under_cpu_load) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("2.jpg"), 20}, {QStringLiteral("1.jpg"), 10}});
  const cpu_load load(3);
  // Twenty tries, fewer where a slow build (the sanitizers') would take
  // more than a minute and a half for them.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int round = 0;
  for (; round < 20 && std::chrono::steady_clock::now() < end; ++round) {
    QFile::remove(cwd.file(output));
    app_session app(*x_, cwd.path());
    ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
    app.press_folder_button();
    app.choose(pics);
    // Under load the window may not take input yet when the chooser has
    // just gone (it is still disabled by the modal dialog): a press lost
    // there is pressed again, as a user would.
    bool written = false;
    for (int press = 0; press < 3 && !written; ++press) {
      app.press_generate_button();
      written =
          wait_until([&] { return QFile::exists(cwd.file(output)); }, std::chrono::seconds(8));
    }
    ASSERT_TRUE(written) << "round " << round;
    ASSERT_EQ(app.close(std::chrono::seconds(5)), 0)
        << "round " << round << ": " << app.errors().toStdString();
  }
  RecordProperty("rounds", round);
}

// Started as Explorer's verb on a folder starts it, the window binds the
// folder at once, and writes the PDF beside the folder, wherever the tool
// was started; pictures dropped onto the program are bound alone, in the
// order of their names.
struct started_case {
  const char* name;
  QStringList given;            // in album/pics; empty: the folder itself
  std::vector<double> heights;  // the pages bound
};

class started_e2e_test : public e2e_test, public ::testing::WithParamInterface<started_case> {};

TEST_P(started_e2e_test, the_window_binds_what_it_was_started_with_at_once_beside_it) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("album/pics"));
  const QString elsewhere = cwd.make_folder(QStringLiteral("elsewhere"));
  write_pages(pics, {{QStringLiteral("2.jpg"), 20},
                     {QStringLiteral("1.jpg"), 10},
                     {QStringLiteral("10.jpg"), 30}});
  // As a drop in Explorer starts it, where it has no console.
  QStringList arguments{QStringLiteral("--window")};
  for (const QString& name : GetParam().given) {
    arguments.append(pics + QLatin1Char('/') + name);
  }
  if (arguments.size() == 1) {
    arguments.append(pics);
  }
  app_session app(*x_, elsewhere, arguments);
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  const QString written = cwd.file(QStringLiteral("album/") + output);
  // No press: the run started with the window.
  ASSERT_TRUE(wait_until([&] { return QFile::exists(written); })) << app.errors().toStdString();
  ASSERT_EQ(app.close(), 0) << app.errors().toStdString();
  EXPECT_EQ(page_heights(written), GetParam().heights);
  EXPECT_FALSE(QFile::exists(QDir(elsewhere).filePath(output)));
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("album"), QStringLiteral("elsewhere")}));
}

INSTANTIATE_TEST_SUITE_P(
    started, started_e2e_test,
    ::testing::Values(started_case{"a_folder_by_the_window_option", {}, {10, 20, 30}},
                      started_case{"pictures_dropped",
                                   {QStringLiteral("10.jpg"), QStringLiteral("2.jpg")},
                                   {20, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fresh windows, asked to close as soon as they show, under four busy loops
// on two cores: each ends within 5 s with status 0.
TEST_F(e2e_test, fresh_idle_windows_close_at_the_first_request_under_cpu_load) {
  working_folder cwd;
  const cpu_load load(4);
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  int round = 0;
  for (; round < 30 && std::chrono::steady_clock::now() < end; ++round) {
    app_session app(*x_, cwd.path());
    ASSERT_NE(app.window(), 0u) << "round " << round << ": " << app.errors().toStdString();
    ASSERT_EQ(app.close(std::chrono::seconds(5)), 0)
        << "round " << round << ": " << app.errors().toStdString();
  }
  RecordProperty("rounds", round);
  EXPECT_EQ(round, 30);
}

// A failed run shows a box of the window's own, titled in Chinese; the
// report names the entry; the window still closes normally.
TEST_F(e2e_test, a_failed_run_shows_its_box_and_the_window_still_closes) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  write_bytes(pics + QStringLiteral("/Thumbs.db"), "thumbnails");
  app_session app(*x_, cwd.path());
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  app.press_folder_button();
  app.choose(pics);
  app.press_generate_button();
  EXPECT_NE(x_->wait_for_window(QStringLiteral("Quirefold：PDF 没有生成")), 0u)
      << app.errors().toStdString();
  EXPECT_TRUE(app.errors().contains(QStringLiteral("Thumbs.db"))) << app.errors().toStdString();
  EXPECT_EQ(cwd.names(), QStringList{QStringLiteral("pics")});
  EXPECT_EQ(app.close(std::chrono::seconds(5)), 0) << app.errors().toStdString();
}

// A folder named as a phone names it: the box's Alt+N binds it by name.
TEST_F(e2e_test, alt_n_in_the_box_binds_the_folder_by_name) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("IMG_10.jpg"), 30}, {QStringLiteral("IMG_2.jpg"), 20}});
  write_bytes(pics + QStringLiteral("/.DS_Store"), "hidden");
  app_session app(*x_, cwd.path());
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  app.press_folder_button();
  app.choose(pics);
  app.press_generate_button();
  const unsigned long box = x_->wait_for_window(QStringLiteral("Quirefold：PDF 没有生成"));
  ASSERT_NE(box, 0u) << app.errors().toStdString();
  // Without a window manager the box has the keys only once focused.
  const auto bound = [&] { return QFileInfo::exists(cwd.file(output)); };
  for (int attempt = 0; attempt < 3 && !bound(); ++attempt) {
    x_->focus(box);
    x_->key(QStringLiteral("alt+n"));
    wait_until(bound, std::chrono::seconds(5));
  }
  ASSERT_TRUE(bound()) << app.errors().toStdString();
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{20, 30}));
  EXPECT_EQ(app.close(), 0) << app.errors().toStdString();
}

// Closing the window during a long run stops it: the tool ends with status
// 0 long before the run would have ended, the earlier output as it was, no
// temporary file left.
TEST_F(e2e_test, closing_the_window_during_a_run_stops_it_at_once) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  std::vector<std::pair<QString, int>> pages;
  for (int n = 1; n <= 60; ++n) {
    pages.emplace_back(QStringLiteral("%1.jpg").arg(n), 10 + n);
  }
  write_pages(pics, pages);
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  app_session app(*x_, cwd.path());
  ASSERT_NE(app.window(), 0u) << app.errors().toStdString();
  app.press_folder_button();
  app.choose(pics);
  app.press_generate_button();
  // Inside the run once its new file is there; the run takes over 6 s for
  // its pauses alone, and an end within 5 s is its stop.
  ASSERT_TRUE(wait_until(
      [&] {
        const QStringList names = cwd.names();
        return std::any_of(names.begin(), names.end(), [](const QString& name) {
          return name.startsWith(QLatin1Char('.') + output + QLatin1Char('.'));
        });
      },
      std::chrono::seconds(10)))
      << app.errors().toStdString();
  EXPECT_EQ(app.close(std::chrono::seconds(5)), 0) << app.errors().toStdString();
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
}

}  // namespace
}  // namespace quirefold::testing
