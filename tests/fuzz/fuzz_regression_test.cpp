// Inputs on which the entry fuzzer (tests/fuzz/entry_fuzz.cpp) once failed, kept
// in tests/fuzz_regressions: each must give pages that save and read back,
// or a refusal that names the entry.

#include "assembly/kinds/entry_conversion.h"
#include "assembly/pdf/page_size.h"

#include "support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quirefold::testing {
namespace {

// Replays each row of a table of stored files as a test of its own. The file is appended to a new
// document, the document is written to bytes and opened again, and the reopened copy has its pages
// run and their sizes checked. An exception while appending ends the case early, and then only its
// message is judged. The same table names the generated tests and is compared with the folder at
// the end, so a file and its row have to be added or removed together.
struct regression_case {
  const char* file;   // in tests/fuzz_regressions
  const char* found;  // what the fuzzer saw, for the reader of a failure
  // Set while converting the input would still take seconds and gigabytes:
  // the case is skipped, saying so, until the conversion guards against it.
  const char* waits_for = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const regression_case& c, std::ostream* out) { *out << c.file; }

// The macro comes from the build and must expand to a string literal, since QStringLiteral takes
// nothing else.
QString regression_path(const char* file) {
  return QDir(QStringLiteral(QUIREFOLD_FUZZ_REGRESSIONS)).filePath(QString::fromLatin1(file));
}

// Runs the page's contents as a reader would, without drawing them.
void run_page(pdf_document* doc, int number) {
  // Pages are numbered from 0. The owner drops the page on every way out, including an exception
  // from the calls below.
  const page_owner page(
      mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, &doc->super, number); }));
  // The device writes the box through this pointer while it runs, so the variable is declared
  // first and outlives the device. The result itself is never read.
  fz_rect bounds = fz_empty_rect;
  const device_owner device(
      mupdf_call([&](fz_context* ctx) { return fz_new_bbox_device(ctx, &bounds); }));
  mupdf_call(
      [&](fz_context* ctx) { fz_run_page(ctx, page.get(), device.get(), fz_identity, nullptr); });
  // MuPDF wants a device closed before it is dropped. Closing may still finish pending work and
  // fail, so it happens here, where the caller's check sees the exception.
  mupdf_call([&](fz_context* ctx) { fz_close_device(ctx, device.get()); });
}

class fuzz_regression_test : public ::testing::TestWithParam<regression_case> {};

TEST_P(fuzz_regression_test, gives_pages_or_a_refusal_naming_the_entry) {
  const regression_case& c = GetParam();
  // Tested before the file is touched, so a waiting case costs nothing. The rows below give two
  // strings each, which leaves this null; a third string in a row switches its case off.
  if (c.waits_for != nullptr) {
    GTEST_SKIP() << c.file << " waits for " << c.waits_for;
  }
  const QString path = regression_path(c.file);
  // Without this check a missing file could be refused by name and pass as a proper refusal.
  ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  // Declared before the document and so destroyed after it: what append_entry leaves here stays
  // alive while the document is written and dropped.
  mapped_files keep;
  const pdf_owner doc = new_pdf_document();
  // Only the appending may throw. An exception from the saving, reopening or measuring below is
  // not caught here and fails the test.
  try {
    append_entry(doc.get(), path, &keep);
  } catch (const std::exception& refusal) {
    // The whole file name with its extension must occur in the message. Nothing is left to check
    // after a refusal, hence the return.
    EXPECT_NE(std::string(refusal.what()).find(c.file), std::string::npos) << refusal.what();
    return;
  }
  // The checks run on a copy parsed from the written bytes, so they see what a reader of the saved
  // file would, not the state in memory.
  const pdf_owner back = open_pdf(pdf_bytes(doc.get()));
  const std::vector<QSizeF> sizes = page_sizes(back.get());
  // Stops the test here, since both loops below would pass without checking anything if there were
  // no pages.
  ASSERT_FALSE(sizes.empty()) << "accepted without a page; found: " << c.found;
  for (int number = 0; number < int(sizes.size()); ++number) {
    // An expectation rather than an assertion, so one bad page does not hide the others.
    EXPECT_NO_THROW(run_page(back.get(), number)) << "page " << number << "; found: " << c.found;
  }
  for (const QSizeF& size : sizes) {
    // Sorting the two sides makes the limits hold for upright and sideways pages alike.
    const double longer = std::max(size.width(), size.height());
    const double shorter = std::min(size.width(), size.height());
    // The 0.01 pt leaves room for rounding when the box is written and read back.
    EXPECT_LE(longer, max_page_side + 0.01) << c.found;
    // A page may be thinner than the minimum only when its long side is already at the maximum,
    // because enlarging it would break the limit above. A picture of 6 x 131076 pixels is such a
    // case: its width is 1/21846 of its height at any scale.
    EXPECT_TRUE(shorter >= min_page_side - 0.01 || longer >= max_page_side - 0.01)
        << size.width() << " x " << size.height() << " pt; found: " << c.found;
  }
}

// Each kept input with the name the fuzzer gave it (the extension decides
// where the content does not).
const regression_case cases[] = {
    {"avif_colour_primaries_reserved.avif",
     "an AVIF whose colour box names primaries H.273 reserves: libheif 1.15 refuses the code "
     "point and leaves the profile it allocated (LeakSanitizer: 52 bytes under "
     "heif_image_handle_get_nclx_color_profile); the picture is now read as unmarked"},
    {"avif_nclx_refused_while_decoding.avif",
     "an AVIF whose AV1 stream states colour code points libheif 1.15 refuses while it "
     "decodes: its AV1 plugin loses the picture it began (LeakSanitizer: 28 KiB under "
     "heif_image_create and dav1d), a leak of the library's, suppressed by name"},
    {"avif_stream_dav1d_refuses.avif",
     "an AVIF whose AV1 stream dav1d refuses: 40 bytes of dav1d's lost by libheif's plugin "
     "(LeakSanitizer), suppressed by name"},
    {"bmp_taller_than_65536_pixels.bmp",
     "218 bytes of BMP of 6 x 65540 pixels: bound as an image that MuPDF then refuses to draw "
     "(\"image is too high\")"},
    {"bmp_262_by_65536_pixels_read_by_qt.bmp",
     "140 bytes of BMP that MuPDF refuses and Qt decodes as 262 x 65536 pixels: 1.5 s in the "
     "release program, over the 30 s timeout under the sanitizers on a busy machine, since "
     "the fuzzer's size guard asked MuPDF alone"},
    {"damaged_catalog.pdf",
     "a PDF whose catalog object is damaged: MuPDF repairs it into a document of no pages, "
     "and the entry was accepted without adding any"},
    {"gif_huge_canvas.gif",
     "107 bytes of GIF that declare a 26118 x 11059 pixel screen: decoding takes 10 s and "
     "1.4 GB (40 s under AddressSanitizer)"},
    {"heic_grid_of_65535_by_65535_pixels.heic",
     "932 bytes of HEIF whose grid of one 6 x 4 tile states an output of 65535 x 65535 "
     "pixels: libheif 1.15 allocated 4 GB for it (libFuzzer: out of memory)"},
    {"j2k_taller_than_4800_widths.j2k",
     "a JPEG 2000 codestream of 6 x 131076 pixels: scaled to the largest page its width is "
     "0.66 pt, which MuPDF reads back as a 1 x 1 pt page"},
    {"pdf_link_to_a_page_drawn_again.pdf",
     "a damaged PDF with an outline, named destinations and links, repaired by MuPDF, with a "
     "page under 3 pt that is drawn again: resolving its links through MuPDF 1.21 while the "
     "page tree was mapped leaked the page they lead to (LeakSanitizer: 368 bytes under "
     "pdf_repair_trailer)"},
    {"pdf_page_tree_looping_through_parents.pdf",
     "a damaged PDF, repaired by MuPDF, whose pages are drawn again and whose parents loop: "
     "a page that failed to load while the page tree was mapped left MuPDF 1.21's extra "
     "reference to it (LeakSanitizer: 760 bytes under pdf_repair_trailer)"},
    {"pdf_page_tree_looping_through_parents_2.pdf",
     "another of the same kind, found in the same run: the same leak, 368 bytes"},
    {"pdf_crop_box_beside_the_media_box.pdf",
     "a PDF whose pages inherit a media box 4 pt tall and have a crop box above it: MuPDF "
     "reads the box between the two as a page of 1 x 45 pt, which was copied as it was"},
    {"pdf_empty_media_box_and_a_thin_crop_box.pdf",
     "a PDF whose media box is damaged into an empty one and whose crop box is 2 pt tall: "
     "MuPDF reads the page as Letter cut to 45 x 2 pt, which was copied as it was"},
    {"pdf_image_that_is_not_a_stream.pdf",
     "a PDF whose page image has a damaged \"stream\" keyword, which leaves a bare "
     "dictionary: the page was copied, and MuPDF then refuses to draw any of it"},
    {"pdf_outline_links_and_annotations_repaired.pdf",
     "a damaged PDF with an outline, named destinations and four annotations on its first "
     "page, repaired by MuPDF: LeakSanitizer reported a leak under pdf_repair_trailer while "
     "the page tree was mapped (the leak of MuPDF 1.21's page lookup); it leaks no more"},
    {"pam_header_before_a_pdf.pam",
     "a PAM header followed by a PDF, on which a fork-mode run reported a leak; run alone, "
     "under LeakSanitizer or valgrind, it leaks nothing: kept until the leak is found again"},
    {"pam_16_bit_cut_off.pam",
     "a PAM of 16-bit samples whose pixel data is cut off, on which a fork-mode run reported a "
     "leak; run alone, under LeakSanitizer, it leaks nothing: kept until the leak is found "
     "again"},
    {"pbm_then_unended_pam_header.pbm",
     "a bitmap followed by a PAM header that ends without a line break: our reader leaves "
     "the file to MuPDF, whose PAM header reading runs past the end of the data"},
    {"svg_thinner_than_a_pixel.html",
     "an HTML page with an SVG image 0.1 pt wide: MuPDF's PDF writer puts it in as an image "
     "of width 0, which MuPDF then refuses to draw, so the page cannot be shown whole"},
    {"tiff_field_counts_past_the_file.tif",
     "537 bytes of TIFF whose fields claim more values than the file holds: MuPDF asks for "
     "2.5 GB while reading its directory"},
    {"tiff_huge_strip_count.tif",
     "50 bytes of TIFF whose StripByteCounts tag declares 2408550287 values: MuPDF allocates "
     "and fills 9.6 GB for them"},
};

INSTANTIATE_TEST_SUITE_P(kept_inputs, fuzz_regression_test, ::testing::ValuesIn(cases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so damaged_catalog.pdf becomes damaged_catalog_pdf. File names
                           // should therefore use nothing else besides dots, and two of them must
                           // not differ only in a dot against an underscore.
                           std::string name = info.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(fuzz_regressions, every_kept_input_is_in_the_table) {
  // Hidden files are listed too, so a stray dot file in the folder also fails the test.
  const QStringList kept =
      QDir(QStringLiteral(QUIREFOLD_FUZZ_REGRESSIONS)).entryList(QDir::Files | QDir::Hidden);
  // A set, so a row entered twice counts once in the comparison of sizes below.
  std::set<std::string> listed;
  for (const regression_case& c : cases) {
    listed.insert(c.file);
  }
  for (const QString& file : kept) {
    EXPECT_TRUE(listed.count(file.toStdString()) == 1) << file.toStdString();
  }
  // The loop shows that each file has a row; equal counts then show that each row has a file. With
  // 3 files and 4 names listed the loop passes, but 3 against 4 fails here.
  EXPECT_EQ(std::size_t(kept.size()), listed.size());
}

}  // namespace
}  // namespace quirefold::testing
