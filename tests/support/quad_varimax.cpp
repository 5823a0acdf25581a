/*
 * Scales the rows to unit length, turns pairs of columns until the largest angle of a sweep is
 * negligible, then restores the lengths and settles signs and column order. Each turn, flip and
 * reordering is made in the rotation matrix too, so it keeps mapping the input to the output. The
 * starting loadings can come from the eigen solver, by way of quad_loadings.
 */
#include "quad_varimax.h"

#include <quadmath.h>

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace tesmera::oracle {
namespace {

Quad magnitude(Quad x) { return x < 0 ? -x : x; }

}  // namespace

// Sums over the columns the variance of the squared entries. For the rows (1, 0) and (0, 1) each
// column gives 1/2 - 1/4, so the result is 1/2. The width is taken from the first row, so the
// others must be at least as long.
Quad quad_varimax_criterion(const QuadRows& rows) {
  if (rows.empty()) return 0;
  const size_t p = rows.size();
  const size_t k = rows[0].size();
  Quad v = 0;
  for (size_t j = 0; j < k; ++j) {
    Quad second = 0;
    Quad fourth = 0;
    for (size_t i = 0; i < p; ++i) {
      const Quad sq = rows[i][j] * rows[i][j];
      second += sq;
      fourth += sq * sq;
    }
    const Quad mean = second / static_cast<Quad>(p);
    v += fourth / static_cast<Quad>(p) - mean * mean;
  }
  return v;
}

QuadVarimax quad_varimax(const QuadRows& loadings) {
  QuadVarimax result;
  const size_t p = loadings.size();
  if (p == 0) return result;
  const size_t k = loadings[0].size();
  const Quad pq = static_cast<Quad>(p);

  std::vector<Quad> length(p, 1);
  QuadRows x = loadings;
  for (size_t i = 0; i < p; ++i) {
    Quad sum = 0;
    for (size_t j = 0; j < k; ++j) sum += loadings[i][j] * loadings[i][j];
    // A row of zeros keeps length 1, which avoids a division by zero and leaves the row as it is.
    if (sum > 0) length[i] = sqrtq(sum);
    for (size_t j = 0; j < k; ++j) x[i][j] = loadings[i][j] / length[i];
  }
  QuadRows t(k, std::vector<Quad>(k, 0));
  for (size_t j = 0; j < k; ++j) t[j][j] = 1;

  // Angles this small move nothing a double could see, nor much that a quad could.
  const Quad negligible = static_cast<Quad>(1e-28);
  for (int sweep = 1; sweep <= 500 && !result.converged; ++sweep) {
    result.sweeps = sweep;
    Quad largest = 0;
    for (size_t a = 0; a + 1 < k; ++a) {
      for (size_t b = a + 1; b < k; ++b) {
        Quad sum_u = 0, sum_v = 0, sum_c = 0, sum_d = 0;
        for (size_t i = 0; i < p; ++i) {
          const Quad u = x[i][a] * x[i][a] - x[i][b] * x[i][b];
          const Quad v = 2 * x[i][a] * x[i][b];
          sum_u += u;
          sum_v += v;
          sum_c += u * u - v * v;
          sum_d += 2 * u * v;
        }
        const Quad numerator = sum_d - 2 * sum_u * sum_v / pq;
        const Quad denominator = sum_c - (sum_u * sum_u - sum_v * sum_v) / pq;
        // atan2 uses the signs of both terms, which separates the maximum from the minimum; a
        // plain arctangent of the quotient could not. The unit rows (r, r) and (r, -r), r =
        // 0.7071, give numerator 0 and denominator -2, so phi is 45 degrees and the rows become
        // (1, 0) and (0, -1).
        const Quad phi = atan2q(numerator, denominator) / 4;
        largest = std::max(largest, magnitude(phi));
        const Quad c = cosq(phi);
        const Quad s = sinq(phi);
        for (size_t i = 0; i < p; ++i) {
          const Quad xa = x[i][a];
          const Quad xb = x[i][b];
          x[i][a] = c * xa + s * xb;
          x[i][b] = -s * xa + c * xb;
        }
        for (size_t r = 0; r < k; ++r) {
          const Quad ta = t[r][a];
          const Quad tb = t[r][b];
          t[r][a] = c * ta + s * tb;
          t[r][b] = -s * ta + c * tb;
        }
      }
    }
    // The test uses the largest angle of the whole sweep, because turning one pair can disturb
    // another already settled. A single column has no pairs and passes at once.
    result.converged = largest < negligible;
  }
  // Must come before the lengths are multiplied back in, as the criterion is that of the unit
  // rows.
  result.criterion = quad_varimax_criterion(x);

  std::vector<Quad> squares(k, 0);
  for (size_t j = 0; j < k; ++j) {
    Quad sum = 0;
    for (size_t i = 0; i < p; ++i) {
      x[i][j] *= length[i];
      sum += x[i][j];
      squares[j] += x[i][j] * x[i][j];
    }
    // Flipping a column leaves its squares, and so the criterion, unchanged. A sum of exactly 0
    // keeps its sign.
    if (sum < 0) {
      for (size_t i = 0; i < p; ++i) x[i][j] = -x[i][j];
      for (size_t r = 0; r < k; ++r) t[r][j] = -t[r][j];
    }
  }
  std::vector<size_t> order(k);
  std::iota(order.begin(), order.end(), size_t{0});
  // Equal sums of squares keep their column order, so ties come out the same on each run.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return squares[a] > squares[b]; });
  result.rotated.assign(p, std::vector<Quad>(k));
  result.rotation.assign(k, std::vector<Quad>(k));
  for (size_t j = 0; j < k; ++j) {
    for (size_t i = 0; i < p; ++i) result.rotated[i][j] = x[i][order[j]];
    for (size_t r = 0; r < k; ++r) result.rotation[r][j] = t[r][order[j]];
  }
  return result;
}

// `components` must lie between 0 and the matrix size, because the eigenpairs are taken by index
// from the largest down.
QuadRows quad_loadings(const std::vector<std::vector<double>>& matrix, int components) {
  const QuadEigen eigen = quad_jacobi(matrix);
  const size_t p = matrix.size();
  const size_t k = static_cast<size_t>(components);
  QuadRows rows(p, std::vector<Quad>(k));
  for (size_t j = 0; j < k; ++j) {
    const Quad value = eigen.values[j];
    const Quad root = value > 0 ? sqrtq(value) : 0;
    for (size_t i = 0; i < p; ++i) rows[i][j] = eigen.vectors[j][i] * root;
  }
  return rows;
}

}  // namespace tesmera::oracle
