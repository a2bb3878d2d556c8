#include "assembly/readers/jpeg_data_check.h"

#include "assembly/readers/decode_limit.h"

// jpeglib.h uses FILE and size_t without declaring them.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace quirefold {

namespace {

// libjpeg's coefficient buffers of a progressive image are bounded by this;
// past it libjpeg stops with an error instead of taking gigabytes.
constexpr long max_memory = 512L << 20;

// All that libjpeg's callbacks reach, in one plain struct: libjpeg leaves
// by longjmp, which must skip no C++ destructor.
struct reader {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  jpeg_source_mgr source;
  std::jmp_buf escape;
  bool data_ended_early;
};

reader* reader_of(j_common_ptr info) { return static_cast<reader*>(info->client_data); }

[[noreturn]] void escape(j_common_ptr info) { std::longjmp(reader_of(info)->escape, 1); }

void note_message(j_common_ptr info, int level) {
  // libjpeg warns so where a scan's data stops before its last block.
  if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER) {
    reader_of(info)->data_ended_early = true;
  }
}

void keep_quiet(j_common_ptr) {}

void start_source(j_decompress_ptr) {}

// Past the end, an end marker, as libjpeg advises: a scan still wanting
// data then warns of it.
boolean end_of_data(j_decompress_ptr info) {
  static const JOCTET end_marker[] = {0xFF, JPEG_EOI};
  info->src->next_input_byte = end_marker;
  info->src->bytes_in_buffer = sizeof end_marker;
  return TRUE;
}

void skip_data(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    end_of_data(info);
  }
  if (count > 0) {
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

void end_source(j_decompress_ptr) {}

// Reads every scan, decoding at an eighth of the size: every bit of data is
// still read, with the least work after it. False when libjpeg stopped
// with an error or the image is too large. Apart from its caller, so that
// no local of the function that calls setjmp changes before a longjmp.
bool read_all(reader* r) {
  if (setjmp(r->escape) != 0) {
    return false;
  }
  jpeg_create_decompress(&r->info);
  r->info.mem->max_memory_to_use = max_memory;
  r->info.src = &r->source;
  jpeg_read_header(&r->info, TRUE);
  if (static_cast<std::uint64_t>(r->info.image_width) * r->info.image_height > max_decoded_pixels) {
    return false;
  }
  r->info.scale_num = 1;
  r->info.scale_denom = 8;
  r->info.dct_method = JDCT_IFAST;
  r->info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&r->info);
  JSAMPARRAY row = (*r->info.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&r->info), JPOOL_IMAGE,
      r->info.output_width * static_cast<JDIMENSION>(r->info.output_components), 1);
  while (r->info.output_scanline < r->info.output_height) {
    jpeg_read_scanlines(&r->info, row, 1);
  }
  return true;
}

}  // namespace

bool jpeg_data_ends_early(std::span<const unsigned char> jpeg) {
  reader r{};
  r.info.err = jpeg_std_error(&r.errors);
  r.info.client_data = &r;  // kept by jpeg_create_decompress
  r.errors.error_exit = escape;
  r.errors.emit_message = note_message;
  r.errors.output_message = keep_quiet;
  r.source.next_input_byte = jpeg.data();
  r.source.bytes_in_buffer = jpeg.size();
  r.source.init_source = start_source;
  r.source.fill_input_buffer = end_of_data;
  r.source.skip_input_data = skip_data;
  r.source.resync_to_restart = jpeg_resync_to_restart;
  r.source.term_source = end_source;
  read_all(&r);
  jpeg_destroy_decompress(&r.info);
  return r.data_ended_early;
}

}  // namespace quirefold
