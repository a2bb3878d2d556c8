// Faults of the disk and the process during the save: each must leave an
// earlier output exactly as it was.

#include "assembly/run/pdf_assembly.h"

#include "assembly/base/failure.h"
#include "assembly/order/page_order.h"
#include "assembly/pdf/pdf_save.h"
#include "assembly/run/disk_room.h"
#include "linux_scratch.h"
#include "platform/disk_space.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quirefold::testing {
namespace {

const QString output = QString::fromLatin1(output_file_name);

// JPEGs of noise, which no compression shrinks, `count` copies of one.
// With `trailed`, bytes follow each one's end marker, which the run cuts
// off: the check of the disk's room (disk_room.h) then counts none of
// their data, and lets the run go on to fill the disk.
void write_noise_jpegs(const QString& folder, int count, int side, bool trailed = false) {
  const QImage noise = noise_image(side);
  save_image(noise, folder + QStringLiteral("/1.jpg"), "JPEG", 95);
  if (trailed) {
    QFile first(folder + QStringLiteral("/1.jpg"));
    ASSERT_TRUE(first.open(QIODevice::Append));
    ASSERT_EQ(first.write("trailer"), 7);
  }
  for (int i = 2; i <= count; ++i) {
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/1.jpg"), folder + QStringLiteral("/%1.jpg").arg(i)));
  }
}

QStringList names_in(const QString& folder) {
  QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

std::string bind_failure(const QString& pics, const QString& target,
                         size_t memory_budget = default_memory_budget, int* entries = nullptr) {
  try {
    bind_folder(
        pics, target,
        [entries](const QString&) {
          if (entries != nullptr) {
            ++*entries;
          }
        },
        memory_budget);
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "no failure";
}

// An earlier output alone on a small tmpfs of its own, and noise JPEGs
// elsewhere to bind over it.
class small_disk_test : public ::testing::Test {
 protected:
  // False where this process may not mount.
  // With `pictures_on_the_disk`, the JPEGs share the small disk; with
  // `filled_in_the_save`, the room check lets the run go on to fill it.
  bool prepare(const QString& size, int images, int side, bool pictures_on_the_disk = false,
               bool filled_in_the_save = false) {
    disk_ = cwd_.make_folder(QStringLiteral("disk"));
    small_ = std::make_unique<small_file_system>(disk_, size);
    if (!small_->mounted()) {
      return false;
    }
    pics_ = pictures_on_the_disk ? QDir(disk_).filePath(QStringLiteral("pics"))
                                 : cwd_.make_folder(QStringLiteral("pics"));
    QDir().mkpath(pics_);
    write_noise_jpegs(pics_, images, side, filled_in_the_save);
    write_bytes(target(), earlier_);
    return true;
  }
  QString target() const { return disk_ + QLatin1Char('/') + output; }
  std::string bind(size_t memory_budget = default_memory_budget, int* entries = nullptr) const {
    return bind_failure(pics_, target(), memory_budget, entries);
  }
  void expect_the_earlier_output_alone() const {
    EXPECT_EQ(read_bytes(target()), earlier_);
    QStringList names = names_in(disk_);
    names.removeAll(QFileInfo(pics_).fileName());
    EXPECT_EQ(names, QStringList{output});
  }

  working_folder cwd_;
  QString pics_;
  QString disk_;
  std::unique_ptr<small_file_system> small_;  // unmounted before cwd_ goes
  const QByteArray earlier_ = make_pdf({{5, 5}});
};

constexpr const char* cannot_mount = "a small tmpfs cannot be mounted here (it needs root)";

TEST_F(small_disk_test, a_disk_that_fills_during_the_save_loses_nothing) {
  if (!prepare(QStringLiteral("640k"), 3, 600, false, true)) {
    GTEST_SKIP() << cannot_mount;
  }
  const std::string report = bind();
  EXPECT_NE(report.find("cannot write"), std::string::npos) << report;
  // The tool's own words first, the system's after them.
  EXPECT_NE(report.find("the disk is full (No space left on device)"), std::string::npos) << report;
  expect_the_earlier_output_alone();
}

TEST_F(small_disk_test, a_disk_that_fills_while_the_output_is_written_in_parts_loses_nothing) {
  if (!prepare(QStringLiteral("640k"), 3, 600, false, true)) {
    GTEST_SKIP() << cannot_mount;
  }
  // Written out after every entry: the disk fills in an update, not the first part.
  const std::string report = bind(1);
  EXPECT_NE(report.find("No space left on device"), std::string::npos) << report;
  expect_the_earlier_output_alone();
}

// The photos' data is copied from their files inside the system, which
// then meets the full disk.
TEST_F(small_disk_test, a_disk_that_fills_while_photos_on_it_are_copied_loses_nothing) {
  if (!prepare(QStringLiteral("640k"), 3, 400, true, true)) {
    GTEST_SKIP() << cannot_mount;
  }
  ASSERT_GT(QFileInfo(pics_ + QStringLiteral("/1.jpg")).size(), 1 << 17);
  for (const size_t budget : {default_memory_budget, size_t{1}}) {
    const std::string report = bind(budget);
    EXPECT_NE(report.find("No space left on device"), std::string::npos) << report;
    expect_the_earlier_output_alone();
  }
}

// The check before the first entry, alone: four photos of 415 KiB are
// more than a disk of 1 MiB takes.
TEST_F(small_disk_test, jpegs_larger_than_the_disk_are_refused_by_the_room_check) {
  if (!prepare(QStringLiteral("1m"), 4, 600)) {
    GTEST_SKIP() << cannot_mount;
  }
  {
    QTemporaryFile spool(spool_file_template(target()));  // as the run makes it
    ASSERT_TRUE(spool.open());
    const QStringList entries = page_order(pics_);
    ASSERT_EQ(entries.size(), 4);
    const std::optional<qint64> free = bytes_free_to_user(spool.fileName());
    ASSERT_TRUE(free.has_value());
    const qint64 least = least_output_bytes(entries, {});
    ASSERT_EQ(least, room_for_output + 4 * (room_for_entry + QFileInfo(entries[0]).size()));
    ASSERT_GT(least, *free);
    try {
      check_disk_room(entries, spool.fileName(), {});
      ADD_FAILURE() << "not refused";
    } catch (const failure& refusal) {
      EXPECT_EQ(QString::fromUtf8(refusal.what()),
                QStringLiteral("not enough room on the disk of \"%1\": %2 free, at least %3 needed")
                    .arg(QDir::toNativeSeparators(disk_), size_in_words(*free, false),
                         size_in_words(least, true)));
    }
  }
  expect_the_earlier_output_alone();
}

// A JPEG of `size` bytes: a small picture whose scan data is padded out
// with zeros, which the run carries whole.
void write_padded_jpeg(const QString& path, qint64 size) {
  const QByteArray jpeg = encoded(noise_image(50), "JPEG");
  ASSERT_LT(jpeg.size(), size);
  write_bytes(path, jpeg.chopped(2) + QByteArray(size - jpeg.size(), '\0') + "\xff\xd9");
}

// The room is counted to the byte; a run the check lets through fits.
TEST_F(small_disk_test, the_room_check_refuses_from_the_first_byte_too_many) {
  if (!prepare(QStringLiteral("1m"), 1, 50)) {
    GTEST_SKIP() << cannot_mount;
  }
  struct room_case {
    qint64 past_the_room;
    bool refused;
  };
  for (const room_case c : {room_case{1, true}, room_case{0, false}}) {
    const std::optional<qint64> free = bytes_free_to_user(target());
    ASSERT_TRUE(free.has_value());
    const QString entry = pics_ + QStringLiteral("/1.jpg");
    write_padded_jpeg(entry, *free - room_for_output - room_for_entry + c.past_the_room);
    ASSERT_EQ(carried_bytes(entry, {}), QFileInfo(entry).size());
    bool refused = false;
    try {
      check_disk_room({entry}, target(), {});
    } catch (const failure&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused) << c.past_the_room;
    if (!c.refused) {
      EXPECT_EQ(bind(), "no failure");
      EXPECT_EQ(page_sizes(target()).size(), 1u);
    }
  }
}

// Through a whole run: it fails before its first entry. The run must call
// check_disk_room once its spool file is made.
TEST_F(small_disk_test, a_folder_larger_than_the_disk_is_refused_before_any_entry_is_converted) {
  if (!prepare(QStringLiteral("1m"), 4, 600)) {
    GTEST_SKIP() << cannot_mount;
  }
  int entries = 0;
  const std::string report = bind(default_memory_budget, &entries);
  const std::string folder = QDir::toNativeSeparators(disk_).toStdString();
  EXPECT_NE(report.find("not enough room on the disk of \"" + folder + "\": "), std::string::npos)
      << report;
  EXPECT_EQ(entries, 0) << "found out only after converting entries";
  expect_the_earlier_output_alone();
}

TEST_F(small_disk_test, a_read_only_working_directory_loses_nothing) {
  if (!prepare(QStringLiteral("1m"), 1, 50)) {
    GTEST_SKIP() << cannot_mount;
  }
  ASSERT_TRUE(small_->make_read_only());
  int entries = 0;
  const std::string report = bind(default_memory_budget, &entries);
  EXPECT_NE(report.find("cannot write"), std::string::npos) << report;
  EXPECT_NE(
      report.find("the disk is read-only, nothing can be saved there (Read-only file system)"),
      std::string::npos)
      << report;
  EXPECT_EQ(entries, 0) << "found out only after converting entries";
  expect_the_earlier_output_alone();
}

TEST(faults, a_process_killed_during_the_save_leaves_the_earlier_output_intact) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_noise_jpegs(pics, 60, 1600);  // about 150 MB of output
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);

  QProcess helper;
  helper.setWorkingDirectory(cwd.path());
  helper.start(QStringLiteral(QUIREFOLD_BIND_HELPER), {pics});
  ASSERT_TRUE(helper.waitForStarted());
  // The save has begun once the helper holds a file open in the working
  // directory (the new output, which may have no name yet).
  bool saving = false;
  while (!saving && !helper.waitForFinished(1)) {
    saving = holds_file_in(helper.processId(), cwd.path());
  }
  ASSERT_TRUE(saving) << "the helper finished before it could be stopped mid-save";
  helper.kill();
  helper.waitForFinished();

  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  // At most the unfinished new file remains beside the output.
  const QStringList others =
      names_in(cwd.path())
          .filter(QRegularExpression(QStringLiteral("^(?!pics$|vellumjoin\\.\\.pdf$)")));
  EXPECT_LE(others.size(), 1) << others.join(QLatin1Char(' ')).toStdString();
  for (const QString& name : others) {
    EXPECT_TRUE(name.startsWith(QLatin1Char('.') + output + QLatin1Char('.')))
        << name.toStdString();
  }
}

}  // namespace
}  // namespace quirefold::testing
