#pragma once
// Text in code page 932, the code page of the files the program writes. Converted by the C
// library's iconv ("CP932", which also maps the characters that plain Shift-JIS lacks).

#include <optional>
#include <string>
#include <string_view>

namespace tesmera {

/// The UTF-8 text in code page 932; empty when a character has no CP932 form or the converter
/// is not available.
std::optional<std::string> utf8_to_cp932(std::string_view text);

/// The CP932 text in UTF-8; empty when the bytes are not valid CP932 or the converter is not
/// available.
std::optional<std::string> cp932_to_utf8(std::string_view text);

/// Bytes of unknown encoding (a field of a file, a file name) as UTF-8 text to show: UTF-8 as
/// it is, else code page 932 when the bytes are that, else each byte that is not part of a
/// UTF-8 character as U+FFFD. For display only: the bytes stay what names the file.
std::string text_for_display(std::string_view bytes);

}  // namespace tesmera
