#include "analysis/var_mat.h"

#include <cmath>

#include "core/table_index.h"

namespace tesmera {

// The passes run one after the other over the whole data: means, then deviations and variances,
// then standardised values, then the off-diagonal sums. Within a pass the variables are walked
// side by side, sample by sample (the tables are stored by sample); every sum still starts from
// 0 and takes its terms in sample order, so each value has the bits of a variable-by-variable
// walk.
void VAR_MAT(AnalysisState& state) {
  const int var_count = state.var_count;
  const int sample_count = state.sample_count;
  if (var_count < 0 || var_count > kMaxVars || sample_count < 0 || sample_count > kMaxSamples)
    return;  // never outside the tables
  const std::size_t n = ix(var_count);
  const std::size_t m = ix(sample_count);
  const double count = static_cast<double>(sample_count);
  const bool correlation = state.matrix_kind == kCorrelation;
  auto& x_raw = state.x_raw;
  auto& x_dev = state.x_dev;
  auto& x_std = state.x_std;
  auto& s_mat = state.s_mat;

  // Means, into row 0 of x_raw.
  VarVector sum{};
  for (std::size_t s = 1; s <= m; ++s)
    for (std::size_t v = 1; v <= n; ++v) sum[v] += x_raw[s][v];
  for (std::size_t v = 1; v <= n; ++v) x_raw[0][v] = sum[v] / count;

  // Deviations and population variances (row 0 of x_dev, and the diagonal).
  sum = {};
  for (std::size_t s = 1; s <= m; ++s) {
    for (std::size_t v = 1; v <= n; ++v) {
      const double d = x_raw[s][v] - x_raw[0][v];
      x_dev[s][v] = d;
      sum[v] += d * d;
    }
  }
  for (std::size_t v = 1; v <= n; ++v) {
    x_dev[0][v] = sum[v] / count;
    s_mat[v][v] = x_dev[0][v];
  }

  // Standardised values, for both kinds, and their mean squares in row 0 of x_std. With the
  // correlation kind the diagonal is that computed mean square, 1 only up to rounding.
  VarVector sd{};
  for (std::size_t v = 1; v <= n; ++v) sd[v] = std::sqrt(x_dev[0][v]);
  sum = {};
  for (std::size_t s = 1; s <= m; ++s) {
    for (std::size_t v = 1; v <= n; ++v) {
      const double z = x_dev[s][v] / sd[v];
      x_std[s][v] = z;
      sum[v] += z * z;
    }
  }
  for (std::size_t v = 1; v <= n; ++v) {
    x_std[0][v] = sum[v] / count;
    if (correlation) s_mat[v][v] = x_std[0][v];
  }

  // Off-diagonal elements: the sum of deviation products over the samples divided by m, formed
  // below the diagonal and copied above it, so the matrix is exactly symmetric; for the
  // correlation kind then divided by sqrt(var_i * var_j) and copied again.
  VarMatrix cross{};  // cross[j][i], j > i
  for (std::size_t s = 1; s <= m; ++s) {
    const auto& row = x_dev[s];
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = i + 1; j <= n; ++j) cross[j][i] += row[i] * row[j];
  }
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = i + 1; j <= n; ++j) {
      s_mat[j][i] = cross[j][i] / count;
      s_mat[i][j] = s_mat[j][i];
      if (correlation) {
        // The product of two variances leaves the range of a double long before either does
        // (data around 1e100 or 1e-100): then the roots are taken apart. Where the product is
        // an ordinary number it stays the divisor, so ordinary data keep their bits.
        const double product = x_dev[0][i] * x_dev[0][j];
        s_mat[j][i] /= std::isnormal(product) ? std::sqrt(product)
                                              : std::sqrt(x_dev[0][i]) * std::sqrt(x_dev[0][j]);
        s_mat[i][j] = s_mat[j][i];
      }
    }
  }
}

}  // namespace tesmera
