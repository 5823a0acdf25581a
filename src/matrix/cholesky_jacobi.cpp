/*
 * Finds the eigenpairs of a symmetric positive definite matrix by factoring it, testing the
 * pivots, and handing the scaled factor to one_sided_jacobi. Each stage can end the work early,
 * with the outcome telling which result fields hold something. Values and vectors are filled only
 * when the solver converged.
 */
#include "matrix/cholesky_jacobi.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <limits>

#include "matrix/one_sided_jacobi.h"

namespace tesmera {

CholeskyJacobi cholesky_jacobi(std::size_t n, const std::vector<double>& a, double min_pivot,
                               unsigned threads, Isa isa) {
  CholeskyJacobi out;
  out.threshold = one_sided_tolerance(n);
  if (std::any_of(a.begin(), a.end(), [](double x) { return !std::isfinite(x); })) return out;
  const auto order = static_cast<Eigen::Index>(n);
  // Symmetric, so the row-major elements read as the same matrix in Eigen's column order.
  const Eigen::Map<const Eigen::MatrixXd> matrix(a.data(), order, order);
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(matrix);
  const Eigen::VectorXd& pivots = ldlt.vectorD();
  // Permuted as the pivots are, so that each pivot is compared with its own variable's diagonal
  // element.
  const Eigen::VectorXd diagonal = ldlt.transpositionsP() * matrix.diagonal();
  out.smallest_relative_pivot = std::numeric_limits<double>::infinity();
  for (Eigen::Index k = 0; k < order; ++k) {
    // For the matrix 4, 1.6, 1.6, 1 the pivots are 4 and 1 - 2.56 / 4 = 0.36, so the ratios are 1
    // and 0.36.
    const double relative = diagonal(k) > 0.0 ? pivots(k) / diagonal(k) : 0.0;
    out.smallest_relative_pivot = std::min(out.smallest_relative_pivot, relative);
    // Written as a negation so that NaN fails too. With min_pivot at least 0, the pivots that pass
    // are above zero, as the square roots below need.
    if (!(relative > min_pivot) || !std::isfinite(relative)) {
      out.outcome = CholeskyJacobiOutcome::not_positive_definite;
      return out;
    }
  }
  // The transposed permutation puts the rows back in the caller's variable order; without it the
  // eigenvectors' elements would belong to the wrong variables.
  Eigen::MatrixXd factor = ldlt.transpositionsP().transpose() * Eigen::MatrixXd(ldlt.matrixL());
  for (Eigen::Index k = 0; k < order; ++k) factor.col(k) *= std::sqrt(pivots(k));
  std::vector<double> g(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // Unlike the input, the factor is not symmetric, so it has to be copied from column order to
      // row order.
      g[i * n + j] = factor(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
    }
  }

  OneSidedJacobi solve = one_sided_jacobi(n, g, threads, isa);
  out.sweeps = solve.sweeps;
  out.rotations = solve.rotations;
  out.max_relative_off_diagonal = solve.max_cosine;
  if (!solve.converged) return out;
  out.outcome = CholeskyJacobiOutcome::done;
  out.values = std::move(solve.norms);
  out.vectors = std::move(solve.columns);
  // The norms are squared lengths, hence the root: a value of 9 divides its column by 3.
  for (std::size_t k = 0; k < n; ++k) {
    const double length = std::sqrt(out.values[k]);
    for (std::size_t i = 0; i < n; ++i) out.vectors[i * n + k] /= length;
  }
  return out;
}

}  // namespace tesmera
