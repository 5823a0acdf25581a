/*
 * Goes through the rows twice, since the means must be complete before any deviation is taken; the
 * table needs at least one row.
 */
#include "quad_moments.h"

namespace tesmera::oracle {

std::vector<std::vector<Quad>> quad_comoments(const std::vector<std::vector<double>>& rows) {
  const std::size_t n = rows.front().size();
  const Quad m = static_cast<Quad>(rows.size());
  std::vector<Quad> mean(n, 0);
  for (const auto& row : rows) {
    for (std::size_t v = 0; v < n; ++v) mean[v] += row[v];
  }
  for (auto& x : mean) x /= m;
  std::vector<std::vector<Quad>> c(n, std::vector<Quad>(n, 0));
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < n; ++i) {
      // Both triangles are filled, and the sums stay undivided by m.
      for (std::size_t j = 0; j < n; ++j) c[i][j] += (row[i] - mean[i]) * (row[j] - mean[j]);
    }
  }
  return c;
}

}  // namespace tesmera::oracle
