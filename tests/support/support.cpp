/*
 * Makes the inputs of the tests and reads back the PDFs they check. One part writes pictures, PNG
 * chunks and small PDFs, down to single bytes where a test needs them; another opens PDFs with
 * MuPDF and turns pages, outlines, images and renderings into plain Qt and standard values, copied
 * out before the MuPDF objects go. working_folder and fixed_output_time change state of the whole
 * process and restore it when destroyed, so nested ones must end in reverse order. The bind_folder
 * overloads at the end reduce a run's options to the few that tests vary.
 */
#include "support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace quirefold::testing {

// previous_ is read before the body changes the directory. The checks are EXPECT, since
// GoogleTest's ASSERT macros return from the function and cannot stand in a constructor.
working_folder::working_folder() : previous_(QDir::currentPath()) {
  EXPECT_TRUE(dir_.isValid());
  EXPECT_TRUE(QDir::setCurrent(dir_.path()));
}

// The body runs before dir_ is destroyed, so the process has left the temporary folder by the time
// QTemporaryDir removes it; some systems refuse to remove a current directory.
working_folder::~working_folder() { QDir::setCurrent(previous_); }

// Both members are read before the variable is overwritten. was_set_ is needed because qgetenv
// gives an empty array both for an unset variable and for one set to nothing, and the destructor
// has to tell these apart.
fixed_output_time::fixed_output_time(const QByteArray& epoch)
    : was_set_(qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH")),
      previous_(qgetenv("SOURCE_DATE_EPOCH")) {
  qputenv("SOURCE_DATE_EPOCH", epoch);
}

fixed_output_time::~fixed_output_time() {
  if (was_set_) {
    qputenv("SOURCE_DATE_EPOCH", previous_);
  } else {
    qunsetenv("SOURCE_DATE_EPOCH");
  }
}

// mkpath also succeeds where the folder already exists, so asking twice is no failure.
QString working_folder::make_folder(const QString& name) const {
  EXPECT_TRUE(QDir(dir_.path()).mkpath(name));
  return file(name);
}

// QDir::System brings in what the other filters pass over, such as pipes, device files and broken
// links. The sort compares character codes: "10.jpg" comes before "2.jpg", and "B.png" before
// "a.png".
QStringList working_folder::names() const {
  QStringList names =
      QDir(dir_.path())
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.sort();
  return names;
}

QImage noise_image(int side) {
  QImage noise(side, side, QImage::Format_RGB888);
  // The standard fixes the sequence of mt19937 for a given seed, so the pixels are the same with
  // every standard library; a distribution from <random> would not promise that.
  std::mt19937 engine(7);
  for (int y = 0; y < side; ++y) {
    // Fetched for each row, because QImage pads rows to 4 bytes: at side 5, 15 bytes of pixels are
    // followed by one of padding.
    uchar* line = noise.scanLine(y);
    for (int x = 0; x < 3 * side; ++x) {
      line[x] = uchar(engine());
    }
  }
  return noise;
}

// Each channel mixes the coordinates differently: (1, 0) gives the colour 7, 0, 3 and (0, 1) gives
// 1, 5, 3. It is drawn in RGB32 and converted last, so a format with fewer colours gets Qt's
// reduction of the same picture.
QImage test_pattern(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5) % 256, ((x ^ y) * 3) % 256));
    }
  }
  return image.convertToFormat(format);
}

// A failed ASSERT leaves only this function; the caller goes on unless it checks for the failure
// itself.
void save_image(const QImage& image, const QString& path, const char* format, int quality) {
  ASSERT_TRUE(image.save(path, format, quality)) << path.toStdString();
  QImageReader reader(path);
  // Makes the reader go by the bytes and ignore the file's extension, which would otherwise have a
  // say in the answer.
  reader.setDecideFormatFromContent(true);
  ASSERT_EQ(reader.format().toUpper(), QByteArray(format).toUpper()) << path.toStdString();
}

void write_image(const QString& path, int width, int height, const char* format) {
  save_image(test_pattern(width, height), path, format);
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

// The segment length 34 counts itself (2), the Exif mark (6), the TIFF header (8), the entry count
// (2), one entry (12) and the next-IFD offset (4), but not the 2 bytes of the marker. "MM" makes
// the numbers big-endian, so the orientation, a 16-bit value, sits in the first half of its 4-byte
// field. Any change to the array must keep these sizes in step.
QByteArray with_exif_orientation(QByteArray jpeg, char orientation) {
  const char app1[] = {'\xff', '\xe1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,  // APP1
                       'M',    'M',    0, 42, 0,   0,   0,   8,          // TIFF header
                       0,      1,                                        // one entry
                       1,      0x12,   0, 3,  0,   0,   0,   1,   0, orientation,
                       0,      0,              // Orientation
                       0,      0,      0, 0};  // no next IFD
  // Offset 2 is just past the start-of-image marker, which has to stay first in a JPEG.
  return jpeg.insert(2, QByteArray(app1, sizeof app1));
}

void write_pages(const QString& folder, const std::vector<std::pair<QString, int>>& pages) {
  for (const auto& [name, height] : pages) {
    QImage image = test_pattern(100, height);
    image.setDotsPerMeterX(2835);  // 72 dpi: a point a pixel
    image.setDotsPerMeterY(2835);
    save_image(image, folder + QLatin1Char('/') + name, "JPEG");
  }
}

// The length counts the data alone, while the checksum covers type and data but not the length. An
// empty IEND thus takes 12 bytes: a zero length, 4 of type and 4 of checksum. The type must be 4
// bytes long, which is not checked.
QByteArray png_file_chunk(const png_chunk& chunk) {
  QByteArray out;
  const auto put32 = [&out](quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      out.append(char((value >> shift) & 0xff));
    }
  };
  put32(quint32(chunk.data.size()));
  const QByteArray body = chunk.type + chunk.data;
  out.append(body);
  put32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
  return out;
}

// Nothing is checked against the header, so a test can also describe a picture that its rows do
// not match. `interlace` only sets the header byte: the caller has to supply the rows in that
// order, and a palette picture needs its PLTE in `extra`.
QByteArray make_png(int width, int height, int bit_depth, int color_type, const QByteArray& rows,
                    const std::vector<png_chunk>& extra, int interlace) {
  // Bytes 10 and 11, the compression and filter methods, stay 0, the one value PNG defines for
  // each.
  QByteArray header(13, '\0');
  for (int i = 0; i < 4; ++i) {
    header[i] = char((width >> (24 - 8 * i)) & 0xff);
    header[4 + i] = char((height >> (24 - 8 * i)) & 0xff);
  }
  header[8] = char(bit_depth);
  header[9] = char(color_type);
  header[12] = char(interlace);
  QByteArray file("\x89PNG\r\n\x1a\n", 8);
  file += png_file_chunk({"IHDR", header});
  for (const png_chunk& chunk : extra) {
    file += png_file_chunk(chunk);
  }
  // qCompress adds a 4-byte length before the zlib stream.
  file += png_file_chunk({"IDAT", qCompress(rows).mid(4)});
  file += png_file_chunk({"IEND", {}});
  return file;
}

// An existing file is emptied first. QFile closes when the function returns, so the bytes are
// there for whoever opens the path next.
void write_bytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened records a failure and gives an empty array, and the test goes on.
QByteArray read_bytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// The folder `pics` must exist already. The returned bytes let a test compare `output` after the
// run with what was there before.
QByteArray prepare_failing_run(const QString& pics, const QString& output) {
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  write_bytes(pics + QStringLiteral("/2.png"), "not a picture at all");
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(output, earlier);
  return earlier;
}

// Offsets are noted as the objects are appended, since the cross-reference table needs the exact
// byte where each one starts. The first follows the 9 bytes of the header line, so its entry reads
// "0000000009 00000 n ".
QByteArray pdf_of_objects(const std::vector<QByteArray>& objects) {
  QByteArray pdf("%PDF-1.7\n");
  std::vector<qsizetype> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  // One more than the objects, for entry 0, the head of the list of free objects.
  const QByteArray size = QByteArray::number(qulonglong(objects.size() + 1));
  pdf += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets) {
    // An entry has to be exactly 20 bytes, the space before the line end included, because readers
    // find entries by multiplying.
    pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  }
  pdf += "trailer\n<</Size " + size + "/Root 1 0 R>>\nstartxref\n" + QByteArray::number(xref) +
         "\n%%EOF\n";
  return pdf;
}

QByteArray stream_object(const QByteArray& dict, const QByteArray& data) {
  QByteArray with_length = dict;
  // Goes in before the closing ">>", so `dict` must end with exactly that: "<</Type/XObject>>"
  // with 5 bytes of data becomes "<</Type/XObject/Length 5>>".
  with_length.insert(with_length.size() - 2, "/Length " + QByteArray::number(data.size()));
  return with_length + "\nstream\n" + data + "\nendstream";
}

QByteArray make_pdf(const std::vector<QSizeF>& pages) {
  const buffer_owner bytes(mupdf_call([](fz_context* ctx) { return fz_new_buffer(ctx, 1024); }));
  // Held without an owner here because the document writer made from it takes it over.
  fz_output* output =
      mupdf_call([&](fz_context* ctx) { return fz_new_output_with_buffer(ctx, bytes.get()); });
  const writer_owner writer(
      mupdf_call([&](fz_context* ctx) { return fz_new_pdf_writer_with_output(ctx, output, ""); }));
  for (const QSizeF& size : pages) {
    const fz_rect box = fz_make_rect(0, 0, float(size.width()), float(size.height()));
    fz_device* device =
        mupdf_call([&](fz_context* ctx) { return fz_begin_page(ctx, writer.get(), box); });
    // A filled square marks the page, so that it has content to copy.
    const path_owner path(mupdf_call([](fz_context* ctx) { return fz_new_path(ctx); }));
    mupdf_call([&](fz_context* ctx) { fz_rectto(ctx, path.get(), 10, 10, 40, 40); });
    const float black[3] = {0, 0, 0};
    mupdf_call([&](fz_context* ctx) {
      fz_fill_path(ctx, device, path.get(), 0, fz_identity, fz_device_rgb(ctx), black, 1.0f,
                   fz_default_color_params);
    });
    mupdf_call([&](fz_context* ctx) { fz_end_page(ctx, writer.get()); });
  }
  // The writer puts out the end of the file only on closing, so the buffer must not be read before
  // this.
  mupdf_call([&](fz_context* ctx) { fz_close_document_writer(ctx, writer.get()); });
  unsigned char* data = nullptr;
  const size_t size =
      mupdf_call([&](fz_context* ctx) { return fz_buffer_storage(ctx, bytes.get(), &data); });
  // A deep copy: `data` points into the buffer, which is freed on return.
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QByteArray pdf_bytes(pdf_document* doc, const pdf_write_options* options) {
  const buffer_owner bytes(mupdf_call([](fz_context* ctx) { return fz_new_buffer(ctx, 1024); }));
  const output_owner output(
      mupdf_call([&](fz_context* ctx) { return fz_new_output_with_buffer(ctx, bytes.get()); }));
  mupdf_call([&](fz_context* ctx) {
    pdf_write_document(ctx, doc, output.get(), options ? options : &pdf_default_write_options);
  });
  // Flushes what the output still holds back; the buffer is complete only after this.
  mupdf_call([&](fz_context* ctx) { fz_close_output(ctx, output.get()); });
  return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// MuPDF gets its own copy of the data, so `bytes` need not outlive the document.
pdf_owner open_pdf(const QByteArray& bytes) {
  const buffer_owner buffer(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
  }));
  return open_pdf_bytes(buffer.get());
}

// The password serves as both user and owner password. It is cut to fit the fixed arrays of the
// options, and qstrncpy ends it with a zero even then.
QByteArray encrypted_pdf(const QByteArray& pdf, const char* password) {
  pdf_write_options options = pdf_default_write_options;
  options.do_encrypt = PDF_ENCRYPT_AES_256;
  qstrncpy(options.upwd_utf8, password, sizeof options.upwd_utf8);
  qstrncpy(options.opwd_utf8, password, sizeof options.opwd_utf8);
  return pdf_bytes(open_pdf(pdf).get(), &options);
}

pdf_owner open_pdf_file(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  return pdf_owner(
      mupdf_call([&](fz_context* ctx) { return pdf_open_document(ctx, name.constData()); }));
}

// Sizes come from the page bounds as MuPDF shows them, so a page turned by a quarter has width and
// height swapped.
std::vector<QSizeF> page_sizes(pdf_document* doc) {
  std::vector<QSizeF> sizes;
  const int count = mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, doc); });
  for (int i = 0; i < count; ++i) {
    const page_owner page(
        mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, &doc->super, i); }));
    const fz_rect box = mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
    sizes.emplace_back(box.x1 - box.x0, box.y1 - box.y0);
  }
  return sizes;
}

std::vector<QSizeF> page_sizes(const QString& path) {
  return page_sizes(open_pdf_file(path).get());
}

std::vector<double> page_heights(const QString& pdf) {
  std::vector<double> heights;
  for (const QSizeF& size : page_sizes(pdf)) {
    heights.push_back(std::round(size.height()));
  }
  return heights;
}

namespace {

// Siblings are walked by the loop and children by recursion, so each item comes before its
// children and they before its next sibling. A child "B" of a top item that leads to the third
// page gives ".B->2".
void add_outline_lines(fz_outline* item, int depth, std::vector<std::string>& into) {
  for (; item != nullptr; item = item->next) {
    into.push_back(std::string(size_t(depth), '.') + item->title + "->" +
                   std::to_string(item->page.page));
    add_outline_lines(item->down, depth + 1, into);
  }
}

}  // namespace

std::vector<std::string> outline_lines(pdf_document* doc) {
  fz_outline* outline =
      mupdf_call([&](fz_context* ctx) { return fz_load_outline(ctx, &doc->super); });
  std::vector<std::string> lines;
  add_outline_lines(outline, 0, lines);
  fz_drop_outline(mupdf_context(), outline);
  return lines;
}

namespace {

// Filter and ColorSpace may be a name or an array led by one: [/ICCBased 5 0 R] gives "ICCBased",
// and of several filters only the first is told. A missing entry gives "".
std::string name_of(pdf_obj* obj) {
  fz_context* ctx = mupdf_context();
  if (pdf_is_array(ctx, obj)) {
    obj = pdf_array_get(ctx, obj, 0);
  }
  return pdf_is_name(ctx, obj) ? pdf_to_name(ctx, obj) : "";
}

}  // namespace

// Goes through the object table and not the pages, so images come in the order of their object
// numbers, with those that no page draws and soft masks, which are image objects too, counted like
// the rest.
std::vector<pdf_image> pdf_images(pdf_document* doc) {
  std::vector<pdf_image> images;
  const int count = mupdf_call([&](fz_context* ctx) { return pdf_xref_len(ctx, doc); });
  for (int num = 1; num < count; ++num) {
    const obj_owner obj(
        mupdf_call([&](fz_context* ctx) { return pdf_load_object(ctx, doc, num); }));
    fz_context* ctx = mupdf_context();
    if (!pdf_is_dict(ctx, obj.get()) ||
        !pdf_name_eq(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Subtype)), PDF_NAME(Image))) {
      continue;
    }
    pdf_image image;
    image.filter = name_of(pdf_dict_get(ctx, obj.get(), PDF_NAME(Filter)));
    image.width = pdf_to_int(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Width)));
    image.height = pdf_to_int(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Height)));
    image.bits_per_component =
        pdf_to_int(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(BitsPerComponent)));
    image.colorspace = name_of(pdf_dict_get(ctx, obj.get(), PDF_NAME(ColorSpace)));
    // Raw means with the filters still applied, so a test can compare the stored data with the
    // bytes of a source file.
    const buffer_owner raw(
        mupdf_call([&](fz_context* c) { return pdf_load_raw_stream_number(c, doc, num); }));
    image.raw = QByteArray(reinterpret_cast<const char*>(raw->data), qsizetype(raw->len));
    images.push_back(std::move(image));
  }
  return images;
}

// Runs the page into MuPDF's trace device, which writes each drawing call as a line of XML, and
// reads the matrices from that text.
std::vector<QRectF> image_rects(pdf_document* doc, int number) {
  const page_owner page(
      mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, &doc->super, number); }));
  const buffer_owner trace(mupdf_call([](fz_context* ctx) { return fz_new_buffer(ctx, 1024); }));
  {
    const output_owner output(
        mupdf_call([&](fz_context* ctx) { return fz_new_output_with_buffer(ctx, trace.get()); }));
    const device_owner device(
        mupdf_call([&](fz_context* ctx) { return fz_new_trace_device(ctx, output.get()); }));
    mupdf_call([&](fz_context* ctx) {
      fz_run_page(ctx, page.get(), device.get(), fz_identity, nullptr);
      fz_close_device(ctx, device.get());
      fz_close_output(ctx, output.get());
    });
  }
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(trace->data), qsizetype(trace->len));
  // The space after fill_image keeps out fill_image_mask, so stencil masks are not reported.
  static const QRegularExpression fill(QStringLiteral("<fill_image [^>]*transform=\"([^\"]*)\""));
  std::vector<QRectF> rects;
  for (const QRegularExpressionMatch& match : fill.globalMatch(text)) {
    const QStringList numbers = match.captured(1).split(u' ');
    if (numbers.size() != 6) {
      ADD_FAILURE() << match.captured(0).toStdString();
      continue;
    }
    const fz_matrix m{numbers[0].toFloat(), numbers[1].toFloat(), numbers[2].toFloat(),
                      numbers[3].toFloat(), numbers[4].toFloat(), numbers[5].toFloat()};
    // The corners come out in order even where the matrix flips: 100 0 0 -50 0 50 takes the unit
    // square to (0, 0)-(100, 50).
    const fz_rect r = fz_transform_rect(fz_unit_rect, m);
    rects.emplace_back(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
  }
  return rects;
}

// The device writes into `bounds` through the pointer it was given, so `bounds` is declared first,
// to outlive it, and is read only once the device is closed.
QRectF drawn_bounds(pdf_document* doc, int number) {
  const page_owner page(
      mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, &doc->super, number); }));
  fz_rect bounds = fz_empty_rect;
  const device_owner device(
      mupdf_call([&](fz_context* ctx) { return fz_new_bbox_device(ctx, &bounds); }));
  mupdf_call([&](fz_context* ctx) {
    fz_run_page(ctx, page.get(), device.get(), fz_identity, nullptr);
    fz_close_device(ctx, device.get());
  });
  return QRectF(QPointF(bounds.x0, bounds.y0), QPointF(bounds.x1, bounds.y1));
}

QImage render_page(pdf_document* doc, int number, int pixels_across) {
  return render_page(&doc->super, number, pixels_across);
}

QImage render_page(fz_document* doc, int number, int pixels_across) {
  const page_owner page(
      mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, doc, number); }));
  const fz_rect box = mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
  // One scale serves both directions, so the height follows from the page: 200 pixels across a
  // page of 100 by 50 points gives scale 2 and 100 rows.
  const float scale = float(pixels_across) / (box.x1 - box.x0);
  const pixmap_owner pixmap(mupdf_call([&](fz_context* ctx) {
    // The last argument leaves out alpha, which makes 3 bytes a pixel, the layout the QImage below
    // assumes.
    return fz_new_pixmap_from_page(ctx, page.get(), fz_scale(scale, scale), fz_device_rgb(ctx), 0);
  }));
  const QImage view(pixmap->samples, pixmap->w, pixmap->h, int(pixmap->stride),
                    QImage::Format_RGB888);
  // `view` only borrows the samples; without the copy the image would point at memory freed with
  // the pixmap.
  return view.copy();
}

}  // namespace quirefold::testing

namespace quirefold {

void bind_folder(const QString& img_dir, const QString& output, run_progress& progress,
                 size_t memory_budget, bookmarks marks, picture_storage storage) {
  run_options options;
  options.marks = marks;
  options.storage = storage;
  bind_folder(img_dir, output, progress, options, memory_budget);
}

void bind_folder(const QString& img_dir, const QString& output,
                 const std::function<void(const QString& entry)>& before_entry,
                 size_t memory_budget, bookmarks marks) {
  // Overrides `adding` alone, leaving the other notices to run_progress. It keeps a reference to
  // `before_entry`, which lasts until this call returns, and an empty function would throw
  // std::bad_function_call at the first entry.
  struct entries_only : run_progress {
    explicit entries_only(const std::function<void(const QString&)>& call) : call(call) {}
    void adding(const QString& entry) override { call(entry); }
    const std::function<void(const QString&)>& call;
  } progress(before_entry);
  bind_folder(img_dir, output, progress, memory_budget, marks);
}

}  // namespace quirefold
