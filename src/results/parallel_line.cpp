#include "results/parallel_line.h"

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
  // The simulation's own tables: VAR_MAT and eigen_jacobi of m x n draws.
  return r.sample_count <= static_cast<std::uint64_t>(kMaxSamples) &&
         r.n <= static_cast<std::size_t>(kMaxVars) && r.dispersion.size() == r.n * r.n;
}

std::optional<ParallelAnalysisResult> parallel_line_for(const Results& r,
                                                        const ParallelAnalysisOptions& options) {
  if (std::optional<ParallelAnalysisResult> carried = carried_parallel_line(r)) return carried;
  if (!parallel_line_computable(r)) return std::nullopt;
  // Each variable's population variance, the dispersion matrix's diagonal (exactly VAR_MAT's
  // variances for the covariance kind; unused for the correlation kind).
  VarVector variances{};
  for (std::size_t v = 0; v < r.n; ++v) variances[v + 1] = r.dispersion_at(v, v);
  return parallel_analysis(static_cast<int>(r.sample_count), static_cast<int>(r.n),
                           static_cast<int16_t>(r.matrix_kind()), variances, options);
}

}  // namespace tesmera
