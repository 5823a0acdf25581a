/*
 * Copies the text one byte at a time and swaps control characters for hexadecimal escapes of fixed
 * width, so ordinary UTF-8 sequences pass through untouched.
 */
#include "core/control_text.h"

namespace tesmera {

namespace {

void append_hex(std::string& out, const char* prefix, unsigned value, int digits) {
  constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string escaped_controls(std::string_view text, bool keep_line_ends) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool kept = keep_line_ends && (c == '\n' || c == '\t');
    if ((c < 0x20 && !kept) || c == 0x7F) {
      append_hex(out, "\\x", c, 2);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_hex(out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace tesmera
