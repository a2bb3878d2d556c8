#include "assembly/encoding/jpeg_encoding.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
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
  bool compact;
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
  // Progressive scans with Huffman tables made for the picture: a tenth
  // smaller than baseline with the usual tables, which every PDF reader
  // decodes, for twice the time.
  info.optimize_coding = job.compact ? TRUE : FALSE;
  if (job.compact) {
    jpeg_simple_progression(&info);
  }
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
    // In runs whose sum fits an int, which the compiler does many at once.
    constexpr size_t run = 16384;  // 16384 * 255 * 255 < 2^31
    for (size_t start = 0; start < row_bytes; start += run) {
      const size_t end = std::min(row_bytes, start + run);
      int sum = 0;
      for (size_t i = start; i < end; ++i) {
        const int difference = int{row[i]} - int{source[i]};
        sum += difference * difference;
      }
      *squares += static_cast<double>(sum);
    }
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
                                       int height, int colours, int quality, bool halved_chroma,
                                       bool compact) {
  jpeg_compress_struct info{};
  jpeg_failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jump_back;
  failure.manager.emit_message = quiet;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool encoded = run_encoder(
      info, failure, {samples.data(), width, height, colours, quality, halved_chroma, compact},
      &out, &size);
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
  const auto faithful = [&](const std::vector<unsigned char>& jpeg) {
    return jpeg_psnr(jpeg, samples, width, height, colours) >= faithful_psnr;
  };
  const auto quick = [&](int quality, bool halved) {
    return encode_jpeg(samples, width, height, colours, quality, halved, false);
  };
  const std::span<const int> qualities(faithful_qualities);
  // The lowest of the qualities that keeps the fidelity, with its
  // baseline JPEG, or none where the highest does not. Fewer bits never
  // keep more, so they are tried from the top down to the first that does
  // not: decoded phone and web pictures mostly need the top ones, which
  // this finds in two trials.
  struct found {
    int quality = 0;
    std::vector<unsigned char> jpeg;
  };
  const auto lowest_faithful = [&](bool halved) -> found {
    found best{0, quick(qualities.back(), halved)};
    if (!faithful(best.jpeg)) {
      return best;
    }
    best.quality = qualities.back();
    for (auto quality = qualities.rbegin() + 1; quality != qualities.rend(); ++quality) {
      std::vector<unsigned char> tried = quick(*quality, halved);
      if (!faithful(tried)) {
        break;
      }
      best = {*quality, std::move(tried)};
    }
    return best;
  };
  // Halved chroma first, as most photos keep the fidelity with it; colour
  // detail it loses (coloured edges, a phone's picture upsampled by its
  // decoder) then kept whole. Grey has no chroma to choose. Half the
  // chroma at no more than quality 95 is smaller than the bound, a whole-
  // chroma JPEG of quality 95, which is made only where halved chroma does
  // not keep the fidelity: it is then also what a picture that no JPEG
  // that small keeps faithful (noise, a few pixels) is stored as.
  found chosen = colours == 3 ? lowest_faithful(true) : found{};
  if (chosen.quality != 0) {
    // Baseline, with the usual tables: progressive scans with optimised
    // tables save a few per cent but take half again the run's time.
    return std::move(chosen.jpeg);
  }
  // Whole chroma, for the few pictures that need it (noise, coloured
  // edges, grey), as compact as it is made: where the bound is reached,
  // no larger than it as the usual encoders write it.
  chosen = lowest_faithful(false);
  const int quality = chosen.quality != 0 ? chosen.quality : qualities.back();
  std::vector<unsigned char> compact =
      encode_jpeg(samples, width, height, colours, quality, false, true);
  // A few pixels take more in progressive scans than in one.
  return compact.size() <= chosen.jpeg.size() ? compact : std::move(chosen.jpeg);
}

}  // namespace quirefold
