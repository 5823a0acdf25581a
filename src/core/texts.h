#pragma once
// The texts the program shows, in the user's language. The Japanese texts in the sources are
// the source texts of the translation (translations/tesmera_en.ts, kept by Qt's lupdate):
//
//   - A text of the plain C++ layers is marked where it is written,
//       TESMERA_TR_NOOP("tesmera", "変量がありません。")
//     which is the text itself to the compiler and a source text to lupdate. All of them share
//     the one context "tesmera", so a front end can translate any text it is handed without
//     knowing where it came from.
//   - A text with numbers or names in it travels as a Message: its marked template (%1 .. %9
//     for the values) and the values, made into text only where it is shown, by
//     Texts::rendered (tesmera-cli, the files written in the user's language) or core_text
//     (the windows). A count that decides the noun's form is the message's count, %n in the
//     template, marked with TESMERA_TR_N_NOOP so that the translation has its plural forms.
//   - No filled sentence is ever matched back against the templates: a value may hold line
//     ends, quotes or a template's own words, and a name that merely looks like a template
//     stays as it is.
//
// Texts holds no state beyond its language: the English texts are a constant table made from
// tesmera_en.ts at build time.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/language.h"

/// Marks a source text for lupdate (known to it as QT_TRANSLATE_NOOP); the text itself.
#define TESMERA_TR_NOOP(context, text) text
/// Marks a source text whose %n is a count (QT_TRANSLATE_N_NOOP to lupdate): the translation
/// has a form for each plural.
#define TESMERA_TR_N_NOOP(context, text) text

namespace tesmera {

/// The context of every text marked with TESMERA_TR_NOOP.
inline constexpr const char* kTextContext = "tesmera";

/// `text` with %1 .. %9 replaced by the arguments, in one pass (a % in an argument stays as it
/// is); a % not followed by the number of an argument given stays as it is.
std::string fill_text(std::string_view text, std::initializer_list<std::string_view> args);
std::string fill_text(std::string_view text, const std::vector<std::string>& args);

/// A message as data: its marked template (a TESMERA_TR_NOOP text, %1 .. %9 for the values) and
/// the values, turned into text only where it is shown, in the user's language, so that no
/// filled sentence need be parsed back (a value may hold line ends, quotes or a template's own
/// words).
struct Message {
  std::string_view id;  ///< the template: a marked text of static storage; empty for none
  std::vector<std::string> args;
  /// The count that picks the plural form, written where the template has %n; none for a
  /// template marked without plurals.
  std::optional<std::int64_t> count;

  bool empty() const { return id.empty(); }
  /// The text in Japanese, the language of the sources.
  std::string japanese() const;
};

/// The message of template `id` with `args`.
Message message(std::string_view id, std::initializer_list<std::string_view> args = {});
/// The message of a TESMERA_TR_N_NOOP template: %n is `count`, %1 .. the `args`.
Message counted(std::string_view id, std::int64_t count,
                std::initializer_list<std::string_view> args = {});
/// `text` shown as it is in every language (a name, a number, a text read from a file).
Message verbatim(std::string_view text);

class Texts {
 public:
  explicit Texts(Language language = Language::japanese) : language_(language) {}

  Language language() const { return language_; }

  /// `text`, a marked source text, in the language; any other text as it is. In Japanese
  /// always `text` itself.
  std::string translated(std::string_view text) const;

  /// `message` in the language: its template translated as a whole (the plural form its count
  /// asks for), then filled with its values as they are.
  std::string rendered(const Message& message) const;
  /// Messages a line each.
  std::string rendered(const std::vector<Message>& lines) const;

 private:
  Language language_;
};

/// One source text of the context "tesmera" and its English translation.
struct TextPair {
  const char* source;
  const char* translation;  ///< for a text with plurals, its singular form
  const char* plural;       ///< the plural form of a text with plurals; else nullptr
};

/// The English table, sorted by the source texts' bytes (made from tesmera_en.ts).
struct TextTable {
  const TextPair* pairs;
  std::size_t count;
};
TextTable english_text_table();

}  // namespace tesmera
