#pragma once
// The commands of the main window as plain functions over the analysis state and the ports.
// The window's slots read the option groups and call these; nothing here knows Qt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/analysis_state.h"
#include "core/data_names.h"
#include "app/ui_ports.h"

namespace tesmera {

/// Start-up: launches the version-check tool with the product and version, then data_state 0.
/// The caller shows the main window afterwards.
void START(AnalysisState& state, UiPorts& ports);

/// Data entry; `var_count_option` reads the variable-count option group when it is needed.
void cmdInput_Click(AnalysisState& state, UiPorts& ports,
                    const std::function<int16_t()>& var_count_option);
/// Variables listing into the text area (needs data).
void cmdDisplay_Click(const AnalysisState& state, UiPorts& ports);
/// File window for reading a variables file (no data needed).
void cmdRead_Click(AnalysisState& state, UiPorts& ports);
/// File window for saving the variables (needs data).
void cmdWrite_Click(AnalysisState& state, UiPorts& ports);
/// The analysis run on the covariance or (`correlation_option`) the correlation matrix, with the
/// busy marker and the busy indicator around it.
void cmdInvMat_Click(AnalysisState& state, UiPorts& ports, bool correlation_option);
/// The same for the data set `names` go with: a table's data (names.from_table) takes the table
/// test and the sign rule around the exact run, and the test's refusal names the variables.
void cmdInvMat_Click(AnalysisState& state, UiPorts& ports, bool correlation_option,
                     const DataNames& names);
/// Results listing into the text area (needs results).
void cmdInvDisplay_Click(const AnalysisState& state, UiPorts& ports);
/// File window for saving the results report (needs results).
void cmdInvWrite_Click(AnalysisState& state, UiPorts& ports);
void cmdQuit_Click(UiPorts& ports);
/// The help text kanvo.txt in the desktop's text editor or, when the desktop cannot open it, in
/// the program's own window; a help text found nowhere is no concern of the program.
void cmdHelp_Click(UiPorts& ports);
void cmdVersion_Click(UiPorts& ports);
/// The chart window of the results (needs results).
void mnuChart_Click(const AnalysisState& state, UiPorts& ports);

/// A help text's bytes as UTF-8: UTF-8 (a byte order mark dropped) or else code page 932, the
/// code page of the program's own files; nothing when they are neither.
std::optional<std::string> help_text_of(std::string_view bytes);

/// The help text's name (the English one is help_file_name in core/language.h); the help
/// window is titled with the name of the file it shows.
inline constexpr const char* kHelpFileName = "kanvo.txt";

/// The version box text: "Tesmera 1.00", CR LF, and the two-line rights notice (the line ends
/// a value, so that the translation keeps them).
Message version_message();
/// The same in Japanese.
std::string version_text();

/// Arguments given to the companion programs.
inline constexpr const char* kVersionCheckProgram = "sorvek";
inline constexpr const char* kBusyIndicatorProgram = "pelmo";

}  // namespace tesmera
