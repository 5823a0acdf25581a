#pragma once
// The results report: the saved form of an analysis, 12 + 3n + m lines ended by CR LF. Text
// lines carry Japanese headings (code page 932 in the file); number rows are comma-separated in
// the variables file's number form.

#include <optional>
#include <string>

#include "core/analysis_state.h"

namespace tesmera {

enum class TextEncoding { cp932, utf8 };

/// The report of the results in `state`; empty only when the CP932 converter is missing.
std::optional<std::string> results_report_text(const AnalysisState& state,
                                               TextEncoding encoding = TextEncoding::cp932);

}  // namespace tesmera
