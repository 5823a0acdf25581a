#include "analysis/var_mat.h"

#include <cmath>

namespace tesmera {

// Each pass runs over the whole data before the next starts, and every sum starts from 0 and
// takes its terms in sample order.
void VAR_MAT(AnalysisState& state) {
  const int n = state.var_count;
  const int m = state.sample_count;
  if (n < 0 || n > kMaxVars || m < 0 || m > kMaxSamples) return;  // never outside the tables
  const double count = static_cast<double>(m);
  const bool correlation = state.matrix_kind == kCorrelation;
  auto& x_raw = state.x_raw;
  auto& x_dev = state.x_dev;
  auto& x_std = state.x_std;
  auto& s_mat = state.s_mat;

  // Aggregates.
  for (int v = 1; v <= n; ++v) {
    x_raw[0][v] = 0.0;
    x_std[0][v] = 0.0;
    x_dev[0][v] = 0.0;
  }
  // Lower triangle, where the off-diagonal sums accumulate.
  for (int i = 1; i <= n - 1; ++i)
    for (int j = i + 1; j <= n; ++j) s_mat[j][i] = 0.0;

  // Means.
  for (int v = 1; v <= n; ++v) {
    for (int s = 1; s <= m; ++s) x_raw[0][v] += x_raw[s][v];
    x_raw[0][v] /= count;
  }

  // Deviations and population variances.
  for (int v = 1; v <= n; ++v) {
    for (int s = 1; s <= m; ++s) {
      x_dev[s][v] = x_raw[s][v] - x_raw[0][v];
      x_dev[0][v] += x_dev[s][v] * x_dev[s][v];
    }
    x_dev[0][v] /= count;
    s_mat[v][v] = x_dev[0][v];
  }

  // Standardised values, for both kinds; with the correlation kind the diagonal is their
  // computed mean square, which is 1 only up to rounding.
  for (int v = 1; v <= n; ++v) {
    const double sd = std::sqrt(x_dev[0][v]);
    for (int s = 1; s <= m; ++s) {
      x_std[s][v] = x_dev[s][v] / sd;
      x_std[0][v] += x_std[s][v] * x_std[s][v];
    }
    x_std[0][v] /= count;
    if (correlation) s_mat[v][v] = x_std[0][v];
  }

  // Off-diagonal elements, formed below the diagonal and copied above it: exactly symmetric.
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      double sum = s_mat[j][i];  // cleared above; a local keeps the running sum in a register
      for (int s = 1; s <= m; ++s) sum += x_dev[s][i] * x_dev[s][j];
      s_mat[j][i] = sum / count;
      s_mat[i][j] = s_mat[j][i];
      if (correlation) {
        s_mat[j][i] /= std::sqrt(x_dev[0][i] * x_dev[0][j]);
        s_mat[i][j] = s_mat[j][i];
      }
    }
  }
}

}  // namespace tesmera
