#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix of order 1..10 by the classical Jacobi
// method: plane rotations, each annihilating the largest off-diagonal element of the upper
// triangle, angles in degrees, every update as full n x n matrix products.
//
// Converged when the largest off-diagonal magnitude is at most 1e-7 times the largest magnitude
// of any element of the input, so the stopping point does not depend on the units of the data
// (the zero matrix stops at once). At most 100 rotations per off-diagonal pair, n(n-1)/2 * 100
// and never fewer than 100; a solve that reaches the cap unconverged reports it and writes
// nothing. The work matrices are locals: nothing is kept between calls.

#include <cstdint>

#include "app/analysis_state.h"

namespace tesmera {

/// Status values of eigen_jacobi.
inline constexpr int16_t kJacobiOk = 0;
inline constexpr int16_t kJacobiBadOrder = -1;     ///< n outside 1..10; untouched
inline constexpr int16_t kJacobiNotSymmetric = 1;  ///< not exactly symmetric, or a NaN; untouched
/// Rotation cap reached, or an element that is infinite or overflows on the way; untouched.
inline constexpr int16_t kJacobiNotConverged = 2;

/// What a solve did, for the accuracy check; filled beside the results.
struct JacobiDiagnostics {
  int rotations = 0;               ///< rotations applied
  int rotation_cap = 0;            ///< the most that were allowed
  double max_off_diagonal = 0.0;   ///< largest off-diagonal magnitude left
  double threshold = 0.0;          ///< convergence threshold used (relative to the input's scale)
};

/// Reads rows and columns 1..n of `matrix`. On success `values`(1..n) are the eigenvalues in no
/// particular order and column i of `vectors` (rows 1..n) the unit eigenvector of `values`(i);
/// index 0 and everything beyond n are left alone.
void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status);

/// The same solve, also reporting what it did (also when it fails).
void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status, JacobiDiagnostics& diagnostics);

}  // namespace tesmera
