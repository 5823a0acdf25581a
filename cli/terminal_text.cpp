/*
 * Turns a message into bytes for the terminal in two independent steps that share no state. The
 * first reduces the locale setting in force to a folded codeset name and matches it against known
 * spellings, falling back to UTF-8. The second escapes control characters and, for the two
 * Japanese encodings, passes the result through iconv.
 */
#include "cli/terminal_text.h"

#include "core/control_text.h"

#include <iconv.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace tesmera::cli {

namespace {

// Case, hyphens, underscores and an @ modifier are dropped: "ja_JP.Shift_JIS@x" gives "shiftjis".
// A name without a dot, such as "C", gives "".
std::string codeset_of(const char* locale) {
  std::string_view name(locale);
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string folded;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

// UTF-8 into `to` by iconv, one character at a time where it has no form there.
std::string converted(std::string_view text, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  // With no converter for this encoding, the text goes out unchanged in UTF-8.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  std::array<char, 256> buf{};
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char* dst = buf.data();
    std::size_t dst_left = buf.size();
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buf.data(), buf.size() - dst_left);
    // E2BIG only means buf is full; iconv has already advanced in and in_left, so the next turn
    // resumes there.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // No form in the encoding (or not UTF-8): one character skipped, shown as "?".
      out += '?';
      // Starting at 1 guarantees progress even on a stray byte. An unconvertible é (C3 A9) gives
      // 2, hence one "?", not two.
      std::size_t skip = 1;
      while (skip < in_left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
      in += skip;
      in_left -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

MessageEncoding message_encoding_for_locale(const char* lc_all, const char* lc_ctype,
                                            const char* lang) {
  const char* locale = nullptr;
  for (const char* candidate : {lc_all, lc_ctype, lang}) {
    if (candidate != nullptr && *candidate != '\0') {
      locale = candidate;
      break;
    }
  }
  if (locale == nullptr) return MessageEncoding::utf8;
  const std::string codeset = codeset_of(locale);
  if (codeset == "eucjp" || codeset == "ujis") return MessageEncoding::euc_jp;
  if (codeset == "sjis" || codeset == "shiftjis" || codeset == "cp932" ||
      codeset == "windows31j" || codeset == "pck") {
    return MessageEncoding::cp932;
  }
  return MessageEncoding::utf8;
}

std::string terminal_text(std::string_view text, MessageEncoding encoding) {
  const std::string escaped = escaped_controls(text);
  switch (encoding) {
    case MessageEncoding::euc_jp: return converted(escaped, "EUC-JP");
    case MessageEncoding::cp932: return converted(escaped, "CP932");
    case MessageEncoding::utf8: break;
  }
  return escaped;
}

}  // namespace tesmera::cli
