#pragma once

// Fixtures and PDF inspection shared by the tests.

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/run/pdf_assembly.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace quirefold {

// The run with the options of `marks` and `storage` alone, in parts of
// `memory_budget` bytes.
void bind_folder(const QString& img_dir, const QString& output, run_progress& progress,
                 size_t memory_budget, bookmarks marks = bookmarks::of_documents,
                 picture_storage storage = picture_storage::compact);

// The run told only of its entries: `before_entry` is called with each.
void bind_folder(const QString& img_dir, const QString& output,
                 const std::function<void(const QString& entry)>& before_entry,
                 size_t memory_budget = default_memory_budget,
                 bookmarks marks = bookmarks::of_documents);

}  // namespace quirefold

namespace quirefold::testing {

// The window's fixed texts of a run, as users see them: the tests hold the
// product to them, whatever the code says.
inline const QString start_line = QStringLiteral("正在生成PDF，加入\n");
inline const QString closing_text = QStringLiteral("保存vellumjoin..PDF完毕！");

// A fresh temporary folder that is the working directory while it lives.
class working_folder {
 public:
  working_folder();
  ~working_folder();
  working_folder(const working_folder&) = delete;
  working_folder& operator=(const working_folder&) = delete;

  QString path() const { return dir_.path(); }
  // `name` inside the folder, created with its parents where asked.
  QString file(const QString& name) const { return dir_.filePath(name); }
  QString make_folder(const QString& name) const;
  // The names in the folder, sorted, hidden ones included.
  QStringList names() const;

 private:
  QTemporaryDir dir_;
  QString previous_;
};

// SOURCE_DATE_EPOCH set to `epoch` while it lives, as before after: runs
// that must make the same bytes are dated alike.
class fixed_output_time {
 public:
  explicit fixed_output_time(const QByteArray& epoch = QByteArrayLiteral("1700000000"));
  ~fixed_output_time();
  fixed_output_time(const fixed_output_time&) = delete;
  fixed_output_time& operator=(const fixed_output_time&) = delete;

 private:
  bool was_set_;
  QByteArray previous_;
};

// A w × h picture whose pixels differ enough to tell rows, columns and
// colours apart.
QImage test_pattern(int width, int height, QImage::Format format = QImage::Format_RGB32);

// A side × side picture of noise, which no compression shrinks; the same
// pixels every time.
QImage noise_image(int side);

// Saves `image` as `format` ("PNG", "JPEG", "BMP") and checks that the file
// really is of that kind, so that a test cannot silently use another one.
void save_image(const QImage& image, const QString& path, const char* format, int quality = -1);
void write_image(const QString& path, int width, int height, const char* format);

// A PNG made chunk by chunk: the header, `rows` (each led by its filter
// byte) deflated into one IDAT, then IEND. `extra` chunks (type and data)
// go before the IDAT.
struct png_chunk {
  QByteArray type;
  QByteArray data;
};
QByteArray png_file_chunk(const png_chunk& chunk);
QByteArray make_png(int width, int height, int bit_depth, int color_type, const QByteArray& rows,
                    const std::vector<png_chunk>& extra = {}, int interlace = 0);

// `image` encoded as `format`, in memory.
QByteArray encoded(const QImage& image, const char* format);

// `jpeg` with an EXIF APP1 segment giving `orientation` (1 to 8; 6: shown
// turned a quarter clockwise).
QByteArray with_exif_orientation(QByteArray jpeg, char orientation);

// JPEG pages 100 points wide whose heights tell them apart: {name, height}.
void write_pages(const QString& folder, const std::vector<std::pair<QString, int>>& pages);
// The heights of a PDF file's pages, rounded to whole points.
std::vector<double> page_heights(const QString& pdf);

// The items of a PDF's outline as MuPDF reads them (fz_load_outline), each
// "title->page" (pages from 0) led by a dot for each level below the top.
std::vector<std::string> outline_lines(pdf_document* doc);

void write_bytes(const QString& path, const QByteArray& bytes);
QByteArray read_bytes(const QString& path);

// A run that fails at its second entry: `pics` gets a 10 pt page 1.jpg and
// a 2.png that is no picture, `output` an earlier PDF, whose bytes are
// returned.
QByteArray prepare_failing_run(const QString& pics, const QString& output);

// A PDF file written by hand of `objects` (each the text between "N 0 obj"
// and "endobj"), numbered from 1; object 1 is the catalog.
QByteArray pdf_of_objects(const std::vector<QByteArray>& objects);
// The text of a stream object: `dict`, given its /Length, then `data`.
QByteArray stream_object(const QByteArray& dict, const QByteArray& data);

// A PDF with one page per size (in points), each with its number as text.
QByteArray make_pdf(const std::vector<QSizeF>& pages);

// `doc` written as a PDF file would be, with `options` (MuPDF's defaults
// when null).
QByteArray pdf_bytes(pdf_document* doc, const pdf_write_options* options = nullptr);
pdf_owner open_pdf(const QByteArray& bytes);
// The same PDF, readable only with the user password `password`.
QByteArray encrypted_pdf(const QByteArray& pdf, const char* password);

pdf_owner open_pdf_file(const QString& path);
std::vector<QSizeF> page_sizes(pdf_document* doc);
std::vector<QSizeF> page_sizes(const QString& path);

// What a PDF holds of one image object.
struct pdf_image {
  std::string filter;  // "" when stored raw
  int width = 0;
  int height = 0;
  int bits_per_component = 0;
  std::string colorspace;
  QByteArray raw;  // the stream as stored
};
std::vector<pdf_image> pdf_images(pdf_document* doc);

// Where page `number` of `doc` draws its images: the rectangle each image
// fills (its unit square through its matrix), in points on the page as
// readers show it, y down from its top.
std::vector<QRectF> image_rects(pdf_document* doc, int number);
// What page `number` of `doc` shows of all it draws, its clips applied.
QRectF drawn_bounds(pdf_document* doc, int number);

// Renders page `number` so that one image pixel of width `pixels` across the
// page becomes one pixel, as RGB.
QImage render_page(fz_document* doc, int number, int pixels_across);
QImage render_page(pdf_document* doc, int number, int pixels_across);

}  // namespace quirefold::testing
