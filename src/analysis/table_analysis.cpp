#include "analysis/table_analysis.h"

#include <memory>

#include "analysis/eigen_order.h"
#include "analysis/var_mat.h"
#include "core/number_text.h"
#include "core/table_index.h"

namespace tesmera {

TableAnalysisRun run_table_analysis(AnalysisState& state, bool correlation,
                                    const std::vector<std::string>& names) {
  TableAnalysisRun out;
  if (state.data_state <= kNoData || !counts_are_usable(state.sample_count, state.var_count)) {
    return out;  // run_analysis's no_data
  }
  // The covariance VAR_MAT computes, on a copy: the state is not touched unless the run goes on.
  const auto probe = std::make_unique<AnalysisState>(state);
  probe->matrix_kind = kCovariance;
  VAR_MAT(*probe);
  const std::size_t n = ix(state.var_count);
  std::vector<double> covariance(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) covariance[i * n + j] = probe->s_mat[i + 1][j + 1];
  }
  std::vector<std::string> named = names;
  for (std::size_t v = named.size(); v < n; ++v) {
    named.push_back(prefixed_number("x", static_cast<long long>(v + 1)));
  }
  out.verdict = table_singularity(n, covariance, named);
  if (out.verdict.outcome != TableSingularity::ok) {
    out.run.outcome = out.verdict.outcome == TableSingularity::not_converged
                          ? AnalysisOutcome::not_converged
                          : AnalysisOutcome::singular;
    return out;
  }
  out.run = run_analysis(state, correlation);
  if (out.run.outcome == AnalysisOutcome::done) apply_sign_rule(state);
  return out;
}

}  // namespace tesmera
