#pragma once
// Eigenpairs of a symmetric positive definite matrix of any order (the tables' analysis, up to
// a few hundred variables), every eigenvalue accurate relative to itself, also when the
// variables' scales differ by many orders (covariances in mixed units).
//
// A = P L D L^T P^T by Eigen's LDLT, which pivots on the largest remaining diagonal element;
// then G = P L D^(1/2), so that G G^T = A, and the one-sided Jacobi method (one_sided_jacobi.h)
// orthogonalises G's columns: G J = U Sigma, A = U Sigma^2 U^T. The eigenvalues are the squared
// column lengths, the eigenvectors the columns over their lengths. Two reasons for this route
// over rotating A from both sides or reducing it to a tridiagonal matrix:
// - Accuracy. With A = D C D (C of unit diagonal), the factor is D times C's factor, and the
//   rotations act on each row of G by itself, so each eigenvalue is found to about cond(C) eps
//   of itself, however graded D is (Demmel and Veselic). A tridiagonal reduction mixes rows of
//   different scales and loses the small eigenvalues.
// - Speed. Pivoting orders the factor's columns by size and leaves G^T G close to diagonal, so
//   the sweeps converge quadratically almost from the first; a rotation touches 2 columns, not
//   2 rows and 2 columns.
//
// A pivot D(k) at most `min_pivot` times its variable's diagonal element means A is not
// (numerically) positive definite: no eigenpairs then. Relative to its own diagonal, the pivot
// is the same for A and for its correlation-scaled form, so the test is free of the units.

#include <cstddef>
#include <vector>

#include "matrix/instruction_set.h"

namespace tesmera {

enum class CholeskyJacobiOutcome { done, not_positive_definite, not_converged };

struct CholeskyJacobi {
  CholeskyJacobiOutcome outcome = CholeskyJacobiOutcome::not_converged;
  std::vector<double> values;   ///< in the solver's order
  std::vector<double> vectors;  ///< n x n row-major; column k is the unit vector of values[k]
  int sweeps = 0;
  long long rotations = 0;
  /// Largest |g_p . g_q| / (|g_p| |g_q|) over the factor's column pairs in the last sweep:
  /// the relative off-diagonal element of G^T G, which the solve drives below `threshold`.
  double max_relative_off_diagonal = 0.0;
  double threshold = 0.0;
  /// The smallest pivot over its variable's diagonal element (up to where the factorisation
  /// stopped).
  double smallest_relative_pivot = 0.0;
};

/// `a` is n x n row-major, exactly symmetric. The sweeps run on up to `threads` threads, in the
/// build for `isa` where the processor has it; the result is the same bits for any number of
/// threads and either build.
CholeskyJacobi cholesky_jacobi(std::size_t n, const std::vector<double>& a, double min_pivot,
                               unsigned threads = 1, Isa isa = best_isa());

}  // namespace tesmera
