#pragma once
// How many components stand out: the Kaiser rule (an eigenvalue above 1 for the correlation
// kind, above the mean eigenvalue for the covariance kind), parallel analysis (an eigenvalue
// above the line of eigenvalues that independent variables of the same size would give) and the
// cumulative contribution (the fewest components that keep 80 % of the total variance).

#include <optional>
#include <string>

#include "analysis/loadings.h"
#include "analysis/parallel_analysis.h"
#include "core/analysis_state.h"
#include "core/texts.h"

namespace tesmera {

/// The share of the total variance that the cumulative rule asks the kept components for.
inline constexpr double kCumulativeShare = 0.8;

/// An eigenvalue counts as above the Kaiser line only when it exceeds level * (1 + this). An
/// eigenvalue on the line (all variances equal, a correlation matrix with an eigenvalue of 1)
/// comes out of the solver and the mean within some n * eps of it, above or below depending on
/// the machine's rounding; 1e-12 lies well above that for the few hundred variables the tables
/// have (500 * eps = 1.1e-13) and far below any difference that matters to the count.
inline constexpr double kKaiserTieTolerance = 1e-12;

/// True when `eigenvalue` counts as above the Kaiser line `level` (level > 0).
bool above_kaiser_level(double eigenvalue, double level);

/// The Kaiser line of the results: 1 for the correlation kind, the mean eigenvalue
/// (eig_val(0) / n) for the covariance kind.
double kaiser_level(const AnalysisState& results);

/// The leading components whose eigenvalue lies above the Kaiser line (above_kaiser_level).
int kaiser_count(const AnalysisState& results);

/// The leading components whose eigenvalue lies above the parallel-analysis line; none when
/// the line was not drawn (its status is not done) or belongs to other counts.
std::optional<int> parallel_count(const AnalysisState& results, const ParallelAnalysisResult& line);

/// The fewest leading components whose cumulative contribution reaches `share` (a fraction);
/// all n when rounding keeps the last one just below it.
int cumulative_count(const AnalysisState& results, double share = kCumulativeShare);

/// The three rules side by side.
struct RetentionCounts {
  int kaiser = 0;
  std::optional<int> parallel;  ///< none when the parallel-analysis line was not drawn
  int cumulative80 = 0;
};

RetentionCounts retention_counts(const AnalysisState& results, const ParallelAnalysisResult& line);

/// The same rules on either engine's eigenvalues; `line` none when no parallel-analysis line
/// can be drawn for them (the large engine keeps no rows to draw it from).
double kaiser_level(const EigenSummary& summary);
int kaiser_count(const EigenSummary& summary);
std::optional<int> parallel_count(const EigenSummary& summary, const ParallelAnalysisResult& line);
int cumulative_count(const EigenSummary& summary, double share = kCumulativeShare);
RetentionCounts retention_counts(const EigenSummary& summary, const ParallelAnalysisResult* line);
Message kaiser_caption(const EigenSummary& summary);

/// The number of components to interpret when none was asked for: the parallel-analysis count
/// (the Kaiser count when that line was not drawn), at least 1, at least 2 for a rotation (one
/// component has nothing to rotate against), and at most `var_count`.
int default_components(const RetentionCounts& counts, int var_count, bool rotation);

/// The legend of the Kaiser line: "カイザー基準 (固有値 1)" or
/// "カイザー基準 (固有値の平均 0.7125)" (four significant digits).
Message kaiser_caption(const AnalysisState& results);

/// The caption of a parallel-analysis line: percentile, draws and seed.
Message parallel_caption(const ParallelAnalysisResult& line);

}  // namespace tesmera
