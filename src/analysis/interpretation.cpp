#include "analysis/interpretation.h"

#include <algorithm>

#include "core/number_text.h"

namespace tesmera {

bool components_fit(int components, int var_count, bool rotate) {
  return components >= (rotate ? 2 : 1) && components <= var_count;
}

std::optional<Interpretation> interpret_components(const AnalysisState& results,
                                                   const ParallelAnalysisResult& line,
                                                   const InterpretationRequest& request) {
  Interpretation out;
  out.loadings = compute_loadings(results);
  const int n = out.loadings.var_count;
  out.retention = retention_counts(results, line);
  out.components_given = request.components.has_value();
  out.components = request.components.value_or(default_components(out.retention, n, request.rotate));
  if (!components_fit(out.components, n, request.rotate)) return std::nullopt;
  out.communalities = communalities(out.loadings, out.components);
  if (request.rotate) {
    out.rotation = varimax(out.loadings, out.components, request.varimax);
    out.rotated_scores = rotated_scores(results, *out.rotation);
  }
  return out;
}

std::string format_interpretation(const AnalysisState& results, const ParallelAnalysisResult& line,
                                  const Interpretation& interpretation, const DataNames& names) {
  // Appended piece by piece: GCC 12 takes "\n" + a returned string for an overlapping copy.
  std::string text = format_loadings_table(results, interpretation.loadings, names);
  if (results.matrix_kind != kCorrelation) {
    text += '\n';
    text += format_loading_correlations(interpretation.loadings, names);
  }
  text += '\n';
  text += format_retention(results, line);
  text += "使う主成分の数: ";
  text += integer_to_text(interpretation.components);
  text += interpretation.components_given ? " (指定)\n" : " (既定)\n";
  text += '\n';
  text += format_communalities(interpretation.loadings, interpretation.components, names);
  if (interpretation.rotation) {
    text += '\n';
    text += format_varimax(*interpretation.rotation, names);
  }
  return text;
}

}  // namespace tesmera
