#include "results/parallel_line.h"

#include "analysis/parallel_wishart.h"

namespace tesmera {

std::optional<ParallelAnalysisResult> carried_parallel_line(const Results& r) {
  if (!r.parallel || r.parallel->threshold.size() != r.n) return std::nullopt;
  ParallelAnalysisResult line;
  line.status = AnalysisOutcome::done;
  line.var_count = static_cast<int>(r.n);
  line.seed = r.parallel->seed;
  line.draws = r.parallel->draws;
  line.percent = r.parallel->percent;
  line.threshold = ComponentVector(static_cast<int>(r.n));
  for (std::size_t k = 0; k < r.n; ++k) line.threshold[k + 1] = r.parallel->threshold[k];
  return line;
}

bool parallel_line_computable(const Results& r) {
  // Any number of rows within 1000 x 10; beyond, more rows than variables (the tables there
  // have them) and at most kMaxWishartVariables of them.
  if (r.n < 2 || r.dispersion.size() != r.n * r.n) return false;
  if (r.sample_count <= static_cast<std::uint64_t>(kMaxSamples) &&
      r.n <= static_cast<std::size_t>(kMaxVars)) {
    return r.sample_count >= 2;
  }
  return r.sample_count > r.n && r.n <= static_cast<std::size_t>(kMaxWishartVariables);
}

std::optional<ParallelAnalysisResult> parallel_line_for(const Results& r,
                                                        const ParallelAnalysisOptions& options) {
  if (std::optional<ParallelAnalysisResult> carried = carried_parallel_line(r)) return carried;
  if (!parallel_line_computable(r)) return std::nullopt;
  // Each variable's population variance, the dispersion matrix's diagonal (exactly VAR_MAT's
  // variances for the covariance kind; unused for the correlation kind).
  std::vector<double> variances(r.n);
  for (std::size_t v = 0; v < r.n; ++v) variances[v] = r.dispersion_at(v, v);
  return parallel_analysis_line(r.sample_count, static_cast<int>(r.n), r.correlation, variances,
                                options);
}

}  // namespace tesmera
