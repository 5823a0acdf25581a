#include "analysis/parallel_analysis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "analysis/parallel_wishart.h"
#include "analysis/random_deviates.h"
#include "analysis/var_mat.h"
#include "matrix/eigen_jacobi.h"
#include "matrix/usable_cpus.h"

namespace tesmera {

uint64_t parallel_analysis_draw_seed(uint64_t seed, uint64_t index) {
  uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double portable_log(double x) {
  // x = f * 2^e with f in [sqrt(1/2), sqrt(2)); log f = 2 atanh(z), z = (f - 1) / (f + 1),
  // |z| <= 0.172, by its series 2z (1 + w/3 + w^2/5 + ... + w^9/19), w = z^2 (the first term
  // left out is below 3e-17 of the sum), evaluated in pairs to keep the chain short; ln 2 in a
  // high part with trailing zeros, so that e * ln2_hi is exact, and a low part.
  int e = 0;
  double f = std::frexp(x, &e);
  if (f < 0.70710678118654752440) {
    f *= 2.0;
    --e;
  }
  const double z = (f - 1.0) / (f + 1.0);
  const double w = z * z;
  const double w2 = w * w;
  const double w4 = w2 * w2;
  const double q0 = 1.0 + w * (1.0 / 3.0);
  const double q1 = 1.0 / 5.0 + w * (1.0 / 7.0);
  const double q2 = 1.0 / 9.0 + w * (1.0 / 11.0);
  const double q3 = 1.0 / 13.0 + w * (1.0 / 15.0);
  const double q4 = 1.0 / 17.0 + w * (1.0 / 19.0);
  const double p = (q0 + w2 * q1) + w4 * ((q2 + w2 * q3) + w4 * q4);
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 0x3FE62E42FEE00000
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  const double ed = static_cast<double>(e);
  return ed * kLn2Hi + (2.0 * z * p + ed * kLn2Lo);
}

double nearest_rank_percentile(std::span<double> values, int percent) {
  std::sort(values.begin(), values.end());
  const auto count = static_cast<long long>(values.size());
  long long rank = (static_cast<long long>(percent) * count + 99) / 100;
  rank = std::clamp(rank, 1LL, count);
  return values[static_cast<size_t>(rank - 1)];
}

namespace {

bool variances_are_usable(int n, int16_t matrix_kind, const VarVector& variances) {
  if (matrix_kind == kCorrelation) return true;
  for (int v = 1; v <= n; ++v) {
    if (!std::isfinite(variances[static_cast<size_t>(v)]) ||
        !(variances[static_cast<size_t>(v)] > 0.0)) {
      return false;
    }
  }
  return true;
}

enum class DrawOutcome { done, not_converged, cancelled };

// Draws [first, last) into eig[draw * n + k - 1], each row descending. One scratch state, on
// the heap (it is some 350 KB), serves all draws of the block. Blocks run side by side: VAR_MAT
// and eigen_jacobi keep no state outside their arguments.
DrawOutcome run_draws(int m, int n, int16_t matrix_kind, const VarVector& variances,
                      const ParallelAnalysisOptions& options, int first, int last,
                      std::vector<double>& eig) {
  auto scratch = std::make_unique<AnalysisState>();
  VarVector values{};
  VarMatrix vectors{};
  const auto nn = static_cast<size_t>(n);
  for (int draw = first; draw < last; ++draw) {
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
      return DrawOutcome::cancelled;
    }
    fill_parallel_analysis_draw(*scratch, m, n, matrix_kind, variances, options.seed,
                                static_cast<uint64_t>(draw));
    VAR_MAT(*scratch);
    int16_t status = 0;
    eigen_jacobi(static_cast<int16_t>(n), scratch->s_mat, values, vectors, status);
    if (status != kJacobiOk) return DrawOutcome::not_converged;
    double* row = eig.data() + static_cast<size_t>(draw) * nn;
    for (size_t k = 0; k < nn; ++k) row[k] = values[k + 1];
    std::sort(row, row + nn, [](double a, double b) { return a > b; });
  }
  return DrawOutcome::done;
}

}  // namespace

void fill_parallel_analysis_draw(AnalysisState& state, int m, int n, int16_t matrix_kind,
                                 const VarVector& variances, uint64_t seed, uint64_t index) {
  state.sample_count = static_cast<int16_t>(m);
  state.var_count = static_cast<int16_t>(n);
  state.matrix_kind = matrix_kind;
  VarVector sd{};
  for (int v = 1; v <= n; ++v) {
    sd[static_cast<size_t>(v)] =
        matrix_kind == kCorrelation ? 1.0 : std::sqrt(variances[static_cast<size_t>(v)]);
  }
  DeviateSource deviates(parallel_analysis_draw_seed(seed, index));
  for (int s = 1; s <= m; ++s) {
    auto& row = state.x_raw[static_cast<size_t>(s)];
    for (int v = 1; v <= n; ++v) {
      row[static_cast<size_t>(v)] = sd[static_cast<size_t>(v)] * deviates.normal();
    }
  }
}

ParallelAnalysisResult parallel_analysis(int m, int n, int16_t matrix_kind,
                                         const VarVector& variances,
                                         const ParallelAnalysisOptions& options) {
  ParallelAnalysisResult result;
  result.var_count = n;
  result.seed = options.seed;
  result.draws = options.draws;
  result.percent = options.percent;
  if (!counts_are_usable(m, n) || options.draws < 1 || options.percent < 1 ||
      options.percent > 100) {
    result.status = AnalysisOutcome::no_data;
    return result;
  }
  if (!variances_are_usable(n, matrix_kind, variances)) {
    result.status = AnalysisOutcome::singular;
    return result;
  }

  const int draws = options.draws;
  const auto nn = static_cast<size_t>(n);
  std::vector<double> eig(static_cast<size_t>(draws) * nn);

  int threads = options.threads > 0 ? options.threads
                                    : static_cast<int>(usable_cpus());
  threads = std::clamp(threads, 1, draws);

  // Contiguous blocks of draws; each draw lands in its own row, so the split does not matter.
  std::vector<DrawOutcome> outcomes(static_cast<size_t>(threads), DrawOutcome::done);
  auto block = [&](int t) {
    const int first = static_cast<int>(static_cast<long long>(draws) * t / threads);
    const int last = static_cast<int>(static_cast<long long>(draws) * (t + 1) / threads);
    outcomes[static_cast<size_t>(t)] =
        run_draws(m, n, matrix_kind, variances, options, first, last, eig);
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) workers.emplace_back(block, t);
    block(0);
  }

  for (DrawOutcome outcome : outcomes) {
    if (outcome == DrawOutcome::cancelled) {
      result.status = AnalysisOutcome::cancelled;
      return result;
    }
  }
  for (DrawOutcome outcome : outcomes) {
    if (outcome == DrawOutcome::not_converged) {
      result.status = AnalysisOutcome::not_converged;
      return result;
    }
  }

  std::vector<double> column(static_cast<size_t>(draws));
  for (size_t k = 0; k < nn; ++k) {
    for (size_t d = 0; d < static_cast<size_t>(draws); ++d) column[d] = eig[d * nn + k];
    result.threshold[k + 1] = nearest_rank_percentile(column, options.percent);
  }
  result.status = AnalysisOutcome::done;
  return result;
}

ParallelAnalysisResult parallel_analysis(const AnalysisState& state,
                                         const ParallelAnalysisOptions& options) {
  VarVector variances{};
  const int n = state.var_count;
  if (n >= 1 && n <= kMaxVars) {
    for (int v = 1; v <= n; ++v) {
      variances[static_cast<size_t>(v)] = state.x_dev[0][static_cast<size_t>(v)];
    }
  }
  return parallel_analysis(state.sample_count, n, state.matrix_kind, variances, options);
}

const char* parallel_analysis_method_name(ParallelAnalysisMethod method) {
  return method == ParallelAnalysisMethod::wishart ? "wishart" : "data";
}

ParallelAnalysisResult parallel_analysis_line(std::uint64_t m, int n, bool correlation,
                                              const std::vector<double>& variances,
                                              const ParallelAnalysisOptions& options) {
  if (m <= static_cast<std::uint64_t>(kMaxSamples) && counts_are_usable(static_cast<int>(m), n)) {
    VarVector one_based{};
    for (int v = 1; v <= n; ++v) {
      const auto i = static_cast<size_t>(v - 1);
      one_based[static_cast<size_t>(v)] = i < variances.size() ? variances[i] : 0.0;
    }
    return parallel_analysis(static_cast<int>(m), n, correlation ? kCorrelation : kCovariance,
                             one_based, options);
  }
  return parallel_analysis_wishart(m, n, correlation, variances, options);
}

}  // namespace tesmera
