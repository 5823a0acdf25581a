#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix of order 1..10 by the classical Jacobi
// method: plane rotations, each annihilating the largest off-diagonal element of the upper
// triangle, angles in degrees, every update as full n x n matrix products.
//
// An element counts as converged when it is negligible against its own diagonal,
// |A(p,q)| <= eps * sqrt(|A(p,p)|) * sqrt(|A(q,q)|) (an exact 0 always is), so every eigenvalue,
// the smallest included, converges to rounding whatever the units of each variable. The pivot is
// the largest |A(p,q)| among the elements not yet converged. A rotation that leaves its element
// no smaller has met the rounding floor: that element then counts as converged until a later
// rotation changes it, so the solver never cycles. It stops when no element is left to rotate.
// At most 100 rotations per off-diagonal pair, n(n-1)/2 * 100 and never fewer than 100; a solve
// that reaches the cap unconverged reports it and writes nothing. The work matrices are locals:
// nothing is kept between calls.

#include <cstdint>

#include "core/analysis_state.h"
#include "matrix/jacobi_diagnostics.h"

namespace tesmera {

/// Status values of eigen_jacobi.
inline constexpr int16_t kJacobiOk = 0;
inline constexpr int16_t kJacobiBadOrder = -1;     ///< n outside 1..10; untouched
inline constexpr int16_t kJacobiNotSymmetric = 1;  ///< not exactly symmetric, or a NaN; untouched
/// Rotation cap reached, or an element that is infinite or overflows on the way; untouched.
inline constexpr int16_t kJacobiNotConverged = 2;

/// Reads rows and columns 1..n of `matrix`. On success `values`(1..n) are the eigenvalues in no
/// particular order and column i of `vectors` (rows 1..n) the unit eigenvector of `values`(i);
/// index 0 and everything beyond n are left alone.
void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status);

/// The same solve, also reporting what it did (also when it fails).
void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status, JacobiDiagnostics& diagnostics);

}  // namespace tesmera
