#pragma once
// Text fit for an XML 1.0 document. XML allows neither the C0 control characters other than
// tab, line feed and carriage return, nor U+FFFE and U+FFFF, not even as character references:
// a label holding one (an ESC or a BEL from a cell) makes an SVG file that other programs
// refuse to read. Each of them becomes U+FFFD, the replacement character.

#include <string>
#include <string_view>

namespace tesmera {

/// True for a code point XML 1.0 allows in a document.
bool xml_allows(char32_t c);

/// `document` (UTF-8 XML) with every character XML 1.0 does not allow, written as it is or
/// as a character reference (&#27; &#x1B;), replaced by U+FFFD; markup is left as it is.
std::string xml_allowed_text(std::string_view document);

}  // namespace tesmera
