/*
 * Measures how far a double eigen solution lies from a quad Jacobi solution of the same matrix.
 * The 1-based input is copied to 0-based rows for the oracle, the double eigenvalues are ranked,
 * and each rank then gets its value error, relative gap and vector error.
 */
#include "eigen_compare.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

#include "core/table_index.h"

namespace tesmera::oracle {
namespace {

double magnitude(Quad x) { return std::fabs(to_double(x)); }

}  // namespace

std::vector<std::vector<double>> to_rows(int n, const VarMatrix& matrix) {
  std::vector<std::vector<double>> rows(ix(n), std::vector<double>(ix(n)));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) rows[ix(i - 1)][ix(j - 1)] = matrix[ix(i)][ix(j)];
  return rows;
}

EigenComparison compare_with_quad(int n, const VarMatrix& matrix, const VarVector& values,
                                  const VarMatrix& vectors) {
  const QuadEigen exact = quad_jacobi(to_rows(n, matrix));
  EigenComparison result;
  result.oracle_converged = exact.converged;
  // Holds 1-based column numbers, so a ranked eigenvalue still leads to its own eigenvector; equal
  // values keep their column order.
  std::vector<int> order(ix(n));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return values[ix(a)] > values[ix(b)]; });
  for (const Quad v : exact.values) result.largest = std::max(result.largest, magnitude(v));
  for (int k = 0; k < n; ++k) {
    const Quad truth = exact.values[ix(k)];
    // Widened before subtracting, so the oracle's extra digits count in the error.
    const Quad difference = static_cast<Quad>(values[ix(order[ix(k)])]) - truth;
    result.value.push_back(to_double(truth));
    result.value_error.push_back(truth == 0 ? magnitude(difference)
                                            : magnitude(difference / truth));
    // Stays infinite when n is 1; a repeated eigenvalue gives 0.
    double gap = std::numeric_limits<double>::infinity();
    for (int j = 0; j < n; ++j)
      if (j != k) gap = std::min(gap, magnitude(exact.values[ix(j)] - truth));
    result.gap.push_back(result.largest > 0.0 ? gap / result.largest : gap);
    // An eigenvector's sign is arbitrary: (0.6, 0.8) against (-0.6, -0.8) gives plus 1.6 and minus
    // 0, so the error is 0.
    double plus = 0.0;
    double minus = 0.0;
    for (int i = 0; i < n; ++i) {
      const Quad component = static_cast<Quad>(vectors[ix(i + 1)][ix(order[ix(k)])]);
      const Quad reference = exact.vectors[ix(k)][ix(i)];
      plus = std::max(plus, magnitude(component - reference));
      minus = std::max(minus, magnitude(component + reference));
    }
    result.vector_error.push_back(std::min(plus, minus));
  }
  return result;
}

}  // namespace tesmera::oracle
