#pragma once

#include "assembly/base/failure.h"

#include <QString>

#include <compare>
#include <string>

namespace quirefold {

// A whole number of any length, as a sign and its decimal digits without
// leading zeros. Ordering needs only sign, length and the digits themselves,
// so no big-number library is pulled in for it.
struct page_key {
  bool negative = false;  // never set for zero
  std::string digits = "0";

  friend bool operator==(const page_key&, const page_key&) = default;
  friend std::strong_ordering operator<=>(const page_key& a, const page_key& b);

  // "-123", "0", "42"
  std::string to_string() const;
};

// A name whose stem is not a whole number.
class not_a_page_number : public failure {
 public:
  using failure::failure;
};

// The name without its last extension: the text before the last dot, unless
// that dot is the first or the last character of the name.
QString name_stem(const QString& name);

// Reads a stem as a whole number: optional Unicode white space, an optional
// sign directly before the digits, Unicode decimal digits of any script with
// single underscores only between two digits, optional white space.
// Throws not_a_page_number, naming the stem, for anything else.
page_key parse_page_number(const QString& stem);

// The key of an entry (a path or a bare name): its name's stem as a number.
page_key stem_key(const QString& entry);

// Whether stem_key takes the entry's name.
bool has_page_number(const QString& entry);

}  // namespace quirefold
