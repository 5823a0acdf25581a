/*
 * Simulates data sets one after another in a single reused state and turns their eigenvalues into
 * one threshold per rank. Each pass must refill the state before VAR_MAT, and eigen_jacobi then
 * works on the s_mat of that same draw. The state's arrays are used from index 1, the ranked lists
 * from 0.
 */
#include "simulated_parallel_line.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/parallel_analysis.h"
#include "analysis/random_deviates.h"
#include "analysis/var_mat.h"
#include "matrix/eigen_jacobi.h"

namespace tesmera::testing {

void fill_simulated_draw(AnalysisState& state, int m, int n, int16_t matrix_kind,
                         const VarVector& variances, uint64_t seed, uint64_t index) {
  state.sample_count = static_cast<int16_t>(m);
  state.var_count = static_cast<int16_t>(n);
  state.matrix_kind = matrix_kind;
  VarVector sd{};
  for (int v = 1; v <= n; ++v) {
    sd[static_cast<size_t>(v)] =
        matrix_kind == kCorrelation ? 1.0 : std::sqrt(variances[static_cast<size_t>(v)]);
  }
  // A fresh source per draw lets any index be regenerated without running the earlier ones.
  DeviateSource deviates(parallel_analysis_draw_seed(seed, index));
  for (int s = 1; s <= m; ++s) {
    auto& row = state.x_raw[static_cast<size_t>(s)];
    // Swapping the two loops would put the deviates in other cells and change the data for a given
    // seed.
    for (int v = 1; v <= n; ++v) {
      row[static_cast<size_t>(v)] = sd[static_cast<size_t>(v)] * deviates.normal();
    }
  }
}

std::vector<double> simulated_parallel_line(int m, int n, int16_t matrix_kind,
                                            const VarVector& variances, uint64_t seed, int draws,
                                            int percent) {
  auto scratch = std::make_unique<AnalysisState>();  // some 350 KB: not on the stack
  const auto nn = static_cast<size_t>(n);
  std::vector<std::vector<double>> ranked(nn, std::vector<double>(static_cast<size_t>(draws)));
  VarVector values{};
  VarMatrix vectors{};
  for (int draw = 0; draw < draws; ++draw) {
    fill_simulated_draw(*scratch, m, n, matrix_kind, variances, seed, static_cast<uint64_t>(draw));
    VAR_MAT(*scratch);
    int16_t status = 0;
    eigen_jacobi(static_cast<int16_t>(n), scratch->s_mat, values, vectors, status);
    // One failed solve drops the whole line, since its slots in `ranked` would stay 0.0 and
    // distort the percentiles.
    if (status != kJacobiOk) return {};
    std::vector<double> row(values.begin() + 1, values.begin() + 1 + n);
    std::sort(row.begin(), row.end(), [](double a, double b) { return a > b; });
    // Eigenvalues 0.7, 1.8, 0.5 are sorted to 1.8, 0.7, 0.5, so ranked[0] receives 1.8 for this
    // draw.
    for (size_t k = 0; k < nn; ++k) ranked[k][static_cast<size_t>(draw)] = row[k];
  }
  std::vector<double> line(nn);
  for (size_t k = 0; k < nn; ++k) line[k] = nearest_rank_percentile(ranked[k], percent);
  return line;
}

}  // namespace tesmera::testing
