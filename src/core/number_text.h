#pragma once
// How numbers become text and text becomes numbers, in prompts, listings and files alike.
// Locale-independent: "." is the decimal point whatever the user's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmera {

/// Plain decimal digits, a minus sign before a negative value, no spaces.
std::string integer_to_text(long long value);

/// `prefix` followed by integer_to_text(value): "x3", "主成分2". One place for the form, as
/// GCC 12 misreads a literal + a returned string as an overlapping copy (-Wrestrict).
std::string prefixed_number(std::string_view prefix, long long value);

/// General form with up to 15 significant digits: no trailing zeros, exponent form
/// ("1e+20", "1.5e-07") for very large and very small magnitudes.
std::string real_to_text(double value);

/// True when the whole text, spaces around allowed, is a finite number: optional sign, digits
/// with at most one decimal point (at least one digit), optional exponent (e or E, optional
/// sign, digits). False for "", "x", "inf", "nan", hexadecimal forms and "1e400".
bool is_numeric_text(std::string_view text);

/// The longest leading part that forms a number, after leading spaces; 0 when there is none.
/// A leading part whose value overflows a double gives 0 as well.
double parse_leading_number(std::string_view text);

/// Rounds to the nearest integer, an exact half to the even neighbour; empty when the rounded
/// value lies outside -32768..32767 (or the value is not finite).
std::optional<int16_t> real_to_int16(double value);

}  // namespace tesmera
