#pragma once

// Image files of many kinds for the conformance test: made by ImageMagick
// and libjpeg's tools from one pattern, or by hand where no tool writes the
// kind, and small readers that tell what a file really is, so that a case
// cannot silently test another kind than it names.

#include "support.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct heif_context;
struct heif_image;

namespace quirefold::testing {

// Runs `program` and returns its standard output; throws, with the
// program's error output, when it cannot start, takes too long or fails.
QByteArray run_program(const QString& program, const QStringList& arguments);

// An 8-bit binary PPM file as RGB (Qt reads none taller than 32767 rows).
QImage rgb_image(const QString& path);

// Page `page` (from 0) of `pdf` as poppler shows it at `pixels`, each
// sample exact: drawn at four times and read from the middle of its
// square, as poppler smooths an image drawn at fewer device pixels a
// sample. Works in `scratch`.
QImage poppler_page(const QString& pdf, int page, QSize pixels, const QString& scratch);

// How far a reader's page may be from what it should show: the largest
// difference of one channel of one pixel, and the root mean square over all.
struct tolerance {
  int max_difference = 0;
  double rmse = 0.0;
};

// Where two RGB888 pictures of one size differ most, and by how much.
struct difference {
  int max_difference = 0;
  int x = 0;
  int y = 0;
  double rmse = 0.0;
};
difference compare_images(const QImage& shown, const QImage& expected);

// Fails the test, naming `where`, the pixel and both colours, when `shown`
// is further from `expected` than `allowed`.
void expect_close(const QImage& shown, const QImage& expected, const tolerance& allowed,
                  const std::string& where);

// The picture that generated files start from, as a 16-bit binary PPM:
// gradients whose samples have low bytes of their own, sharp edges, and a
// red 4 × 4 mark in the top left corner that shows any turn or mirroring.
QByteArray pattern_ppm(int width, int height);

// A PNG made sample by sample from the pattern, at any legal colour type
// (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA) and bit depth.
// `transparency` adds a tRNS chunk: a key colour that many pixels have (at
// 16 bits, next to pixels that differ from it in the low byte only), or an
// alpha for each palette entry. `chunks` go before the pixel data.
struct png_layout {
  int width = 37;
  int height = 23;
  int color_type = 2;
  int bit_depth = 8;
  bool interlaced = false;  // Adam7
  bool transparency = false;
  std::vector<png_chunk> chunks;
};
QByteArray png_file(const png_layout& layout);

// A JPEG whose 8 × 8 blocks each have one colour, `value(block_x, block_y,
// component)` in the range of `precision` (8: SOF0, 12: SOF1) bits, so
// that every decoder must give exactly those samples. `adobe_transform`
// adds an Adobe APP14 marker (0: none, 1: YCbCr, 2: YCCK); -1 leaves it out.
QByteArray block_jpeg(int width, int height, int precision, int components,
                      const std::function<int(int, int, int)>& value, int adobe_transform);

// A lossless (SOF3) greyscale JPEG of `samples` (width × height bytes),
// predicting each sample from its left neighbour.
QByteArray lossless_jpeg(int width, int height, const QByteArray& samples);

// What the markers of a JPEG say, up to its first scan.
struct jpeg_frame {
  int sof = -1;  // n of SOFn
  int precision = 0;
  int width = 0;
  int height = 0;
  int components = 0;
  int adobe_transform = -1;  // -1: no Adobe marker
  int restart_interval = 0;
  int exif_orientation = 0;  // 0: none given
};
std::optional<jpeg_frame> read_jpeg_frame(const QByteArray& file);

// The chunks of a PNG, in order, and the header fields that matter here.
struct png_facts {
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int color_type = 0;
  bool interlaced = false;
  std::vector<QByteArray> chunks;
  QByteArray zlib;  // the IDAT data joined
};
std::optional<png_facts> read_png(const QByteArray& file);

// The first fields of each image of a TIFF.
struct tiff_facts {
  bool little_endian = true;
  int bits = 0;
  int samples = 0;
  int photometric = -1;
  int compression = 1;
  int planar = 1;
  int predictor = 1;
  int extra_samples = -1;  // -1: none; 1 associated, 2 unassociated alpha
  bool colormap = false;
  int orientation = 1;
};
std::vector<tiff_facts> read_tiff(const QByteArray& file);

// The header of a PNM or PAM file.
struct pnm_facts {
  QByteArray magic;  // "P5", "P6", "P7" ...
  int width = 0;
  int height = 0;
  int depth = 0;
  int maxval = 0;
  QByteArray tupltype;
  qsizetype data_offset = 0;
};
std::optional<pnm_facts> read_pnm(const QByteArray& file);

// A PDF of one page of `page` points covered by one image of `cmyk`
// samples (width × height × 4, no ink at 0) in DeviceCMYK: what a reader
// shows for those samples, with its own colour conversion.
QByteArray cmyk_image_pdf(QSizeF page, int width, int height, const QByteArray& cmyk);

// ---- Making the files and checking them, for the rows of the table

struct fixture {
  QString entry;    // the one file of the bound folder
  QString scratch;  // beside the folder, for what making and checking need
};

// Writes the row's file to `entry`; may leave ref-N.pam CMYK samples in
// `scratch` when the file's own meaning is known better than decoders read it.
using maker = std::function<void(const fixture&)>;
// What is wrong with the generated file, "" when it is what the row names.
using checker = std::function<std::string(const QString& path, const QByteArray& file)>;

// Runs ImageMagick's convert.
void magick(const QStringList& arguments);

// The 37 × 23 pattern written by ImageMagick with `options`; with an alpha
// channel, opaque at the top and clear at the bottom; or as ImageMagick's
// `format`, a variant that the entry's extension does not select ("bmp3").
maker converted(const QStringList& options);
maker converted_with_alpha(const QStringList& options);
maker converted_as(const QString& format, const QStringList& options);
// A JPEG by ImageMagick rewritten without loss by jpegtran; one by cjpeg.
maker transcoded(const QStringList& jpegtran_options);
maker cjpeg(const QStringList& options);
// A JPEG with an EXIF orientation.
maker exif_oriented(int orientation);
maker written(QByteArray (*bytes)());
QByteArray pbm_file();
maker png(const png_layout& layout);
png_layout png_of(int color_type, int bit_depth, bool interlaced = false,
                  bool transparency = false);
png_layout png_sized(int width, int height, int color_type);
png_layout png_with(const png_chunk& chunk);
png_chunk iccp(QColorSpace::NamedColorSpace space);
// A CMYK JPEG of one ink a block; with the Adobe marker stored inverted, as
// Adobe's programs write them. The ink goes to ref-0.pam.
maker cmyk_blocks(bool adobe);
maker twelve_bit_jpeg();
maker lossless_grey_jpeg();
// A TIFF of three images of different kinds and sizes.
maker tiff_pages();

// Pictures of the kinds that are decoded, written by their own encoders
// (Debian's cwebp, img2webp, webpmux, heif-enc, cjxl) from the pattern as
// ImageMagick writes it with `options` (with `alpha`, the alpha channel of
// converted_with_alpha). In `arguments`, IN and OUT stand for the files.
maker encoded_by(const QString& program, const QStringList& arguments,
                 const QStringList& options = {}, bool alpha = false);
// An 8-bit interleaved RGB picture of `image` for libheif's encoder, and
// what a context of libheif writes, in memory.
heif_image* heif_rgb_picture(const QImage& image);
QByteArray heif_written(heif_context* context);

// A grey HEIC (HEVC) or AVIF (AV1) of the pattern, written through libheif
// at `bits` (8, 10, 12) with its levels in the full or the limited range
// (16 to 235 at 8 bits), which it states; the grey it means goes to
// ref-0.ppm.
maker grey_heif(bool av1, int bits, bool full_range);
// A lossless animated WebP of the pattern, then its negative; the first
// frame goes to ref-0.ppm.
maker animated_webp();
// A lossless WebP with an EXIF orientation of 6 (turned a quarter
// clockwise to show); the upright picture goes to ref-0.ppm.
maker webp_turned_by_exif();
// A lossless animated JPEG XL, made by cjxl from a GIF of the pattern,
// then its negative; the first frame goes to ref-0.ppm.
maker animated_jxl();
// A JPEG recompressed into JPEG XL by cjxl; the JPEG stays as
// original.jpg, its pixels as ImageMagick decodes them go to ref-0.ppm.
maker recompressed_jpeg();
// An AVIF image sequence of three frames (the pattern, its negative and
// the pattern turned upside down), with the alpha of converted_with_alpha
// or without, written by avifenc with `arguments` before the files.
maker animated_avif(const QStringList& arguments, bool alpha);
// What `make` writes, cut to three fifths of its length.
maker cut_short(maker make);

checker png_kind(int color_type, int depth, bool interlaced = false,
                 const std::vector<QByteArray>& chunks = {});
checker jpeg_kind(int sof, int precision, int components, int adobe_transform = -1,
                  bool restarts = false, int orientation = 0);
checker jpeg_exif_kind(int orientation);
// Of the first image; `first.compression` 0: any compression.
checker tiff_kind(std::size_t pages, const tiff_facts& first);
checker pnm_kind(const QByteArray& magic, int maxval, const QByteArray& tupltype = {});
checker bmp_kind(int header_size, int bits, int compression);
// Whether the file holds each of `markers` (chunk or box names, brands).
checker holds(const std::vector<QByteArray>& markers);
// ImageMagick's word on the first image: "%m %z %A %[interlace]".
checker identified_as(const std::string& expected);
// Whether libavif reads the file as `frames` frames of `depth` bits, grey
// (4:0:0) or not, in the full range or the limited, with alpha or without.
checker avif_coded(int frames, int depth, bool grey, bool full_range, bool alpha);

// A TIFF image's facts to expect, built up.
tiff_facts tiff_of(int bits, int samples, int photometric, int extra_samples = -1);
tiff_facts oriented(tiff_facts facts, int orientation);
tiff_facts compressed(tiff_facts facts, int compression);
tiff_facts big_endian(tiff_facts facts);
tiff_facts with_predictor(tiff_facts facts);
tiff_facts planar(tiff_facts facts);
tiff_facts with_colormap(tiff_facts facts);

}  // namespace quirefold::testing
