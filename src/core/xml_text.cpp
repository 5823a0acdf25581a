/*
 * Scans an XML document byte by byte and replaces characters the standard forbids, whether they
 * stand as raw bytes or as numeric references. Raw ones become the UTF-8 bytes of U+FFFD,
 * references become a reference to it, and the rest is copied unchanged.
 */
#include "core/xml_text.h"

#include <charconv>
#include <cstdint>

namespace tesmera {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of a character reference at `at` ("&#27;", "&#x1B;") and its code point; 0 when
// none stands there.
std::size_t character_reference(std::string_view text, std::size_t at, char32_t& code) {
  if (text.compare(at, 2, "&#") != 0) return 0;
  std::size_t begin = at + 2;
  int base = 10;
  if (begin < text.size() && (text[begin] == 'x' || text[begin] == 'X')) {
    base = 16;
    ++begin;
  }
  const std::size_t end = text.find(';', begin);
  if (end == std::string_view::npos || end == begin) return 0;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value, base);
  // Parsing must reach the semicolon: "&#12a;" stops at the a and counts as no reference.
  if (ec != std::errc{} || ptr != text.data() + end) return 0;
  // Values past the last code point are mapped to U+FFFF, which xml_allows rejects, so
  // "&#x110000;" is replaced too.
  code = value > 0x10FFFF ? char32_t{0xFFFF} : static_cast<char32_t>(value);
  // The length covers the semicolon: "&#x1B;" at 0 has it at 5 and gives 6.
  return end + 1 - at;
}

}  // namespace

bool xml_allows(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

std::string xml_allowed_text(std::string_view document) {
  std::string out;
  out.reserve(document.size());
  for (std::size_t i = 0; i < document.size();) {
    const auto byte = static_cast<unsigned char>(document[i]);
    if (byte < 0x20 && !xml_allows(byte)) {
      out += kReplacement;
      ++i;
      continue;
    }
    // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
    if (byte == 0xEF && document.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < document.size() &&
        (document[i + 2] == '\xBE' || document[i + 2] == '\xBF')) {
      out += kReplacement;
      i += 3;
      continue;
    }
    char32_t code = 0;
    if (byte == '&') {
      if (const std::size_t length = character_reference(document, i, code);
          length > 0 && !xml_allows(code)) {
        out += "&#xFFFD;";
        i += length;
        continue;
      }
    }
    out += document[i];
    ++i;
  }
  return out;
}

}  // namespace tesmera
