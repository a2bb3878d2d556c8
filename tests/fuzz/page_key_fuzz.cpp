// libFuzzer target for the page-number rules: arbitrary names never crash,
// numbers written in any form read back as themselves, and keys order like
// the numbers they stand for.

#include "assembly/order/page_key.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using quirefold::page_key;

// The zero of decimal-digit runs of several scripts, inside and outside
// the Basic Multilingual Plane.
constexpr char32_t zeros[] = {U'0',          U'\u0660',     U'\u06F0',    U'\u0966',
                              U'\u09E6',     U'\u0E50',     U'\u1040',    U'\uFF10',
                              U'\U0001D7CE', U'\U0001D7EC', U'\U000104A0'};
// The parser has to skip each of these around a number. Adding an entry changes the modulus in
// dress(), and with it what saved inputs stand for.
constexpr char32_t spaces[] = {U' ',      U'\t',     U'\n',     U'\v',     U'\u00A0',
                               U'\u1680', U'\u2003', U'\u2028', U'\u205F', U'\u3000'};

// Takes bytes from the input; zeros once it runs out.
struct input {
  // Borrowed from the fuzzer, not owned. Functions take the struct by reference, so each goes on
  // where the last one stopped.
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t next() {
    if (size == 0) {
      return 0;
    }
    --size;
    return *data++;
  }
};

// libFuzzer treats the abort as a crash and keeps the input that led to it.
[[noreturn]] void violated(const char* property, const std::string& detail) {
  std::fprintf(stderr, "property violated: %s: %s\n", property, detail.c_str());
  std::abort();
}

// Digits beyond the Basic Multilingual Plane become surrogate pairs here, two QChars for one
// digit.
QString from_code_points(const std::u32string& text) {
  return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

// A number's plain decimal digits, written with digits of random scripts,
// random single underscores, a sign and white space around.
QString dress(input& in, const std::string& digits, char sign) {
  std::u32string text;
  for (int i = in.next() % 4; i > 0; --i) {
    text += spaces[in.next() % std::size(spaces)];
  }
  if (sign != 0) {
    text += char32_t(sign);
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Decimal digits of a script follow its zero in order: '7' on U+0660 gives U+0667.
    text += char32_t(zeros[in.next() % std::size(zeros)] + char32_t(digits[i] - '0'));
    // An underscore goes only between two digits, never at an end or doubled. Once the input runs
    // out, next() gives 0 and one follows each remaining digit but the last.
    if (i + 1 < digits.size() && in.next() % 5 == 0) {
      text += U'_';
    }
  }
  for (int i = in.next() % 4; i > 0; --i) {
    text += spaces[in.next() % std::size(spaces)];
  }
  return from_code_points(text);
}

void no_crash(const std::uint8_t* data, std::size_t size) {
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  // Must hold for any name, page number or not, so it stands outside the try.
  if (!name.startsWith(quirefold::name_stem(name))) {
    violated("the stem begins the name", name.toStdString());
  }
  try {
    const page_key key = quirefold::stem_key(name);
    // Normal form means at least one digit, no leading zeros and no negative zero. A refusal is a
    // fine answer here; any other exception escapes and ends the run.
    if (key.digits.empty() || (key.digits.size() > 1 && key.digits[0] == '0') ||
        (key.negative && key.digits == "0")) {
      violated("keys are in normal form", key.to_string());
    }
  } catch (const quirefold::not_a_page_number&) {
  }
}

void round_trip(input& in) {
  std::string digits;
  // Up to 45 digits, more than a 128-bit integer holds.
  for (int count = 1 + in.next() % 45; count > 0; --count) {
    digits += char('0' + in.next() % 10);
  }
  // Index 0 picks the NUL, which dress() takes as no sign.
  const char sign = "\0+-"[in.next() % 3];
  const QString stem = dress(in, digits, sign);
  // "007" is expected as "7"; "000" has no other digit and becomes "0", without a minus even after
  // '-'.
  const std::size_t first = digits.find_first_not_of('0');
  const std::string magnitude = first == std::string::npos ? "0" : digits.substr(first);
  const std::string expected = (sign == '-' && magnitude != "0" ? "-" : "") + magnitude;
  try {
    const std::string got = quirefold::parse_page_number(stem).to_string();
    const std::string with_extension =
        quirefold::stem_key(stem + QStringLiteral(".jpg")).to_string();
    if (got != expected || with_extension != expected) {
      violated("a dressed number reads back as itself", expected + " read as " + got);
    }
  } catch (const quirefold::not_a_page_number& failure) {
    // Unlike in no_crash(), a refusal is a failure, since the text is a number by construction.
    violated("a dressed number is accepted", failure.what());
  }
}

__int128 random_number(input& in, std::string& text) {
  __int128 value = 0;
  text.clear();
  // At most 36 digits, so the value stays below 10^36 and cannot overflow __int128, which reaches
  // about 1.7 x 10^38.
  for (int count = 1 + in.next() % 36; count > 0; --count) {
    const int digit = in.next() % 10;
    text += char('0' + digit);
    value = value * 10 + digit;
  }
  if (in.next() % 2 == 1) {
    // The text may become "-0" or keep leading zeros while the value is plain, so order() also
    // checks that such spellings compare equal.
    text.insert(text.begin(), '-');
    value = -value;
  }
  return value;
}

void order(input& in) {
  std::string a_text;
  std::string b_text;
  const __int128 a = random_number(in, a_text);
  const __int128 b = random_number(in, b_text);
  const page_key a_key = quirefold::parse_page_number(QString::fromStdString(a_text));
  const page_key b_key = quirefold::parse_page_number(QString::fromStdString(b_text));
  // Both operators are compared with the integers, so a key order that disagrees with key equality
  // is caught too.
  if ((a < b) != (a_key < b_key) || (a == b) != (a_key == b_key)) {
    violated("keys order like their numbers", a_text + " vs " + b_text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  no_crash(data, size);
  // Starts again at the first byte, which no_crash() has also read; order() then gets what
  // round_trip() leaves.
  input in{data, size};
  round_trip(in);
  order(in);
  return 0;
}
