/*
 * Pins down the order, the path form and the failures of page_order over real folders. Each test
 * starts from its own working_folder and fills it with small files or folders, then compares the
 * returned paths, or the exception text caught by failure_of, with what the names call for. Tests
 * that pass QString() or a relative path count on that folder being the working directory while
 * the object lives. Where the result depends on the directory's own order, listing_order reads it
 * from disk.
 */
#include "assembly/order/page_order.h"

#include "support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace quirefold::testing {
namespace {

void touch(const QString& path) { write_bytes(path, QByteArray("x")); }

// The folder's names in the platform's directory order, as the tool must
// see them.
QStringList listing_order(const QString& folder) {
  QStringList names;
  for (const auto& entry :
       std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString())) {
    names.append(QFile::decodeName(entry.path().filename().c_str()));
  }
  return names;
}

QStringList with_folder(const QString& folder, const QStringList& names) {
  QStringList paths;
  for (const QString& name : names) {
    paths.append(QDir::toNativeSeparators(folder + QLatin1Char('/') + name));
  }
  return paths;
}

// Turns the exception into its text so that tests can search it. A call that succeeds gives "no
// failure", which holds none of the words searched for, so the test then fails.
std::string failure_of(const QString& folder) {
  try {
    page_order(folder);
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "no failure";
}

TEST(page_order, sorts_by_number_and_keeps_listing_order_for_equal_numbers) {
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pics"));
  for (const char* name :
       {"10.jpg", "2.png", "1.jpg", "007.png", "7.jpg", "-1.png", "0.png", "07.bmp"}) {
    touch(folder + QLatin1Char('/') + QLatin1String(name));
  }
  // A folder with a bare number for a name is an entry like the files, sorted by that number
  // though it has no suffix.
  QDir(folder).mkdir(QStringLiteral("3"));

  // 007.png, 7.jpg and 07.bmp all have the number 7, so their order among each other comes from
  // the listing, which may differ between file systems.
  QStringList sevens;
  for (const QString& name : listing_order(folder)) {
    if (name.contains(QLatin1Char('7'))) {
      sevens.append(name);
    }
  }
  const QStringList expected = with_folder(
      folder, QStringList{QStringLiteral("-1.png"), QStringLiteral("0.png"),
                          QStringLiteral("1.jpg"), QStringLiteral("2.png"), QStringLiteral("3")} +
                  sevens + QStringList{QStringLiteral("10.jpg")});
  EXPECT_EQ(page_order(folder), expected);
}

TEST(page_order, compares_long_numbers_exactly) {
  working_folder dir;
  // Numbers of 31 and 32 digits overflow 64-bit integers, and as doubles the two ending in 8 and 7
  // would round to the same value.
  const QString base(30, QLatin1Char('9'));
  for (const QString& name : {base + QStringLiteral("8.png"), base + QStringLiteral("7.png"),
                              QStringLiteral("9") + base + QStringLiteral("0.png")}) {
    touch(dir.file(name));
  }
  EXPECT_EQ(page_order(QString()),
            (QStringList{base + QStringLiteral("7.png"), base + QStringLiteral("8.png"),
                         QStringLiteral("9") + base + QStringLiteral("0.png")}));
}

TEST(page_order, an_empty_folder_path_lists_the_working_directory_as_bare_names) {
  working_folder dir;
  touch(dir.file(QStringLiteral("2.jpg")));
  touch(dir.file(QStringLiteral("1.jpg")));
  EXPECT_EQ(page_order(QString()), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}));
}

TEST(page_order, an_empty_folder_gives_no_entries) {
  working_folder dir;
  EXPECT_TRUE(page_order(dir.make_folder(QStringLiteral("empty"))).isEmpty());
}

TEST(page_order, entries_carry_the_folder_in_its_normal_form) {
  working_folder dir;
  dir.make_folder(QStringLiteral("a/b"));
  touch(dir.file(QStringLiteral("a/b/5.png")));
  const QString expected = QDir::toNativeSeparators(QStringLiteral("a/b/5.png"));
  // Doubled slashes, a trailing slash and dot segments must all come out as the one path; the call
  // after the loop asks the same of an absolute path.
  for (const QString& folder : {QStringLiteral("a/b"), QStringLiteral("a//b/"),
                                QStringLiteral("./a/./b"), QStringLiteral("a/b/.")}) {
    EXPECT_EQ(page_order(folder), QStringList{expected}) << folder.toStdString();
  }
  EXPECT_EQ(page_order(dir.path() + QStringLiteral("//a/b//")),
            QStringList{QDir::toNativeSeparators(dir.path() + QStringLiteral("/a/b/5.png"))});
}

TEST(page_order, a_name_that_is_not_a_number_fails_the_whole_call_and_is_named) {
  working_folder dir;
  touch(dir.file(QStringLiteral("1.jpg")));
  touch(dir.file(QStringLiteral("Thumbs.db")));
  EXPECT_NE(failure_of(QString()).find("entry \"Thumbs.db\""), std::string::npos);
}

TEST(page_order, hidden_entries_count_like_any_other) {
  working_folder dir;
  touch(dir.file(QStringLiteral("1.jpg")));
  touch(dir.file(QStringLiteral(".hidden")));
  EXPECT_NE(failure_of(QString()).find("\".hidden\""), std::string::npos);
}

TEST(page_order, the_first_bad_name_in_listing_order_is_reported) {
  working_folder dir;
  for (const char* name : {"x.jpg", "y.jpg", "z.jpg", "1.jpg"}) {
    touch(dir.file(QLatin1String(name)));
  }
  const QStringList listing = listing_order(dir.path());
  // Only 1.jpg is a good name, so when the listing starts with it the second name is the first bad
  // one.
  const QString first_bad = listing.first() == QStringLiteral("1.jpg") ? listing[1] : listing[0];
  const std::string quoted = QStringLiteral("\"%1\"").arg(first_bad).toStdString();
  EXPECT_NE(failure_of(QString()).find(quoted), std::string::npos);
}

TEST(page_order, a_folder_that_cannot_be_listed_is_a_failure_naming_it) {
  working_folder dir;
  touch(dir.file(QStringLiteral("7.jpg")));
  const std::string missing = failure_of(dir.file(QStringLiteral("gone")));
  EXPECT_NE(missing.find("cannot list the folder"), std::string::npos) << missing;
  EXPECT_NE(missing.find("gone"), std::string::npos) << missing;
  const std::string file = failure_of(dir.file(QStringLiteral("7.jpg")));
  EXPECT_NE(file.find("7.jpg"), std::string::npos) << file;
  EXPECT_NE(file.find("cannot list the folder"), std::string::npos) << file;
}

}  // namespace
}  // namespace quirefold::testing
