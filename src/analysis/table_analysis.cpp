#include "analysis/table_analysis.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/eigen_order.h"
#include "analysis/refusals.h"
#include "analysis/table_scale.h"
#include "analysis/var_mat.h"
#include "core/number_text.h"
#include "core/power_scale.h"
#include "core/table_index.h"

namespace tesmera {

namespace {

TableAnalysisRun& out_of_range(TableAnalysisRun& out) {
  out.verdict = TableSingularityVerdict{};
  out.verdict.outcome = TableSingularity::out_of_range;
  out.verdict.message_id = kCovarianceOutOfRangeText;
  out.run = AnalysisRun{};
  out.run.outcome = AnalysisOutcome::singular;
  return out;
}

}  // namespace

TableAnalysisRun run_table_analysis(AnalysisState& state, bool correlation,
                                    const std::vector<std::string>& names) {
  TableAnalysisRun out;
  if (state.data_state <= kNoData || !counts_are_usable(state.sample_count, state.var_count)) {
    return out;  // run_analysis's no_data
  }
  const TableScale scale = table_scale(state);
  // The covariance VAR_MAT computes, on a copy: the state is not touched unless the run goes on.
  // Scaled variable by variable where the values lie near either end of the range (the test
  // is free of the units).
  const auto probe = std::make_unique<AnalysisState>(state);
  if (!scale.ordinary) scale_samples(*probe, scale.exponent);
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
  if (scale.ordinary) {
    out.run = run_analysis(state, correlation);
    if (out.run.outcome == AnalysisOutcome::done) apply_sign_rule(state);
    return out;
  }

  ExponentVector exponent = scale.exponent;
  if (!correlation) {
    // The covariance in the data's units must fit a double; then one power of two for every
    // variable, halfway between their own, scales the matrix by a power of four.
    bool fits = true;
    int low = exponent[1];
    int high = exponent[1];
    for (std::size_t i = 1; i <= n; ++i) {
      low = std::min(low, exponent[i]);
      high = std::max(high, exponent[i]);
      for (std::size_t j = 1; j <= n; ++j) {
        const double s = std::ldexp(probe->s_mat[i][j], exponent[i] + exponent[j]);
        if (!std::isfinite(s) || (i == j && !std::isnormal(s))) fits = false;
      }
    }
    if (fits && high - low > 2 * kOrdinaryExponent) fits = false;
    if (!fits) return out_of_range(out);
    exponent.fill((low + high) / 2);
  }
  auto work = std::make_unique<AnalysisState>(state);
  scale_samples(*work, exponent);
  out.run = run_analysis(*work, correlation);
  if (out.run.outcome != AnalysisOutcome::done) return out;
  if (!unscale_results(state, exponent, *work)) return out_of_range(out);
  apply_sign_rule(*work);
  state = *work;
  return out;
}

}  // namespace tesmera
