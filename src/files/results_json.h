#pragma once
// The results of an analysis as one JSON object, for programs that read them: the names of the
// variables and samples with the numbers, each number in the shortest form that reads back to
// the same double.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "analysis/interpretation.h"
#include "core/analysis_state.h"
#include "core/data_names.h"

namespace tesmera {

/// The JSON text (UTF-8, ended by a line end) of the results in `state` (data_state 2). A names
/// record that does not fit the counts gives way to the defaults (x1.., 1..). A number that is not finite, which a completed
/// run does not give, is written as null rather than as invalid JSON.
///
/// With an interpretation of these results, the object also holds "loadings" and
/// "loading_correlations" (one array per component, n components of n variables),
/// "zeroed_components" (the components whose negative eigenvalue gave them loadings 0),
/// "components" (K), "communalities" (of the first K, one per variable), "retention"
/// ({"kaiser", "parallel" (null without a line), "cumulative80"}) and, when rotated,
/// "rotation": {"method": "varimax", "components": K, "rotated_loadings" (one array per rotated
/// component), "rotation_matrix" (K rows of K: rotated = loadings of the first K times it),
/// "sums_of_squares", "shares", "iterations", "converged", "rotated_scores" (one array per
/// sample)}.
std::string results_json(const AnalysisState& state, const DataNames& names,
                         const Interpretation* interpretation = nullptr);

/// Adds the keys of `interpretation` described above to `out`; "rotated_scores" is null when
/// the interpretation has none (the large engine's).
void add_interpretation_json(nlohmann::ordered_json& out, const Interpretation& interpretation);

}  // namespace tesmera
