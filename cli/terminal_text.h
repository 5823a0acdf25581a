#pragma once
// The one edge where tesmera-cli's messages meet the terminal. A message may quote a cell of
// the user's file (a label, a column name, a cell that is no number): an escape sequence in it
// would clear the screen or retitle the window, a bell ring, a NUL vanish. Every control
// character is shown as its escape (\x1b), and the text is written in the encoding of the
// locale's character set: under ja_JP.eucJP in EUC-JP, under ja_JP.SJIS in code page 932 (the
// Shift-JIS that also has ～ and ①), otherwise UTF-8 as the program makes it.

#include <string>
#include <string_view>

namespace tesmera::cli {

enum class MessageEncoding { utf8, euc_jp, cp932 };

/// The encoding for the locale settings of the character type (null or "" for one not set),
/// in the order POSIX gives them force: LC_ALL, then LC_CTYPE, then LANG. Decided by the
/// codeset part of the name ("ja_JP.eucJP", "ja_JP.SJIS"), so that it holds whether or not the
/// locale is installed on the machine.
MessageEncoding message_encoding_for_locale(const char* lc_all, const char* lc_ctype,
                                            const char* lang);

/// escaped_controls(text) in `encoding`; a character the encoding lacks becomes "?".
std::string terminal_text(std::string_view text, MessageEncoding encoding);

}  // namespace tesmera::cli
