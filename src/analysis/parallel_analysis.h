#pragma once
// Parallel analysis: how large would each ranked eigenvalue come out if the variables were
// independent? For each component k, the 95th percentile of the k-th largest eigenvalue over
// 1000 random data sets of the data's own size (m samples x n variables), independent normal
// variables with the data's own population variances (variance 1 for the correlation kind).
// An eigenvalue of the data above its line stands out from noise.
//
// The line depends only on m, n, the kind and the variances, never on the data, so no data set
// is simulated: each draw's dispersion matrix is drawn from its exact law by Bartlett's
// decomposition (analysis/parallel_wishart.h), some n^2 / 2 deviates a draw instead of m n.
// The draws are reproducible from one seed on every machine and for any thread count:
// - draw i (0-based) seeds its own generator with the (i+1)-th output of SplitMix64 started at
//   the seed (analysis/random_deviates.h says what it draws);
// - the percentile is the nearest-rank one: of N values sorted ascending, the value at 1-based
//   rank ceil(P * N / 100) (rank 950 of 1000 for P = 95).
// parallel_analysis takes the tables within the exact engine's limits (any m >= 2),
// parallel_analysis_line tables of every size.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/analysis_outcome.h"
#include "analysis/loadings.h"
#include "core/analysis_state.h"

namespace tesmera {

/// The seed the program uses (and the chart's caption states).
inline constexpr uint64_t kParallelAnalysisSeed = 20240607;
inline constexpr int kParallelAnalysisDraws = 1000;
inline constexpr int kParallelAnalysisPercent = 95;

struct ParallelAnalysisOptions {
  uint64_t seed = kParallelAnalysisSeed;
  int draws = kParallelAnalysisDraws;    ///< random data sets (their matrices), at least 1
  int percent = kParallelAnalysisPercent;  ///< nearest-rank percentile, 1..100
  int threads = 0;  ///< worker threads; 0 = one per hardware thread; the result does not depend on it
  const std::atomic<bool>* cancel = nullptr;  ///< when set and it becomes true, stop early
};

/// How a line was drawn: from Wishart matrices ("wishart"), at every size.
enum class ParallelAnalysisMethod { wishart };

/// "wishart", for outputs that name the method.
const char* parallel_analysis_method_name(ParallelAnalysisMethod method);

struct ParallelAnalysisResult {
  /// done; no_data for counts outside 2..1000 x 2..10 or unusable options; singular for a
  /// variance that is not finite and > 0; not_converged when the eigen solver gave up on some
  /// draw (no line); cancelled.
  AnalysisOutcome status = AnalysisOutcome::no_data;
  int var_count = 0;
  uint64_t seed = 0;
  int draws = 0;
  int percent = 0;
  ParallelAnalysisMethod method = ParallelAnalysisMethod::wishart;
  ComponentVector threshold;  ///< 1..n: percentile of the k-th largest eigenvalue; index 0 unused
};

/// m samples of n variables with the given population variances (variances(1..n); ignored and
/// taken as 1 when `matrix_kind` is kCorrelation).
ParallelAnalysisResult parallel_analysis(int m, int n, int16_t matrix_kind,
                                         const VarVector& variances,
                                         const ParallelAnalysisOptions& options = {});

/// For the results in `state` after a successful run: its counts, its kind and the variances
/// of row 0 of x_dev.
ParallelAnalysisResult parallel_analysis(const AnalysisState& state,
                                         const ParallelAnalysisOptions& options = {});

/// The line for a table of any size: m samples of n variables, the correlation kind or the
/// covariance kind with the population variances `variances` (0-based, n of them; unused for
/// the correlation kind). Within 2..1000 samples and 2..10 variables bit for bit
/// parallel_analysis above; beyond them parallel_analysis_wishart (which needs m > n).
ParallelAnalysisResult parallel_analysis_line(std::uint64_t m, int n, bool correlation,
                                              const std::vector<double>& variances,
                                              const ParallelAnalysisOptions& options = {});

// The building blocks, for the tests.

/// The (index+1)-th output of SplitMix64 started at `seed`: the seed of draw `index`.
uint64_t parallel_analysis_draw_seed(uint64_t seed, uint64_t index);

/// Natural logarithm of a positive finite x from frexp, +, -, * and / alone: the same bits on
/// every IEEE-754 machine, within a few units in the last place of the exact value.
double portable_log(double x);

/// Nearest-rank percentile of `values` (sorted here, ascending); `values` must not be empty.
double nearest_rank_percentile(std::span<double> values, int percent);

}  // namespace tesmera
