#pragma once
// The texts the program shows, in the user's language. The Japanese texts in the sources are
// the source texts of the translation (translations/tesmera_en.ts, kept by Qt's lupdate):
//
//   - A text of the plain C++ layers is marked where it is written,
//       TESMERA_TR_NOOP("tesmera", "変量がありません。")
//     which is the text itself to the compiler and a source text to lupdate. All of them share
//     the one context "tesmera", so a front end can translate any text it is handed without
//     knowing where it came from.
//   - A text with numbers or names in it is a template with %1 .. %9, marked the same way and
//     filled with fill_text, so that the translation can put the values where English wants
//     them:  fill_text(TESMERA_TR_NOOP("tesmera", "サンプルが %1 行です。"), {count}).
//   - The layers below return their texts in Japanese, as ever. The front end translates whole
//     texts just before it shows them: Texts::translated (tesmera-cli), or Qt's translators for
//     the windows (qt_common/qt_texts.h), which use the same Texts for the context "tesmera".
//
// Texts holds no state beyond its language: the English texts are a constant table made from
// tesmera_en.ts at build time.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/language.h"

/// Marks a source text for lupdate (known to it as QT_TRANSLATE_NOOP); the text itself.
#define TESMERA_TR_NOOP(context, text) text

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

  bool empty() const { return id.empty(); }
  /// The text in Japanese, the language of the sources.
  std::string japanese() const { return fill_text(id, args); }
};

/// The message of template `id` with `args`.
Message message(std::string_view id, std::initializer_list<std::string_view> args = {});

class Texts {
 public:
  explicit Texts(Language language = Language::japanese) : language_(language) {}

  Language language() const { return language_; }

  /// `text` in the language: a source text as translated; a text filled from a template, the
  /// translated template filled with the same values; a text of several lines, the whole text
  /// if it is a source text, else line by line; anything else (numbers, names, text already
  /// translated) as it is. In Japanese always `text` itself.
  std::string translated(std::string_view text) const;

  /// `message` in the language: its template translated as a whole, then filled with its
  /// values as they are.
  std::string rendered(const Message& message) const;

 private:
  std::string translated_line(std::string_view line) const;

  Language language_;
};

/// One source text of the context "tesmera" and its English translation.
struct TextPair {
  const char* source;
  const char* translation;
};

/// The English table, sorted by the source texts' bytes (made from tesmera_en.ts).
struct TextTable {
  const TextPair* pairs;
  std::size_t count;
};
TextTable english_text_table();

}  // namespace tesmera
