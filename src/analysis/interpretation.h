#pragma once
// What the components mean, as one plain record for the printed tables, the exports and the
// chart window: every loading (and, beside it, the correlation of variable and component), the
// three retention counts, the number K of components interpreted, their communalities and,
// when asked for, the varimax rotation of the first K with the rotated scores.

#include <optional>
#include <string>
#include <vector>

#include "analysis/loadings.h"
#include "analysis/parallel_analysis.h"
#include "analysis/retention.h"
#include "analysis/varimax.h"
#include "core/analysis_state.h"
#include "core/data_names.h"

namespace tesmera {

struct InterpretationRequest {
  std::optional<int> components;  ///< K; none: default_components of the retention counts
  bool rotate = false;            ///< varimax of the first K
  VarimaxOptions varimax{};
};

struct Interpretation {
  int matrix_kind = kCovariance;
  Loadings loadings;         ///< all n components
  RetentionCounts retention;
  bool parallel_unavailable = false;  ///< no line can be drawn (the large engine keeps no rows)
  int components = 0;        ///< K
  bool components_given = false;  ///< K came from the request, not from the retention counts
  ComponentVector communalities;  ///< of the first K components, [v]
  std::optional<VarimaxResult> rotation;  ///< when asked for
  /// [row][j], both 0-based: the rotated scores of the rows whose scores are held, with the
  /// rotation; empty when no rows are held.
  std::vector<std::vector<double>> rotated_scores;
};

/// True when K components of n can be interpreted: 1..n, 2..n for a rotation.
bool components_fit(int components, int var_count, bool rotate);

/// The interpretation of the results (data_state 2) with the parallel-analysis line drawn for
/// them; none when the requested K does not fit.
std::optional<Interpretation> interpret_components(const AnalysisState& results,
                                                   const ParallelAnalysisResult& line,
                                                   const InterpretationRequest& request = {});

/// The interpretation of either engine's eigenpairs, without rotated scores; `line` none when
/// no parallel-analysis line was drawn for them (the default K is then the Kaiser count).
std::optional<Interpretation> interpret_components(const EigenSummary& summary,
                                                   const ParallelAnalysisResult* line,
                                                   const InterpretationRequest& request = {});

}  // namespace tesmera
