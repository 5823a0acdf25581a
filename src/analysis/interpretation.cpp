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
  std::optional<Interpretation> out = interpret_components(eigen_summary(results), &line, request);
  if (out && out->rotation) {
    const std::vector<VarVector> scores = rotated_scores(results, *out->rotation);
    const auto k = static_cast<std::size_t>(out->rotation->component_count);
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
  if (!components_fit(out.components, n, request.rotate)) return std::nullopt;
  out.communalities = communalities(out.loadings, out.components);
  if (request.rotate) {
    out.rotation = varimax(out.loadings, out.components, request.varimax);
  }
  return out;
}

std::string format_interpretation(const AnalysisState& results, const ParallelAnalysisResult& line,
                                  const Interpretation& interpretation, const DataNames& names) {
  return format_interpretation(eigen_summary(results), &line, interpretation, names);
}

std::string format_interpretation(const EigenSummary& summary, const ParallelAnalysisResult* line,
                                  const Interpretation& interpretation, const DataNames& names) {
  // Appended piece by piece: GCC 12 takes "\n" + a returned string for an overlapping copy.
  std::string text = format_loadings_table(summary.matrix_kind, interpretation.loadings, names);
  if (summary.matrix_kind != kCorrelation) {
    text += '\n';
    text += format_loading_correlations(interpretation.loadings, names);
  }
  text += '\n';
  text += format_retention(summary, line);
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
