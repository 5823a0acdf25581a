#pragma once
// A reference varimax for the tests: Kaiser's own method, one plane at a time. For each pair
// of columns the angle that maximises the criterion in that plane has a closed form (tan 4φ
// from four sums over the rows); sweeps over all pairs repeat until no angle is left, in
// __float128. It shares nothing with the program's rotation (no SVD, no gradient step, another
// stopping rule) and reaches the same maximum from the same start when that maximum is clear.

#include <vector>

#include "quad_jacobi.h"

namespace tesmera::oracle {

using QuadRows = std::vector<std::vector<Quad>>;

struct QuadVarimax {
  bool converged = false;
  int sweeps = 0;
  QuadRows rotated;   ///< p x K: the rotated loadings, scaled back to the rows' lengths
  QuadRows rotation;  ///< K x K: rotated = loadings · rotation
  Quad criterion = 0;  ///< varimax criterion of the normalised rotated loadings
};

/// Varimax with Kaiser normalisation of `loadings` (p rows of K). The columns come out with a
/// positive sum and ordered by their sums of squares, descending.
QuadVarimax quad_varimax(const QuadRows& loadings);

/// The varimax criterion of `rows` (p x K) as they are.
Quad quad_varimax_criterion(const QuadRows& rows);

/// The first K loadings of a symmetric double matrix from the quad eigen oracle: p rows of K,
/// L(v, k) = v_k(v) · sqrt(max(λ_k, 0)), each column's sign as the oracle's eigenvector has it.
QuadRows quad_loadings(const std::vector<std::vector<double>>& matrix, int components);

}  // namespace tesmera::oracle
