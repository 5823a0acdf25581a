// START: the program's entry. Chooses the language from the locale (Japanese, with Qt's Japanese
// texts for the standard buttons, unless the locale names another language; the help text
// follows it), launches the version-check tool, sets data_state 0 and shows the main window,
// which then runs until cmdQuit or the last window closes. The file window is created here too
// and shown by the main window's file commands.

#include <QApplication>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "core/analysis_state.h"
#include "core/data_names.h"
#include "core/language.h"
#include "windows/frm_inv_mat.h"
#include "app/main_commands.h"
#include "windows/qt_ports.h"
#include "chart/frm_chart.h"
#include "windows/frm_file.h"
#include "qt_common/qt_look.h"
#include "qt_common/qt_texts.h"
#include "results/results_from_state.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tesmera"));
  QApplication::setDesktopFileName(QStringLiteral("org.example.Tesmera"));
  QApplication::setQuitOnLastWindowClosed(true);
  // Message boxes, prompts and menus in the program's proportional Japanese face, at the
  // desktop's size: without it Qt falls back to a fixed-width face for the Japanese text.
  QFont box_font = QApplication::font();
  box_font.setFamilies(tesmera::font_families());
  QApplication::setFont(box_font);

  const tesmera::Translations translations(tesmera::language_from_environment(),
                                           tesmera::translations_folder());

  // Lives for the whole run; too large for the stack of main.
  auto state = std::make_unique<tesmera::AnalysisState>();
  // The names of the variables and samples, beside the state: a table sets them, a variables
  // file the defaults, the prompts keep them while the counts stay.
  tesmera::DataNames names;
  tesmera::FrmInvMat main_window(*state, names);
  // The help text of the language spoken (kanvo_en.txt in English).
  dynamic_cast<tesmera::QtPorts&>(main_window.ports()).set_language(translations.language());
  // A successful read sets the variable-count option to the file's count.
  tesmera::FrmFile file_window(*state, [&main_window, &names, &state](int16_t var_count) {
    main_window.set_var_count_option(var_count);
    main_window.ports().results_cleared();  // the file's data is the current data now
    main_window.ports().set_text_area("");   // whose listing the text area no longer shows
    names = tesmera::default_names(state->sample_count, state->var_count);
  });
  main_window.set_file_window_opener([&file_window] { file_window.open_window(); });
  // The chart window shows the latest results and, while open, follows every successful run;
  // what the eigen solver reported for that run is kept here beside the state.
  tesmera::FrmChart chart_window;
  chart_window.set_language(translations.language());
  tesmera::JacobiDiagnostics last_diagnostics;
  main_window.set_chart_window(
      [&] {
        // First shown beside the main window rather than wherever the window manager likes.
        if (!chart_window.isVisible()) {
          const QRect frame = main_window.frameGeometry();
          const QRect screen = main_window.screen()->availableGeometry();
          QPoint place(frame.right() + 8, frame.top());
          // Kept on the screen with its frame (taken to be as thick as the main window's): slid
          // left (over the main window if need be), then up.
          const int frame_width = frame.width() - main_window.width();
          const int frame_height = frame.height() - main_window.height();
          place.setX(std::max(screen.left(), std::min(place.x(), screen.right() + 1 -
                                                                   chart_window.width() - frame_width)));
          place.setY(std::max(screen.top(), std::min(place.y(), screen.bottom() + 1 -
                                                                  chart_window.height() - frame_height)));
          chart_window.move(place);
        }
        if (const tesmera::LargeData* large = main_window.large_session().current()) {
          chart_window.show_results(large->results);
        } else {
          chart_window.show_results(tesmera::results_from_state(*state, last_diagnostics, names));
        }
        chart_window.show();
        chart_window.raise();
        chart_window.activateWindow();
      },
      [&](const tesmera::AnalysisState& results, const tesmera::JacobiDiagnostics& diagnostics) {
        last_diagnostics = diagnostics;
        if (chart_window.isVisible()) {
          chart_window.show_results(tesmera::results_from_state(results, diagnostics, names));
        }
      },
      [&] { chart_window.clear_results(); });
  // What is written out is what the chart window shows while it shows the current results.
  dynamic_cast<tesmera::QtPorts&>(main_window.ports())
      .set_interpretation_source([&chart_window]() -> const tesmera::Interpretation* {
        if (!chart_window.isVisible() || !chart_window.has_results()) return nullptr;
        const std::optional<tesmera::Interpretation>& shown = chart_window.interpretation();
        return shown ? &*shown : nullptr;
      });
  // The large engine's results, while the chart window is open, as they come.
  main_window.large_session().set_listener([&chart_window](const tesmera::LargeData* large) {
    if (large == nullptr) {
      chart_window.clear_results();
    } else if (chart_window.isVisible()) {
      chart_window.show_results(large->results);
    }
  });
  tesmera::START(*state, main_window.ports());
  main_window.show();
  return QApplication::exec();
}
