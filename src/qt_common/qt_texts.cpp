#include "qt_common/qt_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "core/number_text.h"

namespace tesmera {

QString core_text(std::string_view text) {
  const std::string source(text);
  return QCoreApplication::translate(kTextContext, source.c_str());
}

QString core_text(const Message& message) {
  const std::string id(message.id);
  // Qt takes the count as an int; a larger one picks the form of the largest int, whose digits
  // in the template (before any value is filled in) can only have come from %n.
  constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
  const int n = !message.count ? -1 : static_cast<int>(std::min(*message.count, kLargest));
  std::string translated =
      QCoreApplication::translate(kTextContext, id.c_str(), nullptr, n).toStdString();
  if (message.count && *message.count > kLargest) {
    const std::string shown = integer_to_text(kLargest);
    for (std::size_t at = translated.find(shown); at != std::string::npos;
         at = translated.find(shown, at)) {
      const std::string count = integer_to_text(*message.count);
      translated.replace(at, shown.size(), count);
      at += count.size();
    }
  }
  // The values go in as they are, in one pass.
  return QString::fromStdString(fill_text(translated, message.args));
}

QString core_text(const std::vector<Message>& lines) {
  QStringList texts;
  for (const Message& line : lines) texts << core_text(line);
  return texts.join(QLatin1Char('\n'));
}

QString translations_folder() {
  // bin/ of the build tree or the installation; the companions and helpers live one level
  // deeper, in libexec/tesmera.
  const QDir here(QCoreApplication::applicationDirPath());
  for (const QString& relative : {QStringLiteral("../share/tesmera/translations"),
                                 QStringLiteral("../../share/tesmera/translations")}) {
    if (QDir(here.absoluteFilePath(relative)).exists()) return here.absoluteFilePath(relative);
  }
  return here.absoluteFilePath(QStringLiteral("../share/tesmera/translations"));
}

Translations::Translations(Language language, const QString& folder) : language_(language) {
  // Without its .qm the program speaks Japanese throughout rather than half in English.
  if (language == Language::english && !program_.load(QStringLiteral("tesmera_en"), folder)) {
    language_ = Language::japanese;
    complete_ = false;
  }
  if (language_ == Language::japanese) {
    const bool qt_japanese = qt_.load(QStringLiteral("qtbase_ja"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (qt_japanese) QCoreApplication::installTranslator(&qt_);
    complete_ = complete_ && qt_japanese;
    return;
  }
  QCoreApplication::installTranslator(&program_);
}

Translations::~Translations() {
  QCoreApplication::removeTranslator(&program_);
  QCoreApplication::removeTranslator(&qt_);
}

}  // namespace tesmera
