#pragma once
// The Qt side of UiPorts: message boxes, the prompt box, the main window's text area, the file
// window, the companion programs and the help text. The titles, prompts and messages the logic
// hands over are shown in the user's language (core_text); listings and the help text as they are.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/main_commands.h"
#include "app/ui_ports.h"
#include "core/language.h"

class QFont;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace tesmera {

class QtPorts : public UiPorts {
 public:
  /// Boxes and prompts are shown over `parent`; listings go into `text_area`.
  QtPorts(QWidget* parent, QPlainTextEdit* text_area);
  ~QtPorts() override;

  /// What show_file_window does; until it is set, it does nothing.
  void set_file_window_opener(std::function<void()> opener) { file_window_ = std::move(opener); }
  /// What show_chart_window, analysis_completed and results_cleared do; until set, nothing.
  void set_chart_window(std::function<void()> opener,
                        std::function<void(const AnalysisState&, const JacobiDiagnostics&)> follower,
                        std::function<void()> clearer = {}) {
    chart_window_ = std::move(opener);
    chart_follower_ = std::move(follower);
    chart_clearer_ = std::move(clearer);
  }

  /// The program that opens a file in the desktop's text editor and says by its exit status
  /// whether it could: xdg-open when it is on the PATH, else "", which leaves it to Qt's
  /// launcher (that one only says whether it could start something). Tests name a stand-in.
  void set_document_opener(const QString& program) { document_opener_ = program; }
  /// The language of the help text: its file (help_file_name) is looked for first, the
  /// Japanese kanvo.txt after it. Japanese until set.
  void set_language(Language language);
  Language language() const override { return language_; }

  std::string prompt(const std::string& prompt_text, const std::string& title,
                     const std::string& default_text) override;
  void information_box(const std::string& text, const std::string& title) override;
  void error_box(const std::string& text, const std::string& title) override;
  void information_box(const Message& message, const std::string& title) override;
  void error_box(const Message& message, const std::string& title) override;
  void set_text_area(const std::string& text) override;
  void show_file_window() override;
  void launch(const std::string& program, const std::vector<std::string>& arguments) override;
  std::string help_file_path() override;
  void open_in_text_editor(const std::string& path, std::function<void()> when_it_fails) override;
  void show_text_window(const std::string& title, const std::string& text) override;
  void quit_program() override;
  void show_chart_window() override;
  void analysis_completed(const AnalysisState& results,
                          const JacobiDiagnostics& diagnostics) override;
  void results_cleared() override { if (chart_clearer_) chart_clearer_(); }
  /// What shown_interpretation answers; until set, none.
  void set_interpretation_source(std::function<const Interpretation*()> source) {
    interpretation_source_ = std::move(source);
  }
  const Interpretation* shown_interpretation() override {
    return interpretation_source_ ? interpretation_source_() : nullptr;
  }

  /// The absolute path of a companion program (see app/companion_path.h: libexec/tesmera when
  /// installed, beside the running executable in the build tree), never looked up in the
  /// current folder or PATH; "" when it is not there.
  static QString companion_path(const QString& program);
  /// The help text `name` in the current folder, else in the program's data folder; "" when
  /// neither has it.
  static QString help_file(const QString& name);
  /// help_file of kanvo.txt.
  static QString help_file();
  /// The font of the text window: the program's gothic face in its fixed-pitch cut, so that a
  /// text laid out in columns (as the help text is) keeps them, at a size to read.
  static QFont text_window_font();

 private:
  QWidget* parent_;
  QPlainTextEdit* text_area_;
  QString document_opener_;
  QString help_file_name_ = QString::fromLatin1(kHelpFileName);
  QPointer<QPlainTextEdit> text_window_;  ///< made when first needed, a window of parent_
  std::unique_ptr<QObject> watcher_;       ///< the launchers' reports reach us while it lives
  std::function<void()> file_window_;
  std::function<void()> chart_window_;
  std::function<void(const AnalysisState&, const JacobiDiagnostics&)> chart_follower_;
  Language language_ = Language::japanese;
  std::function<const Interpretation*()> interpretation_source_;
  std::function<void()> chart_clearer_;
};

/// Our texts end lines with CR LF; Qt's widgets want LF alone.
QString to_display_text(const std::string& text);

/// A prompt's answer with the full-width (and half-width) forms an input method types folded to
/// their plain forms, "１２" to "12" and "－３．５" to "-3.5", and the minus sign U+2212 to '-'.
/// Nothing else is folded: "10²" stays as typed rather than becoming 102.
QString fold_width(const QString& answer);

}  // namespace tesmera
