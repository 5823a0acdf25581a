#pragma once
// The principal component scores as a tab-separated table, for the clipboard and a
// spreadsheet: a header row (サンプル, 主成分1, ...) and one row per sample, headed by its label.

#include <string>

#include "core/analysis_state.h"
#include "core/data_names.h"

namespace tesmera {

/// Every component's scores, each line ending in "\n"; numbers as the listings write them
/// (up to 15 significant digits), labels from `names` with any tab or line end made a space.
std::string score_table_text(const AnalysisState& results, const DataNames& names);

}  // namespace tesmera
