/*
 * Collects loadings, retention counts, communalities and an optional varimax rotation for one
 * number of components. The overload taking full results delegates to the one taking an eigen
 * summary, then adds the rotated scores.
 */
#include "analysis/interpretation.h"

#include <algorithm>

#include "core/number_text.h"

namespace tesmera {

// Rotation needs at least two components to mix: with four variables, 1 fits only without rotation
// and 5 does not fit either way.
bool components_fit(int components, int var_count, bool rotate) {
  return components >= (rotate ? 2 : 1) && components <= var_count;
}

std::optional<Interpretation> interpret_components(const AnalysisState& results,
                                                   const ParallelAnalysisResult& line,
                                                   const InterpretationRequest& request) {
  std::optional<Interpretation> out = interpret_components(eigen_summary(results), &line, request);
  if (out && out->rotation) {
    const std::vector<VarVector> scores = rotated_scores(results, *out->rotation);
    const auto k = static_cast<std::size_t>(out->rotation->component_count);
    // Row 0 and element 0 of each row are skipped, turning 1-based tables into 0-based ones: with
    // k = 2, elements 1 and 2 become 0 and 1.
    for (std::size_t s = 1; s < scores.size(); ++s) {
      out->rotated_scores.emplace_back(scores[s].begin() + 1, scores[s].begin() + 1 + static_cast<std::ptrdiff_t>(k));
    }
  }
  return out;
}

std::optional<Interpretation> interpret_components(const EigenSummary& summary,
                                                   const ParallelAnalysisResult* line,
                                                   const InterpretationRequest& request) {
  Interpretation out;
  out.matrix_kind = summary.matrix_kind;
  out.loadings = compute_loadings(summary);
  const int n = out.loadings.var_count;
  out.retention = retention_counts(summary, line);
  out.parallel_unavailable = line == nullptr;
  out.components_given = request.components.has_value();
  out.components = request.components.value_or(default_components(out.retention, n, request.rotate));
  // Tests the default count as well as a requested one, before the count is used below. With one
  // variable and rotation asked for, no count can pass.
  if (!components_fit(out.components, n, request.rotate)) return std::nullopt;
  out.communalities = communalities(out.loadings, out.components);
  if (request.rotate) {
    out.rotation = varimax(out.loadings, out.components, request.varimax);
  }
  return out;
}

}  // namespace tesmera
