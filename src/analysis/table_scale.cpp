/*
 * Finds a power of two for each variable, divides the samples by it, and after the analysis
 * multiplies the results back by the power their units call for. run_table_analysis calls the
 * three steps in that order on copies of the state, and the same exponents must reach both
 * scalings. A correlation run may use a different exponent per variable, while a covariance run
 * needs them all equal.
 */
#include "analysis/table_scale.h"

#include <algorithm>
#include <cmath>

#include "core/power_scale.h"
#include "core/table_index.h"

namespace tesmera {

TableScale table_scale(const AnalysisState& state) {
  TableScale scale;
  const std::size_t n = ix(state.var_count);
  const std::size_t m = ix(state.sample_count);
  for (std::size_t v = 1; v <= n; ++v) {
    double largest = 0.0;
    // A NaN sample is passed over, since std::max keeps its first argument when the comparison
    // fails.
    for (std::size_t s = 1; s <= m; ++s) largest = std::max(largest, std::fabs(state.x_raw[s][v]));
    const int e = scale_exponent(largest);
    scale.exponent[v] = e;
    if (largest > 0.0 && (e > kOrdinaryExponent || e < -kOrdinaryExponent)) {
      scale.ordinary = false;
    }
  }
  return scale;
}

void scale_samples(AnalysisState& state, const ExponentVector& exponent) {
  const std::size_t n = ix(state.var_count);
  const std::size_t m = ix(state.sample_count);
  for (std::size_t s = 1; s <= m; ++s) {
    for (std::size_t v = 1; v <= n; ++v) {
      // Works in place, so a second call would scale again; with exponent 500 a value of 2^500
      // becomes 1.
      state.x_raw[s][v] = std::ldexp(state.x_raw[s][v], -exponent[v]);
    }
  }
}

// On false, `scaled` is left partly converted and must be discarded, as run_table_analysis does.
bool unscale_results(const AnalysisState& original, const ExponentVector& exponent,
                     AnalysisState& scaled) {
  const std::size_t n = ix(original.var_count);
  const std::size_t m = ix(original.sample_count);
  const bool correlation = scaled.matrix_kind == kCorrelation;
  auto e = [&](std::size_t v) { return exponent[v]; };
  for (std::size_t s = 1; s <= m; ++s) {
    for (std::size_t v = 1; v <= n; ++v) {
      scaled.x_raw[s][v] = original.x_raw[s][v];
      scaled.x_dev[s][v] = std::ldexp(scaled.x_dev[s][v], e(v));
    }
  }
  for (std::size_t v = 1; v <= n; ++v) {
    scaled.x_raw[0][v] = std::ldexp(scaled.x_raw[0][v], e(v));
    // Variances are squares, so they take the exponent twice; x_std has no units and stays as it
    // is.
    scaled.x_dev[0][v] = std::ldexp(scaled.x_dev[0][v], 2 * e(v));
  }
  if (correlation) return true;  // the matrix, its eigenpairs and the scores are free of units
  const int c = e(1);  // one exponent for every variable
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= n; ++j) {
      scaled.s_mat[i][j] = std::ldexp(scaled.s_mat[i][j], 2 * c);
      // The inverse goes the opposite way: with c = 3, s_mat is multiplied by 64 and inv_mat
      // divided by 64.
      scaled.inv_mat[i][j] = std::ldexp(scaled.inv_mat[i][j], -2 * c);
      if (!std::isfinite(scaled.s_mat[i][j])) return false;
    }
  }
  for (std::size_t k = 0; k <= n; ++k) {
    scaled.eig_val[k] = std::ldexp(scaled.eig_val[k], 2 * c);
    if (!std::isfinite(scaled.eig_val[k])) return false;
  }
  // The determinant may leave the range where the matrix does not: it is reported as such.
  scaled.det_val = std::ldexp(scaled.det_val, 2 * c * static_cast<int>(n));
  // Scores are linear in the data, so they take the exponent once.
  for (std::size_t s = 1; s <= m; ++s) {
    for (std::size_t k = 1; k <= n; ++k) {
      scaled.pc_score[s][k] = std::ldexp(scaled.pc_score[s][k], c);
      if (!std::isfinite(scaled.pc_score[s][k])) return false;
    }
  }
  return true;
}

}  // namespace tesmera
