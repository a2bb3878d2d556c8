#include "assembly/run/pdf_assembly.h"

#include "linux_memory.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quirefold::testing {
namespace {

// AddressSanitizer keeps freed memory in quarantine and maps shadow memory
// as it goes, so the resident set there says nothing about our own growth;
// LeakSanitizer checks for leaks in that build instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

constexpr int entries = 50;
constexpr int runs = 100;
constexpr int settled_run = 10;  // allocators and caches have found their size by then
constexpr std::uint64_t allowed_growth = 16 * 1024 * 1024;

// Where two outputs first part, for a report that does not print whole PDFs.
qsizetype first_difference(const QByteArray& a, const QByteArray& b) {
  qsizetype at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) {
    ++at;
  }
  return at;
}

// A user pressing the button again and again in one session.
TEST(soak_test, a_hundred_runs_in_one_process_keep_their_memory_and_give_the_same_output) {
  const fixed_output_time dated;
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  for (int i = 1; i <= entries; ++i) {
    // In turn: JPEG kept as is, PNG data carried over, PNG with alpha
    // compressed anew.
    const QImage pattern = test_pattern(40 + i, 30 + i);
    switch (i % 3) {
      case 0:
        save_image(pattern, pics + QStringLiteral("/%1.jpg").arg(i), "JPEG");
        break;
      case 1:
        save_image(pattern.convertToFormat(QImage::Format_RGB888),
                   pics + QStringLiteral("/%1.png").arg(i), "PNG");
        break;
      default:
        save_image(pattern.convertToFormat(QImage::Format_ARGB32),
                   pics + QStringLiteral("/%1.png").arg(i), "PNG");
        break;
    }
  }
  const QString output = cwd.file(QString::fromLatin1(output_file_name));

  QByteArray first;
  std::uint64_t settled = 0;
  std::uint64_t last = 0;
  for (int run = 1; run <= runs; ++run) {
    int pages = 0;
    bind_folder(pics, output, [&pages](const QString&) { ++pages; });
    ASSERT_EQ(pages, entries) << "run " << run;
    const QByteArray bytes = read_bytes(output);
    if (run == 1) {
      first = bytes;
    } else {
      ASSERT_TRUE(bytes == first) << "run " << run << " differs from the first at byte "
                                  << first_difference(bytes, first);
    }
    if (run == settled_run) {
      settled = resident_memory_bytes();
    } else if (run == runs) {
      last = resident_memory_bytes();
    }
  }
  EXPECT_EQ(page_sizes(output).size(), std::size_t(entries));

  if (address_sanitizer) {
    GTEST_SKIP() << "outputs identical; the memory check is left out under AddressSanitizer";
  }
  if (settled == 0) {
    GTEST_SKIP() << "outputs identical; this platform does not tell the resident memory";
  }
  EXPECT_LE(last, settled + allowed_growth)
      << "resident memory after run " << settled_run << ": " << settled / 1024 << " KiB, after run "
      << runs << ": " << last / 1024 << " KiB";
}

}  // namespace
}  // namespace quirefold::testing
