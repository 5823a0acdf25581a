#include "qt_common/qt_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <cstring>
#include <string>

namespace tesmera {

QString core_text(std::string_view text) {
  const std::string source(text);
  return QCoreApplication::translate(kTextContext, source.c_str());
}

QString core_text(const Message& message) {
  const std::string id(message.id);
  const std::string translated = QCoreApplication::translate(kTextContext, id.c_str()).toStdString();
  return QString::fromStdString(fill_text(translated, message.args));
}

QString CoreTextTranslator::translate(const char* context, const char* source_text,
                                      const char* /*disambiguation*/, int /*n*/) const {
  if (context == nullptr || source_text == nullptr || std::strcmp(context, kTextContext) != 0) {
    return {};
  }
  const std::string translated = texts_.translated(source_text);
  if (translated == source_text) return {};  // not ours: the next translator may know it
  return QString::fromStdString(translated);
}

QString translations_folder() {
  return QDir(QCoreApplication::applicationDirPath())
      .absoluteFilePath(QStringLiteral("../share/tesmera/translations"));
}

Translations::Translations(Language language, const QString& folder)
    : language_(language), core_(language) {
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
  // Last installed, first asked: the templates of the plain C++ layers before the .qm.
  QCoreApplication::installTranslator(&core_);
}

Translations::~Translations() {
  QCoreApplication::removeTranslator(&core_);
  QCoreApplication::removeTranslator(&program_);
  QCoreApplication::removeTranslator(&qt_);
}

}  // namespace tesmera
