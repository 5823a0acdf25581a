#pragma once
// The principal component scores as a tab-separated table, for the clipboard and a
// spreadsheet: a header row (サンプル, 主成分1, ...) and one row per held row, headed by its
// label; for a sample of the rows, a last line that says so.

#include <string>

#include "core/analysis_state.h"
#include "core/data_names.h"
#include "results/results.h"

namespace tesmera {

/// Every component's scores of the rows `results` hold, each line ending in "\n"; numbers as
/// the listings write them (up to 15 significant digits), labels with any tab or line end made
/// a space.
std::string score_table_text(const Results& results, const Texts& texts = Texts());

/// The same for the results in `state` (data_state 2) with the labels of `names`, for callers
/// that hold the state only.
std::string score_table_text(const AnalysisState& state, const DataNames& names,
                             const Texts& texts = Texts());

}  // namespace tesmera
