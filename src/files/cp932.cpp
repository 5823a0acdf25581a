#include "files/cp932.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "files/table_text.h"

namespace tesmera {

namespace {

// Owns one iconv descriptor, closed on every path.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// The whole text through one converter; empty when a character cannot be converted.
std::optional<std::string> convert(const char* to, const char* from, std::string_view text) {
  Converter converter(to, from);
  if (!converter.valid()) return std::nullopt;

  std::string out;
  out.reserve(text.size());
  // iconv's interface takes non-const input; it does not write through it.
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::array<char, 4096> chunk{};
  bool flushing = false;  // the last call, with no input, ends any shift state
  for (;;) {
    char* dst = chunk.data();
    std::size_t dst_left = chunk.size();
    std::size_t rc = flushing ? ::iconv(converter.get(), nullptr, nullptr, &dst, &dst_left)
                              : ::iconv(converter.get(), &in, &in_left, &dst, &dst_left);
    out.append(chunk.data(), chunk.size() - dst_left);
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;  // the chunk is full: go on with the next one
      return std::nullopt;           // EILSEQ or EINVAL: a character with no form in `to`
    }
    if (flushing) break;
    flushing = true;
  }
  return out;
}

}  // namespace

std::optional<std::string> utf8_to_cp932(std::string_view text) {
  return convert("CP932", "UTF-8", text);
}

std::optional<std::string> cp932_to_utf8(std::string_view text) {
  return convert("UTF-8", "CP932", text);
}

std::string text_for_display(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  if (std::optional<std::string> decoded = cp932_to_utf8(bytes)) return *decoded;
  // Neither: keep every whole UTF-8 character and show each stray byte as U+FFFD.
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view piece = bytes.substr(i, length);
    if (piece.size() == length && is_valid_utf8(piece)) {
      out += piece;
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace tesmera
