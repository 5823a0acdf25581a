#pragma once
// Control characters made visible: a text quoted from a user's file (a cell, a label) may hold
// a NUL that would vanish, or an escape sequence that would clear a terminal or retitle its
// window. Each is written as its escape instead.

#include <string>
#include <string_view>

namespace tesmera {

/// `text` (UTF-8) with each C0 control character and DEL written as \xNN and each C1 control
/// character as \u00NN; the line feed and the tab stay as they are when `keep_line_ends`.
/// Nothing else changes.
std::string escaped_controls(std::string_view text, bool keep_line_ends = true);

}  // namespace tesmera
