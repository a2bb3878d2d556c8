#pragma once

// The order a file manager shows names in: numbers in a name compared as
// numbers, letter case ignored.

#include <QString>

#include <compare>
#include <string>
#include <vector>

namespace quirefold {

// One piece of a name: a character, folded to ignore its case, or a whole
// number (a run of decimal digits of any script, or of Chinese numerals).
// A number sorts where the digit zero would, among the characters.
struct name_symbol {
  char32_t character = 0;  // 0 for a number
  std::string digits;      // a number's decimal digits, without leading zeros

  friend bool operator==(const name_symbol&, const name_symbol&) = default;
  friend std::weak_ordering operator<=>(const name_symbol& a, const name_symbol& b);
};

// A text as its pieces, compared piece by piece, a shorter text before the
// longer ones it begins.
std::vector<name_symbol> name_symbols(const QString& text);

// What orders an entry by name: the stem, then the extension (see
// name_stem); a folder's whole name is its stem. Equal keys (names that
// differ only in case or in leading zeros) are left in listing order.
struct name_key {
  std::vector<name_symbol> stem;
  std::vector<name_symbol> extension;

  friend bool operator==(const name_key&, const name_key&) = default;
  friend std::weak_ordering operator<=>(const name_key& a, const name_key& b);
};

// The key of the name `name` (a file name, no path).
name_key entry_name_key(const QString& name, bool folder = false);

// Whether `c` is one of the Chinese numerals name_symbols reads as a
// number (〇 零 一 … 九 两 十 百 千 万 亿).
bool is_chinese_numeral(char32_t c);

// Compares two file names as name keys.
std::weak_ordering compare_names(const QString& a, const QString& b);

}  // namespace quirefold
