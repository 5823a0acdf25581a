/*
 * Reduces the locale settings to one language code, which decides the interface language.
 */
#include "core/language.h"

#include <cstdlib>

namespace tesmera {

Language language_for_locale(const char* lc_all, const char* lc_messages, const char* lang) {
  std::string_view name;
  for (const char* setting : {lc_all, lc_messages, lang}) {
    // An empty setting counts as unset; the first non-empty one decides alone, even if a later one
    // differs.
    if (setting != nullptr && *setting != '\0') {
      name = setting;
      break;
    }
  }
  // language[_territory][.codeset][@modifier]
  const std::string_view language = name.substr(0, name.find_first_of("_.@"));
  // "ja_JP.UTF-8" arrives here as "ja" and "C.UTF-8" as "C"; case matters, so "JA" gives English.
  if (language.empty() || language == "C" || language == "POSIX" || language == "ja" ||
      language == "japanese") {
    return Language::japanese;
  }
  return Language::english;
}

Language language_from_environment() {
  return language_for_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                             std::getenv("LANG"));
}

std::string_view help_file_name(Language language) {
  return language == Language::english ? "kanvo_en.txt" : "kanvo.txt";
}

}  // namespace tesmera
