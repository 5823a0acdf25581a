#pragma once
// Parallel analysis: how large would each ranked eigenvalue come out if the variables were
// independent? For each component k, the 95th percentile of the k-th largest eigenvalue over
// 1000 simulated data sets of the data's own size (m samples x n variables), drawn from
// independent normal variables with the data's own population variances (variance 1 for the
// correlation kind), each analysed with the program's own VAR_MAT and eigen_jacobi (no
// determinant test). An eigenvalue of the data above its line stands out from noise.
//
// The draws are reproducible from one seed on every machine and for any thread count:
// - draw i (0-based) seeds a std::mt19937_64 (defined bit for bit by the C++ standard) with
//   the (i+1)-th output of SplitMix64 started at the seed;
// - uniform reals are (engine() >> 11) * 2^-53, in [0, 1);
// - normal deviates come from Marsaglia's polar method, written out here (the standard
//   library's normal_distribution differs between library vendors): u = 2a - 1, v = 2b - 1,
//   rejected unless 0 < s = u*u + v*v < 1, then u*f and v*f with f = sqrt(-2 ln s / s), where
//   ln is portable_log below (a system's log may round differently; sqrt may not);
// - the values fill x_raw sample by sample, variable by variable within a sample, each deviate
//   multiplied by the variable's standard deviation.
// The percentile is the nearest-rank one: of N values sorted ascending, the value at 1-based
// rank ceil(P * N / 100) (rank 950 of 1000 for P = 95).
//
// That is the "data" method, for tables within the exact engine's limits. The line depends only
// on m, n, the kind and the variances, so tables of any size get it from the "wishart" method
// (analysis/parallel_wishart.h), which draws each dispersion matrix directly;
// parallel_analysis_line chooses between the two.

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
  int draws = kParallelAnalysisDraws;    ///< simulated data sets, at least 1
  int percent = kParallelAnalysisPercent;  ///< nearest-rank percentile, 1..100
  int threads = 0;  ///< worker threads; 0 = one per hardware thread; the result does not depend on it
  const std::atomic<bool>* cancel = nullptr;  ///< when set and it becomes true, stop early
};

/// How a line was drawn: from simulated data ("data") or from Wishart matrices ("wishart").
enum class ParallelAnalysisMethod { data, wishart };

/// "data" or "wishart", for outputs that name the method.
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
  ParallelAnalysisMethod method = ParallelAnalysisMethod::data;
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
/// the correlation kind). Within 2..1000 samples and 2..10 variables the data method, bit for
/// bit parallel_analysis above; beyond them the Wishart method (parallel_analysis_wishart).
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

/// Fills x_raw(1..m, 1..n) of `state` with draw `index` of the scheme above, and sets its
/// counts and kind.
void fill_parallel_analysis_draw(AnalysisState& state, int m, int n, int16_t matrix_kind,
                                 const VarVector& variances, uint64_t seed, uint64_t index);

}  // namespace tesmera
