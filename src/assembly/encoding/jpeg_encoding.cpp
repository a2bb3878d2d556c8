#include "assembly/encoding/jpeg_encoding.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <limits>
#include <memory>

namespace quirefold {

namespace {

struct jpeg_failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jump_back(j_common_ptr info) {
  std::longjmp(reinterpret_cast<jpeg_failure*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

struct encoding {
  const unsigned char* samples;
  int width;
  int height;
  int colours;
  int quality;
  bool halved_chroma;
};

// No object with a destructor lives here: the error handler jumps.
bool run_encoder(jpeg_compress_struct& info, jpeg_failure& failure, const encoding& job,
                 unsigned char** out, unsigned long* size) {
  if (setjmp(failure.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(job.width);
  info.image_height = static_cast<JDIMENSION>(job.height);
  info.input_components = job.colours;
  info.in_color_space = job.colours == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, job.quality, TRUE);
  if (!job.halved_chroma && job.colours == 3) {
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  // Huffman tables made for the picture would save a few percent, for a
  // buffer of all its coefficients: fresh memory for every picture, which
  // costs as much time as the encoding itself.
  info.optimize_coding = FALSE;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);
  const size_t row_bytes = static_cast<size_t>(job.width) * static_cast<size_t>(job.colours);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(job.samples + info.next_scanline * row_bytes);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// The sum of squared differences of the decoded JPEG from `samples`, a
// row at a time into `row` (no buffer of the picture's size). No object
// with a destructor lives here.
bool run_decoder(jpeg_decompress_struct& info, jpeg_failure& failure,
                 std::span<const unsigned char> jpeg, const unsigned char* samples,
                 unsigned char* row, size_t row_bytes, double* squares) {
  if (setjmp(failure.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    const unsigned char* source = samples + info.output_scanline * row_bytes;
    JSAMPROW rows[] = {row};
    jpeg_read_scanlines(&info, rows, 1);
    long long sum = 0;
    for (size_t i = 0; i < row_bytes; ++i) {
      const int difference = int{row[i]} - int{source[i]};
      sum += difference * difference;
    }
    *squares += static_cast<double>(sum);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

[[noreturn]] void fail_compression() {
  fail(QCoreApplication::translate("image", "cannot compress its pixels"));
}

}  // namespace

std::vector<unsigned char> encode_jpeg(std::span<const unsigned char> samples, int width,
                                       int height, int colours, int quality, bool halved_chroma) {
  jpeg_compress_struct info{};
  jpeg_failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jump_back;
  failure.manager.emit_message = quiet;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool encoded = run_encoder(
      info, failure, {samples.data(), width, height, colours, quality, halved_chroma}, &out, &size);
  const std::unique_ptr<unsigned char, decltype(&std::free)> owner(out, std::free);
  if (!encoded || out == nullptr) {
    fail_compression();
  }
  return {out, out + size};
}

double jpeg_psnr(std::span<const unsigned char> jpeg, std::span<const unsigned char> samples,
                 int width, int height, int colours) {
  jpeg_decompress_struct info{};
  jpeg_failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jump_back;
  failure.manager.emit_message = quiet;
  const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(colours);
  std::vector<unsigned char> row(row_bytes);
  double squares = 0;
  if (!run_decoder(info, failure, jpeg, samples.data(), row.data(), row_bytes, &squares)) {
    fail_compression();
  }
  if (squares == 0) {
    return std::numeric_limits<double>::infinity();
  }
  const double mean = squares / (static_cast<double>(row_bytes) * height);
  return 10 * std::log10(255.0 * 255.0 / mean);
}

std::vector<unsigned char> faithful_jpeg(std::span<const unsigned char> samples, int width,
                                         int height, int colours) {
  std::vector<unsigned char> usual = encode_jpeg(samples, width, height, colours, 95, true);
  // Grey has no chroma to keep; most photos keep the fidelity as they are.
  if (colours == 1 || jpeg_psnr(usual, samples, width, height, colours) >= faithful_psnr) {
    return usual;
  }
  // Colour detail that halved chroma loses (coloured edges, a phone's
  // picture upsampled by its decoder): kept whole, at the first of these
  // qualities that keeps the fidelity, while no larger.
  for (const int quality : {90, 93, 95}) {
    std::vector<unsigned char> whole = encode_jpeg(samples, width, height, colours, quality, false);
    if (whole.size() > usual.size()) {
      break;
    }
    if (jpeg_psnr(whole, samples, width, height, colours) >= faithful_psnr) {
      return whole;
    }
  }
  return usual;
}

}  // namespace quirefold
