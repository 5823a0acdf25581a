#include "large/large_table.h"

#include <array>
#include <charconv>
#include <cmath>

#include <fast_float/fast_float.h>

#include "files/table_text.h"
#include "large/large_blocks.h"

namespace tesmera::large {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The whole text is sign, digits with at most one point (one digit at least), and an optional
// exponent: the program's number form (core/number_text.h), for text already in ASCII.
bool plain_number_form(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && is_digit(s[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common cell: sign, at most 15 significant digits, a point (or the decimal comma) and a
// small exponent. Its digits are an integer below 2^53 and its scale an exact power of ten, so
// one multiplication or division gives the correctly rounded value, the bits from_chars gives.
// False for everything else, which the slower ways read.
bool read_simple_number(std::string_view cell, char point, double& value) {
  const char* p = cell.data();
  const char* const end = p + cell.size();
  if (p == end) return false;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t digits = 0;
  int significant = 0;
  int fraction = 0;
  bool any = false;
  for (; p != end && is_digit(*p); ++p) {
    any = true;
    if (digits != 0 || *p != '0') ++significant;
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    if (significant > 15) return false;
  }
  if (p != end && *p == point) {
    ++p;
    for (; p != end && is_digit(*p); ++p) {
      any = true;
      if (digits != 0 || *p != '0') ++significant;
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      ++fraction;
      if (significant > 15) return false;
    }
  }
  if (!any) return false;
  int exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool minus = false;
    if (p != end && (*p == '+' || *p == '-')) {
      minus = *p == '-';
      ++p;
    }
    if (p == end) return false;
    for (; p != end && is_digit(*p); ++p) {
      exponent = exponent * 10 + (*p - '0');
      if (exponent > 1000) return false;
    }
    if (minus) exponent = -exponent;
  }
  if (p != end) return false;
  const int scale = exponent - fraction;
  if (scale < -22 || scale > 22) return false;
  double x = static_cast<double>(digits);
  x = scale < 0 ? x / kPowersOfTen[static_cast<std::size_t>(-scale)]
                : x * kPowersOfTen[static_cast<std::size_t>(scale)];
  value = negative ? -x : x;
  return true;
}

}  // namespace

// The common cell through fast_float, which rounds correctly as from_chars does (the same
// bits): sign, digits, the point (or the decimal comma) and an exponent, nothing else. Only a
// normal number is taken here; zero, the subnormals and what leaves the range of a double are
// left to the reader's own rules below.
bool read_fast_number(std::string_view cell, char point, double& value) {
  const char* first = cell.data();
  const char* const last = first + cell.size();
  if (first != last && *first == '+') {
    ++first;  // fast_float takes no plus sign
    if (first != last && *first == '-') return false;
  }
  if (first == last) return false;
  const char lead = *first == '-' && first + 1 != last ? first[1] : *first;
  // Not "inf", "nan" nor "infinity", which fast_float would read.
  if (!is_digit(lead) && lead != point) return false;
  double x = 0.0;
  const auto [ptr, ec] = fast_float::from_chars_advanced(
      first, last, x, fast_float::parse_options{fast_float::chars_format::general, point});
  if (ec != std::errc() || ptr != last || !std::isnormal(x)) return false;
  value = x;
  return true;
}

bool read_number(std::string_view cell, DecimalMark mark, double& value) {
  const char point = mark == DecimalMark::comma ? ',' : '.';
  if (read_fast_number(cell, point, value)) return true;
  if (read_simple_number(cell, point, value)) return true;
  char swapped[64];
  if (cell.size() < sizeof swapped) {
    bool plain = true;
    for (char c : cell) {
      if (!is_digit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E' &&
          !(c == ',' && mark == DecimalMark::comma)) {
        plain = false;
        break;
      }
    }
    if (plain) {
      std::string_view s = cell;
      if (mark == DecimalMark::comma) {
        // As the reader: the comma is the point there, and a point no number's.
        for (std::size_t i = 0; i < cell.size(); ++i) {
          swapped[i] = cell[i] == ',' ? '.' : cell[i] == '.' ? ',' : cell[i];
        }
        s = std::string_view(swapped, cell.size());
      }
      if (!plain_number_form(s)) return false;
      if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no plus sign
      double x = 0.0;
      const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
      if (ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(x)) {
        value = x;
        return true;
      }
      // Out of range: the reader's own rule tells overflow (no number) from underflow (zero).
    }
  }
  const std::optional<double> number = cell_number(cell, mark);
  if (!number) return false;
  value = *number;
  return true;
}

namespace detail {

// Reads the chosen cells of one record into `x`; false with the fault when a cell is no
// number; `missing` tells a row to leave out.
bool read_row(const LargeTable& table, const std::vector<std::string_view>& fields, double* x,
              bool& missing, RowFault& fault) {
  missing = false;
  bool ok = true;
  for (std::size_t v = 0; v < table.variables.size(); ++v) {
    const std::size_t c = table.variables[v];
    const std::string_view cell = trim(fields[c]);
    if (is_missing_cell(cell)) {
      missing = true;
      continue;
    }
    if (!read_number(cell, table.format.decimal_mark, x[v])) {
      if (ok) {
        fault.column = c;
        fault.text = std::string(cell);
      }
      ok = false;
    }
  }
  return ok;
}

}  // namespace detail

}  // namespace tesmera::large
