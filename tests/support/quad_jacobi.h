#pragma once
// A reference eigen solver for the tests: cyclic Jacobi in __float128 (113-bit significand),
// with the tangent formulas of the textbook two-sided method, run on the exact values of a
// double matrix. It shares nothing with the program's solver (no degrees, no full products, a
// different pivot order and stopping rule) and resolves every eigenvalue of a graded matrix to
// about 1e-30 of itself.

#include <vector>

namespace tesmera::oracle {

using Quad = __float128;

struct QuadEigen {
  bool converged = false;
  std::vector<Quad> values;                ///< descending
  std::vector<std::vector<Quad>> vectors;  ///< vectors[k] is the unit eigenvector of values[k]
};

/// `matrix` is square and symmetric (only its upper triangle is read).
QuadEigen quad_jacobi(const std::vector<std::vector<double>>& matrix);

/// The quad value as the nearest double.
inline double to_double(Quad x) { return static_cast<double>(x); }

}  // namespace tesmera::oracle
