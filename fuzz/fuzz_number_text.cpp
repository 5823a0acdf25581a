// Fuzz target: the numeric test, the leading-number parse and the 16-bit rounding on any text.
// Beside "no crash" it holds each answer against an independent oracle: the grammar as a POSIX
// regular expression (leftmost-longest) and strtod in the C locale for the value.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>

#include "core/number_text.h"
#include "fuzz_support.h"

using tesmera::fuzz::check;

namespace {

// Sign, digits with at most one decimal point and at least one digit, optional exponent.
const std::regex& number_grammar() {
  static const std::regex re("[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?",
                             std::regex::extended);
  return re;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// strtod of exactly `text` (a number of the grammar); empty when it is not finite.
bool strtod_value(std::string_view text, double& value) {
  std::string copy(text);
  errno = 0;
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  check(end == copy.c_str() + copy.size(), "strtod stopped inside a number of the grammar");
  return std::isfinite(value);
}

void check_text(std::string_view text) {
  const bool numeric = tesmera::is_numeric_text(text);
  const double parsed = tesmera::parse_leading_number(text);
  check(std::isfinite(parsed), "parse_leading_number gave a value that is not finite");

  // The regex oracle is recursive in libstdc++: keep it to texts of prompt-box size.
  if (text.size() <= 512) {
    std::string_view trimmed = trim(text);
    std::string whole(trimmed);
    double oracle = 0.0;
    bool grammar = std::regex_match(whole, number_grammar());
    bool expected = grammar && strtod_value(trimmed, oracle);
    check(numeric == expected, "is_numeric_text disagrees with the grammar and strtod");
    if (numeric) check(same_bits(parsed, oracle), "the parse of a numeric text differs from strtod");

    std::string_view rest = text;
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    std::string tail(rest);
    std::smatch prefix;
    double leading = 0.0;
    if (std::regex_search(tail, prefix, number_grammar(), std::regex_constants::match_continuous)) {
      if (!strtod_value(std::string_view(tail).substr(0, static_cast<std::size_t>(prefix.length(0))),
                        leading))
        leading = 0.0;
    }
    check(same_bits(parsed, leading), "parse_leading_number is not the longest leading number");
  }

  if (numeric) {
    // Spaces around do not change the answer; a comma and more after it do not extend the number.
    std::string padded = " \t" + std::string(text) + "  ";
    check(tesmera::is_numeric_text(padded), "a numeric text with spaces around is refused");
    check(same_bits(tesmera::parse_leading_number(padded), parsed), "spaces change the value");
    std::string followed = std::string(text) + ",5";
    check(same_bits(tesmera::parse_leading_number(followed), parsed), "a comma extends the number");
  }
}

void check_int16(double value) {
  std::optional<int16_t> r = tesmera::real_to_int16(value);
  bool in_range = std::isfinite(value) && value >= -32768.5 && value < 32767.5;
  check(r.has_value() == in_range, "real_to_int16 converts exactly the values that round into 16 bits");
  if (!r) return;
  double diff = static_cast<double>(*r) - value;
  check(std::fabs(diff) <= 0.5, "real_to_int16 is not the nearest integer");
  if (std::fabs(diff) == 0.5) check(*r % 2 == 0, "real_to_int16 breaks a tie away from even");
}

void check_real_text(double value) {
  if (!std::isfinite(value)) return;
  std::string text = tesmera::real_to_text(value);
  check(!text.empty() && text.size() <= 24, "real_to_text length");
  check(text.find(' ') == std::string::npos, "real_to_text has a space");
  check(tesmera::is_numeric_text(text), "real_to_text gives a text the numeric test refuses");
  double back = tesmera::parse_leading_number(text);
  check(tesmera::real_to_text(back) == text, "real_to_text does not read back to itself");
  if (value != 0.0 && std::fabs(value) >= 1e-300)
    check(std::fabs(back - value) <= 6e-15 * std::fabs(value), "real_to_text loses more than 15 digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_text(text);
  check_int16(tesmera::parse_leading_number(text));
  if (size >= sizeof(double)) {
    double raw = 0.0;
    std::memcpy(&raw, data, sizeof raw);
    check_int16(raw);
    check_real_text(raw);
  }
  return 0;
}
