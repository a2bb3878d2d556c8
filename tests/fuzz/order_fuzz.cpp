// libFuzzer target for what the orders beside the page numbers read: the
// time a file records (capture_time) and what its first bytes show it is
// (junk_content) never crash on any bytes, and names from the input order
// as a strict weak order.

#include "assembly/order/entry_junk.h"
#include "assembly/order/name_order.h"
#include "assembly/readers/capture_time.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

[[noreturn]] void violated(const char* property, const std::string& detail) {
  std::fprintf(stderr, "property violated: %s: %s\n", property, detail.c_str());
  std::abort();
}

// Three names from the input, split at its first two NUL bytes.
void names_order(const std::uint8_t* data, std::size_t size) {
  QString names[3];
  std::size_t start = 0;
  int filled = 0;
  for (std::size_t at = 0; at <= size && filled < 3; ++at) {
    if (at == size || (data[at] == 0 && filled < 2)) {
      names[filled++] = QString::fromUtf8(reinterpret_cast<const char*>(data + start),
                                          static_cast<qsizetype>(at - start));
      start = at + 1;
    }
  }
  const quirefold::name_key a = quirefold::entry_name_key(names[0]);
  const quirefold::name_key b = quirefold::entry_name_key(names[1]);
  const quirefold::name_key c = quirefold::entry_name_key(names[2]);
  if (a < a || (a < b && b < a)) {
    violated("the order is irreflexive and asymmetric", names[0].toStdString());
  }
  if (a < b && b < c && !(a < c)) {
    violated("the order is transitive", names[0].toStdString());
  }
  const bool a_is_b = !(a < b) && !(b < a);
  const bool b_is_c = !(b < c) && !(c < b);
  if (a_is_b && b_is_c && (a < c || c < a)) {
    violated("equivalence is transitive", names[0].toStdString());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  static_cast<void>(quirefold::capture_time(bytes));
  static_cast<void>(quirefold::exif_capture_time(bytes));
  static_cast<void>(quirefold::junk_content(bytes));
  names_order(data, size);
  return 0;
}
