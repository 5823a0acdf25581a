#pragma once
// The large engine's analysis, from the streamed moments: the dispersion matrix (covariance
// with the divisor m, as the exact engine's, or correlation), its eigenpairs by the cyclic
// Jacobi solver, ranked by eigenvalue, each vector with a fixed sign, the contribution ratios,
// and the test for a matrix that cannot be analysed: a constant variable, or a smallest
// eigenvalue below n * eps * the largest (the variables of its eigenvector are then named).
//
// The sign rule: each eigenvector's component of largest magnitude is positive; components
// within a relative 1e-8 of the largest magnitude count as a tie, and the first of them is
// made positive. Applied to the exact engine's vectors it gives the same signs, so the
// two engines agree on tables both can analyse.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "large/large_table.h"
#include "results/results.h"

namespace tesmera::large {

/// The most variables the large engine takes.
inline constexpr std::size_t kMaxLargeVariables = 500;
enum class LargeOutcome { done, constant_variable, nearly_dependent, not_converged };

struct LargeRun {
  LargeOutcome outcome = LargeOutcome::done;
  std::string message;  ///< the refusal, in Japanese
};

/// The analysis of `summary`'s moments; `names` are the variables' names. Fills everything of
/// `out` but the scores, which are a pass of their own (score_pass.h).
LargeRun analyse_moments(const StreamSummary& summary, const std::vector<std::string>& names,
                         bool correlation, unsigned threads, Results& out);

/// Descending by value, the solver's order on ties; then the sign rule. `vectors` n x n
/// row-major, column k for values[k].
void rank_and_sign(std::size_t n, std::vector<double>& values, std::vector<double>& vectors);

/// What the score pass computes for these results: correlation scores from the standardised
/// values, covariance scores from the raw values, as the exact engine's.
ScoreBasis score_basis(const Results& results);

}  // namespace tesmera::large
