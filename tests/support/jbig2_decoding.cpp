/*
 * Decodes a JBIG2 stream with jbig2dec and returns its page as tightly packed rows. decode_jbig2
 * feeds in the whole stream at once, while complain gathers warnings and fatal errors in the same
 * result. packed_rows then copies the pixels out of the library's image.
 */
#include "jbig2_decoding.h"

#include <jbig2.h>

#include <cstdint>
#include <cstring>

namespace quirefold::testing {

namespace {

void complain(void* data, const char* message, Jbig2Severity severity, uint32_t) {
  if (severity == JBIG2_SEVERITY_WARNING || severity == JBIG2_SEVERITY_FATAL) {
    auto* complaints = static_cast<std::string*>(data);
    *complaints += message;
    *complaints += '\n';
  }
}

}  // namespace

std::vector<unsigned char> packed_rows(std::span<const unsigned char> rows, int width, int height,
                                       std::size_t stride) {
  const std::size_t bytes = (std::size_t(width) + 7) / 8;
  std::vector<unsigned char> packed(bytes * std::size_t(height));
  for (std::size_t y = 0; y < std::size_t(height); ++y) {
    std::memcpy(packed.data() + y * bytes, rows.data() + y * stride, bytes);
    // A width of 10 takes 2 bytes, and 0xFF << 6, cut to 0xC0, keeps the 2 used bits of the last.
    // At a multiple of 8 the shift would clear a byte that is all pixels.
    if (width % 8 != 0) {
      packed[y * bytes + bytes - 1] &= std::uint8_t(0xFF << (8 - width % 8));
    }
  }
  return packed;
}

jbig2_page decode_jbig2(std::span<const unsigned char> stream) {
  jbig2_page page;
  Jbig2Ctx* ctx =
      jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, complain, &page.complaints);
  if (ctx == nullptr) {
    page.complaints += "no jbig2dec context\n";
    return page;
  }
  if (jbig2_data_in(ctx, stream.data(), stream.size()) == 0) {
    // Embedded streams may lack an end-of-page segment; without this, jbig2_page_out could have no
    // finished page to give.
    jbig2_complete_page(ctx);
    if (Jbig2Image* image = jbig2_page_out(ctx)) {
      page.width = int(image->width);
      page.height = int(image->height);
      // Copied now, because the image goes back to the context below.
      page.rows = packed_rows(std::span(image->data, std::size_t(image->stride) * image->height),
                              page.width, page.height, image->stride);
      jbig2_release_page(ctx, image);
    }
  }
  jbig2_ctx_free(ctx);
  return page;
}

}  // namespace quirefold::testing
