#pragma once
// The windows' side of the translation (core/texts.h has the whole scheme). The texts of the Qt
// code are tr() texts; the texts handed up by the plain C++ layers are shown through core_text.
// Which language is spoken is settled once, by the program's main, with Translations: for
// Japanese only Qt's own Japanese texts (the standard buttons) are loaded and every text stays
// as written; for English the program's tesmera_en.qm, which holds the texts of the plain C++
// layers too (context "tesmera"), and none of Qt's, whose own texts are English.

#include <QString>
#include <QTranslator>
#include <string_view>
#include <vector>

#include "core/language.h"
#include "core/texts.h"

namespace tesmera {

/// A marked text of the plain C++ layers (Japanese, UTF-8) as the user reads it; any other
/// text as it is.
QString core_text(std::string_view text);
/// A message of the plain C++ layers as the user reads it: its template translated as a whole
/// (the plural form of its count), then filled with its values as they are.
QString core_text(const Message& message);
/// Messages a line each.
QString core_text(const std::vector<Message>& lines);

/// The folder of tesmera_en.qm: share/tesmera/translations beside the program's folder (or
/// beside its parent, for the helpers in libexec/tesmera), where both the installation and the
/// build tree have it.
QString translations_folder();

/// The translators of one language, installed while this lives.
class Translations {
 public:
  Translations(Language language, const QString& folder);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  /// The language spoken: Japanese when English was asked for and tesmera_en.qm is not there.
  Language language() const { return language_; }
  /// False when a file the language asked for needs was not found.
  bool complete() const { return complete_; }

 private:
  Language language_;
  bool complete_ = true;
  QTranslator qt_;
  QTranslator program_;
};

}  // namespace tesmera
