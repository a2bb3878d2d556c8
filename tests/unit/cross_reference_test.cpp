// The output's one cross-reference: MuPDF's tables read back in full, past
// ten digits too, and written again as a table or a stream as the offsets
// need.

#include "assembly/pdf/cross_reference.h"

#include "assembly/base/failure.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quirefold::testing {
namespace {

// The file comes back open, with its position after the last byte, and is deleted when the
// returned pointer goes, so a test has to keep that pointer for as long as it reads. The flush
// pushes Qt's buffer out to disk, so the bytes are there for a reader with a handle of its own.
std::unique_ptr<QTemporaryFile> file_of(const QByteArray& bytes) {
  auto file = std::make_unique<QTemporaryFile>();
  EXPECT_TRUE(file->open());
  file->write(bytes);
  file->flush();
  return file;
}

// One section as text, with the list of objects before and after it is read.
struct table_case {
  const char* name;
  QByteArray text;
  // What is known before it is read, by object number.
  cross_reference before;
  // nullopt: refused as not a table.
  std::optional<cross_reference> after;
};

class read_table_test : public ::testing::TestWithParam<table_case> {};

TEST_P(read_table_test, gives_every_entry_it_lists_in_place_of_the_one_before) {
  const table_case& row = GetParam();
  // The header line is 9 bytes long, so the section starts at offset 9, the number handed to
  // read_table below.
  const auto file = file_of("%PDF-1.7\n" + row.text);
  cross_reference objects = row.before;
  if (!row.after) {
    EXPECT_THROW(read_table(*file, 9, objects), failure);
    return;
  }
  read_table(*file, 9, objects);
  // The loop below indexes the expected list by the same number, so a difference in size has to
  // stop the test here.
  ASSERT_EQ(objects.size(), row.after->size());
  for (size_t n = 0; n < objects.size(); ++n) {
    EXPECT_EQ(objects[n].in_use, (*row.after)[n].in_use) << n;
    EXPECT_EQ(objects[n].offset, (*row.after)[n].offset) << n;
    EXPECT_EQ(objects[n].generation, (*row.after)[n].generation) << n;
  }
}

// Entries are offset, generation and in use. An update replaces the numbers it lists, keeps the
// others and lengthens the list where needed: "2 2" on three objects replaces object 2 and adds
// object 3. The offset 12345678901 makes its line one character longer than the usual 20, and
// 4294967297 is 2^32 + 1, which would come back as 1 from 32 bits.
INSTANTIATE_TEST_SUITE_P(
    tables, read_table_test,
    ::testing::Values(
        table_case{"whole_file",
                   "xref\n0 3\n0000000000 65535 f \n0000000015 00000 n \n0000000074 00000 n \n\n"
                   "trailer\n<</Size 3/Root 1 0 R>>\nstartxref\n9\n%%EOF\n",
                   {},
                   cross_reference{{0, 65535, false}, {15, 0, true}, {74, 0, true}}},
        table_case{
            "update_past_ten_digits_and_past_four_gib",
            "xref\n2 2\n12345678901 00000 n \n4294967297 00000 n \n\ntrailer\n<<>>\n",
            {{0, 65535, false}, {15, 0, true}, {74, 0, true}},
            cross_reference{
                {0, 65535, false}, {15, 0, true}, {12345678901, 0, true}, {4294967297, 0, true}}},
        table_case{
            "update_of_two_subsections_freeing_one",
            "xref\n1 1\n0000000000 65535 f \n3 1\n0000000900 00001 n \n\ntrailer\n<<>>\n",
            {{0, 65535, false}, {15, 0, true}, {74, 0, true}},
            cross_reference{{0, 65535, false}, {0, 65535, false}, {74, 0, true}, {900, 1, true}}},
        table_case{"not_a_table", "1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n", {}, std::nullopt},
        table_case{"unknown_entry_type",
                   "xref\n0 1\n0000000000 65535 x \ntrailer\n<<>>\n",
                   {},
                   std::nullopt},
        table_case{"count_past_the_text",
                   "xref\n0 99999999\n0000000000 65535 f \ntrailer\n<<>>\n",
                   {},
                   std::nullopt},
        table_case{"no_trailer", "xref\n0 1\n0000000000 65535 f \n", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The offset is the number after startxref. Without that word the answer is -1, and so it is for
// 123456 in a file of only 32 bytes.
TEST(cross_reference, is_found_from_the_end_of_the_file) {
  const auto file =
      file_of("%PDF-1.7\nxref\n0 1\n0000000000 65535 f \ntrailer\n<<>>\nstartxref\n9\n%%EOF\n");
  EXPECT_EQ(last_cross_reference(*file), 9);
  const auto none = file_of("%PDF-1.7\n1 0 obj\n<<>>\nendobj\n");
  EXPECT_EQ(last_cross_reference(*none), -1);
  const auto beyond = file_of("%PDF-1.7\nstartxref\n123456\n%%EOF\n");
  EXPECT_EQ(last_cross_reference(*beyond), -1);
}

struct form_case {
  const char* name;
  // Given to object 2 as its offset. Nothing is stored there; only the size of the number matters.
  std::int64_t last_offset;
  xref_form form;
  bool table;  // else a stream
  int width;   // of a stream's offsets
};

class write_form_test : public ::testing::TestWithParam<form_case> {};

TEST_P(write_form_test, is_a_table_while_offsets_fit_ten_digits_and_a_stream_past_them) {
  const form_case& row = GetParam();
  const auto file = file_of("%PDF-1.7\n");
  // Object 3 is default-constructed and counts as free, so the written table has to link it from
  // entry 0.
  cross_reference objects{{0, 65535, false}, {9, 0, true}, {row.last_offset, 0, true}, {}};
  write_cross_reference(*file, objects, "/Root 1 0 R", row.form);
  file->seek(0);
  // Without the 9 bytes of header, the text starts at the new section, whose offset startxref has
  // to name.
  const QByteArray written = file->readAll().mid(9);
  EXPECT_TRUE(written.endsWith("startxref\n9\n%%EOF\n")) << written.toStdString();
  if (row.table) {
    // In a free entry the first number is the next free object, not an offset: entry 0 points to
    // object 3.
    EXPECT_TRUE(written.startsWith("xref\n0 4\n0000000003 65535 f \n0000000009 00000 n \n"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("trailer\n<</Size 4/Root 1 0 R>>\n"));
    EXPECT_EQ(objects.size(), 4u);
    return;
  }
  // The stream is object 4, listed in itself.
  ASSERT_EQ(objects.size(), 5u);
  // Writing a stream adds its own entry to the caller's list, where a table leaves the list at
  // four.
  EXPECT_EQ(objects[4].offset, 9);
  // A row is 1 byte of type, the offset and 2 bytes of generation, so 3 + width. Five rows take 20
  // bytes at width 1 and 40 at width 5. No filter is stated, so the rows can be read as they
  // stand.
  const QByteArray head = "4 0 obj\n<</Type/XRef/Size 5/W[1 " + QByteArray::number(row.width) +
                          " 2]/Length " + QByteArray::number(5 * (3 + row.width)) +
                          "/Root 1 0 R>>\nstream\n";
  ASSERT_TRUE(written.startsWith(head)) << written.toStdString();
  const QByteArray rows = written.mid(head.size(), 5 * (3 + row.width));
  // Object 2's row: in use, its offset big-endian, generation 0.
  const QByteArray object_2 = rows.mid(2 * (3 + row.width), 3 + row.width);
  EXPECT_EQ(object_2[0], '\1');
  std::int64_t offset = 0;
  for (int i = 1; i <= row.width; ++i) {
    // The cast matters where char is signed: 200 is the byte 0xC8, which would otherwise be added
    // as -56.
    offset = offset * 256 + static_cast<unsigned char>(object_2[i]);
  }
  EXPECT_EQ(offset, row.last_offset);
}

// The step from ten to eleven digits is where fitting changes from table to stream. Five bytes are
// needed there because 10000000000 is more than four bytes hold (4294967295). A stream asked for
// uses one byte for 200, and the width 0 of the table rows is not looked at.
INSTANTIATE_TEST_SUITE_P(
    forms, write_form_test,
    ::testing::Values(form_case{"small", 200, xref_form::fitting, true, 0},
                      form_case{"ten_digits", max_table_offset, xref_form::fitting, true, 0},
                      form_case{"eleven_digits", max_table_offset + 1, xref_form::fitting, false,
                                5},
                      form_case{"stream_asked_for", 200, xref_form::stream, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The cut includes its own offset: the object at exactly 500 is freed with the one at 900, while
// the one at 10 stays. The entries keep their places, so object numbers do not shift.
TEST(cross_reference, frees_what_a_cut_takes_away) {
  cross_reference objects{{0, 65535, false}, {10, 0, true}, {500, 0, true}, {900, 0, true}};
  forget_from(objects, 500);
  EXPECT_TRUE(objects[1].in_use);
  EXPECT_FALSE(objects[2].in_use);
  EXPECT_FALSE(objects[3].in_use);
}

}  // namespace
}  // namespace quirefold::testing
