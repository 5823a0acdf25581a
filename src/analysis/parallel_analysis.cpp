/*
 * Checks and converts the inputs of a parallel analysis, then hands the drawing of the line to the
 * Wishart routines. Calls with a state or with counts that fit the fixed tables meet in the
 * parallel_analysis overload that validates them; larger ones go straight to
 * parallel_analysis_wishart. The seed, logarithm and percentile helpers depend on nothing but
 * their arguments.
 */
#include "analysis/parallel_analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/parallel_wishart.h"

namespace tesmera {

// The SplitMix64 mixing steps, in wrapping 64-bit arithmetic. The result depends on the seed and
// index alone, so draws may be made in any order, and different indices under one seed never
// collide because every step is reversible. Adding 1 to the index keeps seed 0 with index 0 from
// mixing a plain 0, which would stay 0.
uint64_t parallel_analysis_draw_seed(uint64_t seed, uint64_t index) {
  uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Expects a finite x above 0 and does not check it. For x = 8, frexp gives f = 0.5 and e = 4; f is
// below sqrt(1/2), so they become 1 and 3, z is 0 and the result is 3 ln 2, about 2.079.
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
  // The small terms are added together before the large exact product, so their low digits are not
  // lost early; regrouping would change the last bits.
  return ed * kLn2Hi + (2.0 * z * p + ed * kLn2Lo);
}

// Sorts the caller's values in place and needs at least one, since the clamp has no valid range
// for a count of 0. Integer arithmetic rounds the rank up: 95 percent of 50 values gives (4750 +
// 99) / 100 = 48, the value at index 47.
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

}  // namespace

ParallelAnalysisResult parallel_analysis(int m, int n, int16_t matrix_kind,
                                         const VarVector& variances,
                                         const ParallelAnalysisOptions& options) {
  ParallelAnalysisResult result;
  result.var_count = n;
  result.seed = options.seed;
  result.draws = options.draws;
  result.percent = options.percent;
  // The settings are already stored in the result, so a refused call still reports them. The
  // counts are checked before the variances are read, because n bounds that loop.
  if (!counts_are_usable(m, n) || options.draws < 1 || options.percent < 1 ||
      options.percent > 100) {
    result.status = AnalysisOutcome::no_data;
    return result;
  }
  if (!variances_are_usable(n, matrix_kind, variances)) {
    result.status = AnalysisOutcome::singular;
    return result;
  }
  const bool correlation = matrix_kind == kCorrelation;
  // Indexed from 0, unlike the variances, hence the v - 1 below. For the correlation kind the
  // entries stay at 1.
  std::vector<double> sd(static_cast<size_t>(n), 1.0);
  if (!correlation) {
    for (int v = 1; v <= n; ++v) {
      sd[static_cast<size_t>(v - 1)] = std::sqrt(variances[static_cast<size_t>(v)]);
    }
  }
  return wishart_line(static_cast<std::uint64_t>(m), n, correlation, sd, options.draws, options);
}

ParallelAnalysisResult parallel_analysis(const AnalysisState& state,
                                         const ParallelAnalysisOptions& options) {
  VarVector variances{};
  const int n = state.var_count;
  // Keeps the loop inside the row; an n outside the range leaves the variances at 0 and is passed
  // on for the overload to judge.
  if (n >= 1 && n <= kMaxVars) {
    for (int v = 1; v <= n; ++v) {
      variances[static_cast<size_t>(v)] = state.x_dev[0][static_cast<size_t>(v)];
    }
  }
  return parallel_analysis(state.sample_count, n, state.matrix_kind, variances, options);
}

const char* parallel_analysis_method_name(ParallelAnalysisMethod method) {
  static_cast<void>(method);  // one method now, the name kept for outputs that state it
  return "wishart";
}

ParallelAnalysisResult parallel_analysis_line(std::uint64_t m, int n, bool correlation,
                                              const std::vector<double>& variances,
                                              const ParallelAnalysisOptions& options) {
  // The size of m is compared before it is narrowed to int, so the order of the two tests matters.
  if (m <= static_cast<std::uint64_t>(kMaxSamples) && counts_are_usable(static_cast<int>(m), n)) {
    VarVector one_based{};
    for (int v = 1; v <= n; ++v) {
      const auto i = static_cast<size_t>(v - 1);
      // Shifts the 0-based input to the 1-based vector. A missing entry reads as 0, which ends as
      // singular for the covariance kind and is ignored for the correlation kind.
      one_based[static_cast<size_t>(v)] = i < variances.size() ? variances[i] : 0.0;
    }
    return parallel_analysis(static_cast<int>(m), n, correlation ? kCorrelation : kCovariance,
                             one_based, options);
  }
  return parallel_analysis_wishart(m, n, correlation, variances, options);
}

}  // namespace tesmera
