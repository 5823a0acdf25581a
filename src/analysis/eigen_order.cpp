/*
 * Gives eigenpairs a reproducible order and sign. One function only decides whether a vector
 * flips; the other two apply that decision, one to 0-based arrays that it also ranks, the other to
 * the 1-based state tables, where the scores must change sign together with their vector.
 */
#include "analysis/eigen_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/table_index.h"

namespace tesmera {

bool sign_rule_flips(std::span<const double> vector) {
  double top = 0.0;
  for (double x : vector) top = std::max(top, std::fabs(x));
  std::size_t largest = 0;
  // Stops at the first component within the tie of the maximum. For (-0.70710678118,
  // 0.70710678119) the threshold is about 0.70710677412, so index 0 is chosen and the vector
  // flips, although the second magnitude is larger.
  while (largest + 1 < vector.size() && std::fabs(vector[largest]) < top * (1.0 - kSignRuleTie)) {
    ++largest;
  }
  return !vector.empty() && vector[largest] < 0.0;
}

void rank_and_sign(std::size_t n, std::vector<double>& values, std::vector<double>& vectors) {
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorting indices instead of values keeps each value tied to its column: values (1, 3, 3) give
  // the order (1, 2, 0). The values must hold no NaN, which would break the ordering the sort
  // relies on.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
  std::vector<double> ranked(n);
  std::vector<double> ranked_vectors(n * n);
  std::vector<double> column(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t from = order[k];
    ranked[k] = values[from];
    for (std::size_t v = 0; v < n; ++v) column[v] = vectors[v * n + from];
    const double sign = sign_rule_flips(column) ? -1.0 : 1.0;
    for (std::size_t v = 0; v < n; ++v) ranked_vectors[v * n + k] = sign * column[v];
  }
  values = std::move(ranked);
  vectors = std::move(ranked_vectors);
}

void apply_sign_rule(AnalysisState& state) {
  if (state.data_state != kHasResults ||
      !counts_are_usable(state.sample_count, state.var_count)) {
    return;
  }
  const std::size_t n = ix(state.var_count);
  const std::size_t m = ix(state.sample_count);
  VarVector column{};
  for (std::size_t k = 1; k <= n; ++k) {
    // The tables count from 1 and the rule's span from 0, so components move down one place.
    for (std::size_t v = 1; v <= n; ++v) column[v - 1] = state.eig_vec[v][k];
    if (!sign_rule_flips(std::span<const double>(column.data(), n))) continue;
    for (std::size_t v = 1; v <= n; ++v) state.eig_vec[v][k] = -state.eig_vec[v][k];
    // 0 - s: -s for every score but a zero, which stays +0 as a sum starting at +0 leaves it.
    for (std::size_t s = 1; s <= m; ++s) state.pc_score[s][k] = 0.0 - state.pc_score[s][k];
  }
}

}  // namespace tesmera
