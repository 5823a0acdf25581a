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

#include "analysis/eigen_order.h"
#include "large/large_table.h"

namespace tesmera::large {

/// The most variables the large engine takes.
inline constexpr std::size_t kMaxLargeVariables = 500;
/// Up to this many kept rows, the results carry every sample's label and scores.
inline constexpr std::uint64_t kMaxListedSamples = 1000;

struct LargeResults {
  bool correlation = false;
  std::size_t n = 0;
  std::uint64_t sample_count = 0;  ///< the kept rows
  std::uint64_t data_rows = 0;
  std::uint64_t excluded_count = 0;
  std::vector<std::uint64_t> excluded_rows;  ///< data row numbers, the first ones
  std::vector<std::string> variable_names;
  bool has_groups = false;
  std::vector<double> mean;         ///< n
  std::vector<double> sd;           ///< n, with the divisor m
  std::vector<double> dispersion;   ///< n x n row-major
  std::vector<double> eigenvalues;  ///< descending
  std::vector<double> contributions;
  std::vector<double> cumulative;
  std::vector<double> eigenvectors;  ///< n x n row-major: (v, k) is variable v of component k
  double determinant = 0.0;          ///< the product of the eigenvalues
  int sweeps = 0;
  long long rotations = 0;
  double max_relative_off_diagonal = 0.0;
  double threshold = 0.0;
  unsigned threads = 1;
  /// Every sample's label, group and scores, when there are at most kMaxListedSamples.
  std::optional<std::vector<ScoredRow>> samples;

  double vector(std::size_t v, std::size_t k) const { return eigenvectors[v * n + k]; }
  /// eigenvector * sqrt(eigenvalue); 0 for a negative eigenvalue, as the exact engine's.
  double loading(std::size_t v, std::size_t k) const;
};

enum class LargeOutcome { done, constant_variable, nearly_dependent, not_converged };

struct LargeRun {
  LargeOutcome outcome = LargeOutcome::done;
  std::string message;  ///< the refusal, in Japanese
};

/// The analysis of `summary`'s moments; `names` are the variables' names.
LargeRun analyse_moments(const StreamSummary& summary, const std::vector<std::string>& names,
                         bool correlation, unsigned threads, LargeResults& out);

/// What the score pass computes for these results: correlation scores from the standardised
/// values, covariance scores from the raw values, as the exact engine's.
ScoreBasis score_basis(const LargeResults& results);

}  // namespace tesmera::large
