#pragma once
// The table analysis from the streamed moments: the dispersion matrix (covariance with the
// divisor m, as the exact engine's, or correlation), the table test of every size
// (analysis/table_singularity.h: constant variables and near-null directions of the
// correlation-scaled matrix, free of the units), the eigenpairs by the one-sided Jacobi solver on a
// pivoted Cholesky factor (matrix/cholesky_jacobi.h), ranked and signed by the one sign rule (analysis/eigen_order.h), and the contribution ratios.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/eigen_order.h"
#include "large/large_table.h"
#include "results/results.h"

namespace tesmera::large {

/// The most variables the large engine takes.
inline constexpr std::size_t kMaxLargeVariables = 500;
enum class LargeOutcome {
  done,
  constant_variable,
  nearly_dependent,
  not_converged,
  /// the covariance kind's values do not fit a double (the correlation kind's do)
  out_of_range
};

struct LargeRun {
  LargeOutcome outcome = LargeOutcome::done;
  Message what;  ///< the refusal
};

/// The analysis of `summary`'s moments; `names` are the variables' names. Fills everything of
/// `out` but the scores, which are a pass of their own (score_pass.h). The co-moments are
/// divided by `divisor` (m - 1 only with two rows or more).
LargeRun analyse_moments(const StreamSummary& summary, const std::vector<std::string>& names,
                         bool correlation, unsigned threads, Results& out,
                         Divisor divisor = Divisor::m);

/// What the score pass computes for these results: correlation scores from the standardised
/// values, covariance scores from the raw values, as the exact engine's.
ScoreBasis score_basis(const Results& results);

}  // namespace tesmera::large
