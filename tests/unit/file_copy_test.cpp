// Copying part of one file into another inside the system, as the save does
// with entry data: the right bytes at the right place, the position moved
// past them, and what the system does not copy left to the caller.

#include "platform/file_copy.h"

#include "support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace quirefold::testing {
namespace {

QByteArray noise_bytes(qsizetype size) {
  std::mt19937 engine(7);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& byte : bytes) {
    byte = static_cast<char>(engine() & 0xFF);
  }
  return bytes;
}

struct copy_case {
  const char* name;
  qint64 offset;
  qint64 size;
  qint64 available;  // what the source holds from `offset` on
};

class file_copy_test : public ::testing::TestWithParam<copy_case> {};

TEST_P(file_copy_test, puts_the_part_at_the_position_and_leaves_the_rest_to_the_caller) {
  const copy_case& c = GetParam();
  working_folder dir;
  const QByteArray data = noise_bytes(300000);
  write_bytes(dir.file(QStringLiteral("source")), data);
  QFile source(dir.file(QStringLiteral("source")));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QFile target(dir.file(QStringLiteral("target")));
  ASSERT_TRUE(target.open(QIODevice::ReadWrite));

  // Still in Qt's buffer when the copy starts.
  ASSERT_EQ(target.write("head"), 4);
  const qint64 copied = copy_inside_system(source, c.offset, c.size, target);
  ASSERT_GE(copied, 0);
  ASSERT_LE(copied, c.available);
  EXPECT_EQ(target.pos(), 4 + copied);
#ifdef __linux__
  EXPECT_EQ(copied, c.available) << "the system copies files on one file system";
#endif
  // As the save does: whatever was not copied is written from memory.
  const QByteArray rest = data.mid(c.offset + copied, c.available - copied);
  ASSERT_EQ(target.write(rest), rest.size());
  ASSERT_EQ(target.write("tail"), 4);
  target.close();

  EXPECT_EQ(read_bytes(dir.file(QStringLiteral("target"))),
            "head" + data.mid(c.offset, c.available) + "tail");
}

INSTANTIATE_TEST_SUITE_P(file_copy, file_copy_test,
                         ::testing::Values(copy_case{"whole", 0, 300000, 300000},
                                           copy_case{"middle", 70001, 150000, 150000},
                                           copy_case{"last_byte", 299999, 1, 1},
                                           copy_case{"past_the_end", 250000, 100000, 50000}),
                         [](const ::testing::TestParamInfo<copy_case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quirefold::testing
