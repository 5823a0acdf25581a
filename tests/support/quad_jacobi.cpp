/*
 * Rotates away the off-diagonal entries of a working copy one pair at a time and applies each
 * rotation to an accumulated matrix as well, whose columns become the eigenvectors. Sweeps end
 * when one passes without a rotation, or after 60. The diagonal is then ranked, and each value
 * goes out with its column.
 */
#include "quad_jacobi.h"

#include <quadmath.h>

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace tesmera::oracle {
namespace {

Quad magnitude(Quad x) { return x < 0 ? -x : x; }

}  // namespace

QuadEigen quad_jacobi(const std::vector<std::vector<double>>& matrix) {
  const size_t n = matrix.size();
  std::vector<std::vector<Quad>> a(n, std::vector<Quad>(n));
  std::vector<std::vector<Quad>> v(n, std::vector<Quad>(n, 0));
  for (size_t i = 0; i < n; ++i) {
    v[i][i] = 1;
    for (size_t j = i; j < n; ++j) a[i][j] = a[j][i] = static_cast<Quad>(matrix[i][j]);
  }
  // Far below any double's rounding, a little above quad's own (2^-113 ~ 1e-34).
  const Quad tolerance = static_cast<Quad>(1e-32);
  QuadEigen result;
  for (int sweep = 0; sweep < 60 && !result.converged; ++sweep) {
    bool rotated = false;
    for (size_t p = 0; p + 1 < n; ++p) {
      for (size_t q = p + 1; q < n; ++q) {
        const Quad apq = a[p][q];
        if (apq == 0) continue;
        // The bound scales with both diagonal entries, so tiny eigenvalues keep their relative
        // accuracy: for 4 and 1e-20 an entry is left alone only up to 2e-42.
        const Quad bound = tolerance * sqrtq(magnitude(a[p][p])) * sqrtq(magnitude(a[q][q]));
        if (magnitude(apq) <= bound) continue;
        rotated = true;
        // zeta = cot(2 phi); t = tan(phi), the smaller root, so that |phi| <= 45 degrees.
        const Quad zeta = (a[q][q] - a[p][p]) / (2 * apq);
        // A zero zeta counts as positive, so equal diagonals turn by 45 degrees: 2, 2 and apq = 1
        // give t = 1 and a new diagonal of 1 and 3.
        const Quad t = (zeta >= 0 ? 1 : -1) / (magnitude(zeta) + sqrtq(1 + zeta * zeta));
        const Quad c = 1 / sqrtq(1 + t * t);
        const Quad s = t * c;
        // Since 1 - c = s * tau, the updates below add a correction to the old entry instead of
        // multiplying it by c, which loses less to rounding.
        const Quad tau = s / (1 + c);
        a[p][p] -= t * apq;
        a[q][q] += t * apq;
        a[p][q] = a[q][p] = 0;
        for (size_t r = 0; r < n; ++r) {
          if (r != p && r != q) {
            const Quad arp = a[r][p];
            const Quad arq = a[r][q];
            a[r][p] = a[p][r] = arp - s * (arq + tau * arp);
            a[r][q] = a[q][r] = arq + s * (arp - tau * arq);
          }
          const Quad vrp = v[r][p];
          const Quad vrq = v[r][q];
          v[r][p] = vrp - s * (vrq + tau * vrp);
          v[r][q] = vrq + s * (vrp - tau * vrq);
        }
      }
    }
    // Sizes 0 and 1 have no pairs, so they converge in the first sweep.
    result.converged = !rotated;
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return a[x][x] > a[y][y]; });
  for (size_t k : order) {
    result.values.push_back(a[k][k]);
    std::vector<Quad> column(n);
    for (size_t r = 0; r < n; ++r) column[r] = v[r][k];
    result.vectors.push_back(column);
  }
  return result;
}

}  // namespace tesmera::oracle
