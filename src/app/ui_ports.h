#pragma once
// What the command logic needs from the user interface. The windows implement these with Qt;
// the tests implement them with a script of answers and a record of what was shown, so every
// command can run without a display.

#include <functional>
#include <string>
#include <vector>

#include "analysis/interpretation.h"
#include "core/analysis_state.h"
#include "core/texts.h"
#include "matrix/jacobi_diagnostics.h"

namespace tesmera {

class UiPorts {
 public:
  virtual ~UiPorts() = default;

  /// A modal one-line prompt with a prompt text, a title and a default answer. Cancel and an
  /// empty answer are the same: both give "". The answers are numbers: a window hands back the
  /// full-width forms of an input method as ASCII ("１２" as "12").
  virtual std::string prompt(const std::string& prompt_text, const std::string& title,
                             const std::string& default_text) = 0;

  /// A modal message box with the information icon, of a marked text (shown translated). Line
  /// ends in `text` are CR LF.
  virtual void information_box(const std::string& text, const std::string& title) = 0;

  /// A modal message box with the error icon, of a marked text.
  virtual void error_box(const std::string& text, const std::string& title) = 0;

  /// The same boxes for a message, rendered in the user's language by the window (the script of
  /// the tests records its Japanese text).
  virtual void information_box(const Message& message, const std::string& title) {
    information_box(message.japanese(), title);
  }
  virtual void error_box(const Message& message, const std::string& title) {
    error_box(message.japanese(), title);
  }

  /// Replaces the whole text of the main window's text area.
  virtual void set_text_area(const std::string& text) = 0;

  /// Shows the file window, or brings it to the front when it is already open.
  virtual void show_file_window() = 0;

  /// Starts one of the suite's companion programs (a bare name such as "pelmo") from the
  /// suite's companion folder, returning at once; whatever becomes of it is not our concern.
  /// The companion learns who started it (see app/starter_identity.h), so that the busy
  /// indicator never outlives the program.
  virtual void launch(const std::string& program, const std::vector<std::string>& arguments) = 0;

  /// Where the help text kanvo.txt is (the current folder first, then the program's data
  /// folder), as the file system's bytes; "" when neither has it.
  virtual std::string help_file_path() = 0;

  /// Opens the file at `path` in the desktop's text editor and returns at once. When the
  /// desktop cannot (no launcher, no program for text files), `when_it_fails` is called: at
  /// once, or later from the event loop when the launcher reports it.
  virtual void open_in_text_editor(const std::string& path,
                                   std::function<void()> when_it_fails) = 0;

  /// Shows `text` (UTF-8, lines ended by CR LF or LF) in a read-only window of the program's
  /// own titled `title`; a second call replaces the text and brings the window to the front.
  virtual void show_text_window(const std::string& title, const std::string& text) = 0;

  /// Ends the program at once: every window closed, nothing asked, nothing saved.
  virtual void quit_program() = 0;

  /// Shows the chart window with the latest results, or brings it to the front. A front end
  /// without charts ignores it.
  virtual void show_chart_window() {}

  /// Told after every successful run, with what the eigen solver reported, so that a chart
  /// window can follow the results.
  virtual void analysis_completed(const AnalysisState& /*results*/,
                                  const JacobiDiagnostics& /*diagnostics*/) {}

  /// Told when the results stop belonging to the data (data_state drops below 2), so that a
  /// chart window stops showing them.
  virtual void results_cleared() {}

  /// The language the windows speak: the listing of a table's results is written in it (the
  /// exact analysis's listings are Japanese in every language).
  virtual Language language() const { return Language::japanese; }

  /// The interpretation the chart window shows for the current results (the K and rotation
  /// chosen there), so that what is written out is what is seen; none while no chart window
  /// shows them.
  virtual const Interpretation* shown_interpretation() { return nullptr; }
};

}  // namespace tesmera
