// libFuzzer target for the whole entry conversion: untrusted bytes in, PDF
// pages out. The first byte picks the entry's name, for the kinds that
// MuPDF tells by name only; the rest is the file. Whatever the conversion
// accepts must save, read back and show only pages of a size readers take.

#include "assembly/kinds/entry_conversion.h"
#include "assembly/pdf/page_size.h"
#include "assembly/readers/tiff_check.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>

namespace {

using namespace quirefold;

// Names that select each kind of entry MuPDF reads: by content (the
// extensionless name) or by extension.
constexpr std::array names{"1",      "1.png", "1.jpg", "1.tif",  "1.pdf",   "1.cbz",
                           "1.epub", "1.xps", "1.svg", "1.html", "1.xhtml", "1.fb2"};

[[noreturn]] void violated(const char* property, const std::string& detail) {
  std::fprintf(stderr, "property violated: %s: %s\n", property, detail.c_str());
  std::abort();
}

// Entries are written into a scratch folder, made the working directory
// while each input runs, and named relative to it: a path with the
// folder's random name in it would reach the string comparisons that
// libFuzzer learns from, and the same commit would then fuzz differently
// on every run. libFuzzer itself reads its inputs from the folder it was
// started in.
class in_scratch_folder {
 public:
  in_scratch_folder() : before_(QDir::currentPath()) {
    static const QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
      violated("a scratch folder can be made the working directory",
               dir.errorString().toStdString());
    }
  }
  ~in_scratch_folder() { QDir::setCurrent(before_); }
  in_scratch_folder(const in_scratch_folder&) = delete;
  in_scratch_folder& operator=(const in_scratch_folder&) = delete;

 private:
  QString before_;
};

QString write_entry(const std::uint8_t* data, std::size_t size) {
  const QString path = QString::fromLatin1(names[data[0] % names.size()]);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1)) != qint64(size - 1)) {
    violated("the entry can be written", file.errorString().toStdString());
  }
  return path;
}

// The conversion decodes an image of any size that MuPDF accepts, so a few
// bytes that declare a huge picture take seconds and gigabytes there
// (a tiny GIF of 26118 x 11059 pixels: 10 s and 1.4 GB). Such inputs are
// left out here: the conversion refuses only those over 2^28 pixels,
// which would make fuzzing under the sanitizers crawl.
constexpr std::int64_t most_pixels = std::int64_t{1} << 22;

bool too_large_to_decode(const std::uint8_t* data, std::size_t size) {
  const int format = size < 8 ? FZ_IMAGE_UNKNOWN : mupdf_call([&](fz_context* ctx) {
    return fz_recognize_image_format(ctx, const_cast<unsigned char*>(data));
  });
  // PNM goes to our own reader, not to MuPDF's, which must not see it here.
  if (format == FZ_IMAGE_UNKNOWN || format == FZ_IMAGE_PNM) {
    return false;
  }
  try {
    // What the conversion checks before MuPDF sees a TIFF, this must too.
    if (format == FZ_IMAGE_TIFF) {
      check_tiff(std::span<const unsigned char>(data, size));
    }
    const buffer_owner bytes(mupdf_call(
        [&](fz_context* ctx) { return fz_new_buffer_from_copied_data(ctx, data, size); }));
    const image_owner image(
        mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, bytes.get()); }));
    return std::int64_t{image->w} * image->h > most_pixels;
  } catch (const std::exception&) {
    // A BMP that MuPDF refuses goes to Qt, which may decode it whole.
    if (format == FZ_IMAGE_BMP) {
      QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                 static_cast<qsizetype>(size));
      QBuffer buffer(&bytes);
      const QSize declared = QImageReader(&buffer).size();
      return std::int64_t{declared.width()} * declared.height() > most_pixels;
    }
    return false;  // the conversion refuses it in its own words
  }
}

int page_count(pdf_document* doc) {
  return mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, doc); });
}

buffer_owner saved(pdf_document* doc) {
  buffer_owner bytes(mupdf_call([](fz_context* ctx) { return fz_new_buffer(ctx, 4096); }));
  const output_owner output(
      mupdf_call([&](fz_context* ctx) { return fz_new_output_with_buffer(ctx, bytes.get()); }));
  mupdf_call([&](fz_context* ctx) {
    pdf_write_document(ctx, doc, output.get(), &pdf_default_write_options);
  });
  mupdf_call([&](fz_context* ctx) { fz_close_output(ctx, output.get()); });
  return bytes;
}

// Each page within the sides readers take: the longer at most the largest,
// the shorter at least the smallest unless the longer already is the
// largest. Its contents must run without an error.
void check_page(pdf_document* doc, int number) {
  const page_owner page(
      mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, &doc->super, number); }));
  const fz_rect box = mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
  const float longer = std::max(box.x1 - box.x0, box.y1 - box.y0);
  const float shorter = std::min(box.x1 - box.x0, box.y1 - box.y0);
  const float slack = 0.01f;
  if (!(longer <= max_page_side + slack) ||
      !(shorter >= min_page_side - slack || longer >= max_page_side - slack)) {
    violated("pages are of a size readers take",
             std::to_string(box.x1 - box.x0) + " x " + std::to_string(box.y1 - box.y0) + " pt");
  }
  fz_rect bounds = fz_empty_rect;
  const device_owner device(
      mupdf_call([&](fz_context* ctx) { return fz_new_bbox_device(ctx, &bounds); }));
  mupdf_call(
      [&](fz_context* ctx) { fz_run_page(ctx, page.get(), device.get(), fz_identity, nullptr); });
  mupdf_call([&](fz_context* ctx) { fz_close_device(ctx, device.get()); });
}

// What an accepted entry gave must be a PDF that reads back whole.
void check_output(pdf_document* doc) {
  const int pages = page_count(doc);
  if (pages == 0) {
    violated("an accepted entry gives pages", "none");
  }
  try {
    const buffer_owner bytes = saved(doc);
    const pdf_owner back = open_pdf_bytes(bytes.get());
    if (mupdf_call([&](fz_context* ctx) { return pdf_was_repaired(ctx, back.get()); })) {
      violated("the saved PDF reads without repair", "it was repaired");
    }
    if (page_count(back.get()) != pages) {
      violated("the saved PDF has every page", std::to_string(page_count(back.get())));
    }
    for (int number = 0; number < pages; ++number) {
      check_page(back.get(), number);
    }
  } catch (const std::exception& failure) {
    violated("an accepted entry saves and reads back", failure.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Qt converts large images on its thread pool. One pool thread that never
  // ends does that work in the same order on every run, and allocates and
  // frees at the same points of it, which libFuzzer's leak check counts.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  static const bool verbose = std::getenv("QUIREFOLD_ENTRY_FUZZ_VERBOSE") != nullptr;
  if (too_large_to_decode(data + 1, size - 1)) {
    return 0;
  }
  const in_scratch_folder scratch;
  const QString entry = write_entry(data, size);
  // As a run does: the entry mapped where it can be, the mapping kept till
  // the document is written and gone.
  mapped_files keep;
  const pdf_owner doc = new_pdf_document();
  try {
    append_entry(doc.get(), entry, &keep);
  } catch (const std::exception& refusal) {
    // A refusal is fine; shown on request, to see what seeds reach.
    if (verbose) {
      std::fprintf(stderr, "refused: %s\n", refusal.what());
    }
    return 0;
  }
  check_output(doc.get());
  if (verbose) {
    std::fprintf(stderr, "accepted: %d pages\n", page_count(doc.get()));
  }
  return 0;
}
