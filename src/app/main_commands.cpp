#include "app/main_commands.h"

#include <fstream>
#include <iterator>

#include "analysis/analysis_run.h"
#include "analysis/table_analysis.h"
#include "app/busy_marker.h"
#include "app/data_entry.h"
#include "app/listings.h"
#include "core/number_text.h"
#include "analysis/refusals.h"
#include "core/texts.h"
#include "core/version.h"
#include "files/cp932.h"
#include "files/table_text.h"

namespace tesmera {

namespace {

constexpr const char* kInformationTitle = TESMERA_TR_NOOP("tesmera", "information");

constexpr const char* kCrLf = "\r\n";

// Where the busy indicator puts its window (twips) and its mode (0: no time limit).
constexpr const char* kIndicatorLeft = "3500";
constexpr const char* kIndicatorTop = "6500";
constexpr const char* kIndicatorMode = "0";

void open_file_window(AnalysisState& state, UiPorts& ports, int16_t mode) {
  state.file_mode = mode;
  ports.show_file_window();
}

}  // namespace

void START(AnalysisState& state, UiPorts& ports) {
  ports.launch(kVersionCheckProgram,
               {std::string(kProgramTitle) + "(kanvo)",
                integer_to_text(kVersionMajor) + "." + integer_to_text(kVersionMinor)});
  state.data_state = kNoData;
}

void cmdInput_Click(AnalysisState& state, UiPorts& ports,
                    const std::function<int16_t()>& var_count_option) {
  enter_data(state, ports, var_count_option);
}

void cmdDisplay_Click(const AnalysisState& state, UiPorts& ports) {
  if (state.data_state > kNoData) {
    ports.set_text_area(variables_listing(state));
  } else {
    ports.information_box(kNoDataText, kInformationTitle);
  }
}

void cmdRead_Click(AnalysisState& state, UiPorts& ports) {
  open_file_window(state, ports, kFileRead);
}

void cmdWrite_Click(AnalysisState& state, UiPorts& ports) {
  if (state.data_state > kNoData) {
    open_file_window(state, ports, kFileSaveVariables);
  } else {
    ports.information_box(kNoDataText, kInformationTitle);
  }
}

void cmdInvMat_Click(AnalysisState& state, UiPorts& ports, bool correlation_option) {
  cmdInvMat_Click(state, ports, correlation_option, DataNames{});
}

void cmdInvMat_Click(AnalysisState& state, UiPorts& ports, bool correlation_option,
                     const DataNames& names) {
  if (state.data_state <= kNoData) {
    ports.information_box(kNoDataText, kInformationTitle);
    return;
  }
  const bool table = names.from_table && names_fit(names, state.sample_count, state.var_count);
  AnalysisRun run;
  Message refusal;
  {
    BusyMarker marker;
    // Without a marker the indicator would have nothing to wait for.
    if (marker.created()) {
      ports.launch(kBusyIndicatorProgram,
                   {kBusyMarkerName, kIndicatorLeft, kIndicatorTop, kIndicatorMode});
    }
    if (table) {
      const TableAnalysisRun table_run =
          run_table_analysis(state, correlation_option, names.variable_names);
      run = table_run.run;
      refusal = table_run.verdict.what();
    } else {
      run = run_analysis(state, correlation_option);
    }
    // The marker goes as soon as the work is done, before anything is shown: no busy window
    // may stand over a box, and a program killed while a box is open leaves no marker.
  }
  if (run.outcome == AnalysisOutcome::done) {
    ports.analysis_completed(state, run.solver);
  } else {
    if (refusal.empty()) {
      ports.information_box(analysis_refusal_text(run.outcome), kInformationTitle);
    } else {
      ports.information_box(refusal, kInformationTitle);
    }
  }
}

void cmdInvDisplay_Click(const AnalysisState& state, UiPorts& ports) {
  if (state.data_state > kHasData) {
    ports.set_text_area(results_listing(state));
  } else {
    ports.information_box(kNoResultsText, kInformationTitle);
  }
}

void mnuChart_Click(const AnalysisState& state, UiPorts& ports) {
  if (state.data_state > kHasData) {
    ports.show_chart_window();
  } else {
    ports.information_box(kNoResultsText, kInformationTitle);
  }
}

void cmdInvWrite_Click(AnalysisState& state, UiPorts& ports) {
  if (state.data_state > kHasData) {
    open_file_window(state, ports, kFileSaveReport);
  } else {
    ports.information_box(kNoResultsText, kInformationTitle);
  }
}

void cmdQuit_Click(UiPorts& ports) { ports.quit_program(); }

std::optional<std::string> help_text_of(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return cp932_to_utf8(bytes);
}

void cmdHelp_Click(UiPorts& ports) {
  // Like the companion programs, a help text that is not there is no concern of the program.
  const std::string path = ports.help_file_path();
  if (path.empty()) return;
  ports.open_in_text_editor(path, [&ports, path] {
    // Without an editor the text is read here and shown in a window of our own; a file that
    // cannot be read or decoded now is as one not there.
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (const std::optional<std::string> text = help_text_of(bytes)) {
      // Titled with the help text's own name, whichever language's text it is.
      const std::string::size_type slash = path.find_last_of('/');
      ports.show_text_window(slash == std::string::npos ? path : path.substr(slash + 1), *text);
    }
  });
}

Message version_message() {
  const std::string product = std::string(kProgramTitle) + " " + integer_to_text(kVersionMajor) +
                              "." + integer_to_text(kVersionMinor) +
                              integer_to_text(kVersionRevision);
  return message(TESMERA_TR_NOOP("tesmera",
                                 "%1%2Copyright (C) 2024 Tesmera 開発チーム%2本ソフトウェアは無保証で提供されます。"),
                 {product, kCrLf});
}

std::string version_text() { return version_message().japanese(); }

void cmdVersion_Click(UiPorts& ports) {
  ports.information_box(version_message(), TESMERA_TR_NOOP("tesmera", "version"));
}

}  // namespace tesmera
