#include "assembly/order/name_order.h"

#include "assembly/order/page_key.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quirefold {

namespace {

// Past this, a Chinese numeral's value is held here: names do not count so
// high, and the sum must not overflow.
constexpr std::uint64_t numeral_limit = 1'000'000'000'000'000'000;

std::uint64_t capped(std::uint64_t value) { return std::min(value, numeral_limit); }

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > numeral_limit / a ? numeral_limit : capped(a * b);
}

// The digit a Chinese numeral character writes (〇 零 一 … 九, 两).
std::optional<unsigned> chinese_digit(char32_t c) {
  switch (c) {
    case U'〇':
    case U'零':
      return 0;
    case U'一':
      return 1;
    case U'二':
    case U'两':
      return 2;
    case U'三':
      return 3;
    case U'四':
      return 4;
    case U'五':
      return 5;
    case U'六':
      return 6;
    case U'七':
      return 7;
    case U'八':
      return 8;
    case U'九':
      return 9;
    default:
      return std::nullopt;
  }
}

// The power of ten a Chinese numeral unit stands for (十 百 千 万 亿).
std::uint64_t chinese_unit(char32_t c) {
  switch (c) {
    case U'十':
      return 10;
    case U'百':
      return 100;
    case U'千':
      return 1000;
    case U'万':
      return 10'000;
    case U'亿':
      return 100'000'000;
    default:
      return 0;
  }
}

std::string without_leading_zeros(std::string digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// The value of a run of Chinese numerals: digits alone are read place by
// place (二〇二四 = 2024), with units as spoken (一百零五 = 105, 十一 = 11,
// 两千 = 2000).
std::string chinese_number(const std::vector<char32_t>& run) {
  if (std::none_of(run.begin(), run.end(), [](char32_t c) { return chinese_unit(c) != 0; })) {
    std::string digits;
    for (const char32_t c : run) {
      digits.push_back(static_cast<char>('0' + *chinese_digit(c)));
    }
    return without_leading_zeros(std::move(digits));
  }
  std::uint64_t total = 0;    // of what lies above 亿
  std::uint64_t myriads = 0;  // of what lies between 万 and 亿
  std::uint64_t section = 0;  // below 万
  // The digit written since the last unit; a unit without one counts it
  // once (十一 is 11).
  bool pending = false;
  std::uint64_t digit = 0;
  for (const char32_t c : run) {
    if (const std::optional<unsigned> d = chinese_digit(c)) {
      pending = true;
      digit = *d;
      continue;
    }
    const std::uint64_t unit = chinese_unit(c);
    if (unit < 10'000) {
      section = capped(section + (pending ? digit : 1) * unit);
    } else {
      std::uint64_t below = capped(section + (pending ? digit : 0));
      if (unit == 10'000) {
        myriads = capped(myriads + times(below == 0 ? 1 : below, unit));
      } else {
        below = capped(below + myriads);
        total = capped(total + times(below == 0 ? 1 : below, unit));
        myriads = 0;
      }
      section = 0;
    }
    pending = false;
    digit = 0;
  }
  return std::to_string(capped(total + myriads + section + digit));
}

}  // namespace

bool is_chinese_numeral(char32_t c) { return chinese_digit(c) || chinese_unit(c) != 0; }

std::weak_ordering operator<=>(const name_symbol& a, const name_symbol& b) {
  const bool a_number = a.character == 0;
  const bool b_number = b.character == 0;
  if (a_number && b_number) {
    // Without leading zeros, a longer number is the larger one.
    if (const auto length = a.digits.size() <=> b.digits.size(); length != 0) {
      return length;
    }
    return a.digits.compare(b.digits) <=> 0;
  }
  const char32_t left = a_number ? U'0' : a.character;
  const char32_t right = b_number ? U'0' : b.character;
  if (left != right) {
    return left <=> right;
  }
  // A number and the character 0 cannot both be there (0 is a digit); only
  // for safety a number goes first.
  return b_number <=> a_number;
}

std::weak_ordering operator<=>(const name_key& a, const name_key& b) {
  if (const auto stem = std::lexicographical_compare_three_way(a.stem.begin(), a.stem.end(),
                                                               b.stem.begin(), b.stem.end());
      stem != 0) {
    return stem;
  }
  return std::lexicographical_compare_three_way(a.extension.begin(), a.extension.end(),
                                                b.extension.begin(), b.extension.end());
}

std::vector<name_symbol> name_symbols(const QString& text) {
  // Whole code points, so that digits outside the Basic Multilingual Plane
  // count like any other.
  const QList<uint> points = text.toUcs4();
  std::vector<name_symbol> symbols;
  qsizetype at = 0;
  while (at < points.size()) {
    const char32_t c = points[at];
    if (QChar::category(c) == QChar::Number_DecimalDigit) {
      std::string digits;
      for (; at < points.size() && QChar::category(points[at]) == QChar::Number_DecimalDigit;
           ++at) {
        digits.push_back(static_cast<char>('0' + QChar::digitValue(points[at])));
      }
      symbols.push_back({0, without_leading_zeros(std::move(digits))});
    } else if (is_chinese_numeral(c)) {
      std::vector<char32_t> run;
      for (; at < points.size() && is_chinese_numeral(points[at]); ++at) {
        run.push_back(points[at]);
      }
      symbols.push_back({0, chinese_number(run)});
    } else {
      symbols.push_back({QChar::toCaseFolded(c), {}});
      ++at;
    }
  }
  return symbols;
}

name_key entry_name_key(const QString& name, bool folder) {
  if (folder) {
    return {name_symbols(name), {}};
  }
  const QString stem = name_stem(name);
  return {name_symbols(stem), name_symbols(name.mid(stem.size()))};
}

std::weak_ordering compare_names(const QString& a, const QString& b) {
  return entry_name_key(a) <=> entry_name_key(b);
}

}  // namespace quirefold
