#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix of order 1..10 by the classical Jacobi
// method: plane rotations, each annihilating the largest off-diagonal element of the upper
// triangle, angles in degrees, every update as full n x n matrix products.

#include <cstdint>

#include "app/analysis_state.h"

namespace tesmera {

/// Status values of eigen_jacobi.
inline constexpr int16_t kJacobiOk = 0;
inline constexpr int16_t kJacobiNotSymmetric = 1;  ///< values and vectors untouched
inline constexpr int16_t kJacobiNotConverged = 2;  ///< rotation cap reached; untouched

/// What a solve did, for the accuracy check; filled beside the results.
struct JacobiDiagnostics {
  int rotations = 0;               ///< rotations applied
  int rotation_cap = 0;            ///< the most that were allowed
  double max_off_diagonal = 0.0;   ///< largest off-diagonal magnitude left
  double threshold = 0.0;          ///< convergence threshold used (relative to the input's scale)
};

/// On success `values`(1..n) are the eigenvalues in no particular order and column i of
/// `vectors` the unit eigenvector of `values`(i).
void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status);

/// The same solve, also reporting what it did.
void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status, JacobiDiagnostics& diagnostics);

}  // namespace tesmera
