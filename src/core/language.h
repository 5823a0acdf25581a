#pragma once
// The language the program speaks to its user. Japanese is the program's own language and the
// source of every text; English is the one translation. Chosen once by each program's main from
// the locale and handed down as a value.

#include <string_view>

namespace tesmera {

enum class Language { japanese, english };

/// The language for the locale settings as the environment gives them (null or "" for one not
/// set), looked at in the order POSIX gives them force: LC_ALL, then LC_MESSAGES, then LANG.
/// Japanese for a Japanese locale ("ja", "ja_JP.UTF-8", ...), for C and POSIX (C.UTF-8 too) and
/// when none is set, so servers and scripts see the Japanese interface unchanged; English for
/// a locale of any other language.
Language language_for_locale(const char* lc_all, const char* lc_messages, const char* lang);

/// language_for_locale of this process's environment.
Language language_from_environment();

/// The file name of the help text in `language`: kanvo.txt, kanvo_en.txt.
std::string_view help_file_name(Language language);

}  // namespace tesmera
