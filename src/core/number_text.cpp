#include "core/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tesmera {

std::string integer_to_text(long long value) {
  std::array<char, 24> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return std::string(buf.data(), end);
}

std::string prefixed_number(std::string_view prefix, long long value) {
  std::string text(prefix);
  text += integer_to_text(value);
  return text;
}

std::string real_to_text(double value) {
  std::array<char, 40> buf{};
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, 15);
  std::string text(buf.data(), end);
  // Near the largest double, rounding to 15 digits steps past it: that text would overflow when
  // read back (a saved file would not load, a prompt would refuse its own default). Take the
  // 15-digit value just below instead.
  if (text == "1.79769313486232e+308") return "1.79769313486231e+308";
  if (text == "-1.79769313486232e+308") return "-1.79769313486231e+308";
  return text;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

// Length of the longest prefix of `s` that forms a number in the accepted grammar
// (sign, digits with one optional point, optional exponent); 0 when none does.
std::size_t number_prefix_length(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) { ++i; ++digits; }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) { ++i; ++digits; }
  }
  if (digits == 0) return 0;
  std::size_t mantissa_end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < s.size() && is_digit(s[j])) { ++j; ++exp_digits; }
    if (exp_digits > 0) return j;
  }
  return mantissa_end;
}

// Decimal exponent of the first significant digit of a number text in the grammar: positive
// when its magnitude is at least 1. Decides overflow from underflow when from_chars reports a
// range error (it leaves the value unchanged then).
long long leading_decimal_exponent(std::string_view s) {
  long long exponent = 0;
  std::size_t e = s.find_first_of("eE");
  if (e != std::string_view::npos) {
    long long exp_value = 0;
    std::string_view digits = s.substr(e + 1);
    bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    for (char c : digits) {
      exp_value = exp_value * 10 + (c - '0');
      if (exp_value > 1000000000LL) break;  // far beyond any double's range either way
    }
    exponent = negative ? -exp_value : exp_value;
    s = s.substr(0, e);
  }
  long long position = 0;  // digits before the point, counted from the first nonzero digit
  bool seen_point = false, seen_nonzero = false;
  for (char c : s) {
    if (c == '.') { seen_point = true; continue; }
    if (!is_digit(c)) continue;
    if (c != '0') seen_nonzero = true;
    if (!seen_point && seen_nonzero) ++position;
    if (seen_point && !seen_nonzero) --position;
    if (seen_point && seen_nonzero) break;
  }
  return position + exponent;
}

// Parses exactly `s` (already known to be in the grammar); empty when it overflows a double.
std::optional<double> parse_exact(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    if (leading_decimal_exponent(s) > 0) return std::nullopt;
    return (s.front() == '-') ? -0.0 : 0.0;  // underflow: a finite value, zero
  }
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool is_numeric_text(std::string_view text) {
  std::string_view s = trim_spaces(text);
  if (s.empty()) return false;
  if (number_prefix_length(s) != s.size()) return false;
  return parse_exact(s).has_value();
}

double parse_leading_number(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  std::size_t len = number_prefix_length(text);
  if (len == 0) return 0.0;
  return parse_exact(text.substr(0, len)).value_or(0.0);
}

std::optional<int16_t> real_to_int16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double rounded = std::nearbyint(value);  // default rounding mode: ties to even
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

}  // namespace tesmera
