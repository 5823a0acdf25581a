#pragma once
// What the Jacobi solver did on one solve: a plain record, so that whoever reports accuracy can
// carry it without the solver.

namespace tesmera {

/// What a solve did, for the accuracy check; filled beside the results.
struct JacobiDiagnostics {
  int rotations = 0;               ///< rotations applied
  int rotation_cap = 0;            ///< the most that were allowed
  /// Largest |A(p,q)| / sqrt(|A(p,p) A(q,q)|) left over the pairs (0 for an exact 0, infinite
  /// for a nonzero element beside a zero diagonal); may exceed `threshold` where an element
  /// stopped at the rounding floor.
  double max_relative_off_diagonal = 0.0;
  double threshold = 0.0;  ///< eps of the convergence rule, relative to each element's diagonal
};

}  // namespace tesmera
