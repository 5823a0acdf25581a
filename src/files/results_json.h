#pragma once
// The results of an analysis as one JSON object, for programs that read them: the names of the
// variables and samples with the numbers, each number in the shortest form that reads back to
// the same double.

#include <string>

#include "core/analysis_state.h"
#include "core/data_names.h"

namespace tesmera {

/// The JSON text (UTF-8, ended by a line end) of the results in `state` (data_state 2). A names
/// record that does not fit the counts gives way to the defaults (x1.., 1..). A number that is not finite, which a completed
/// run does not give, is written as null rather than as invalid JSON.
std::string results_json(const AnalysisState& state, const DataNames& names);

}  // namespace tesmera
