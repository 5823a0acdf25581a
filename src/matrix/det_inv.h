#pragma once
// Determinant and inverse of a real square matrix of order 2..10 by the full permutation
// expansion (Leibniz), terms summed in lexicographic order of the permutations, each term the
// product of its factors in row order; the inverse is the transposed cofactor matrix times the
// reciprocal of the determinant, each cofactor again a full expansion from order 3 on.
// The result is bit for bit that of the literal one-term-at-a-time expansion.

#include <cstdint>

#include "core/analysis_state.h"

namespace tesmera {

/// Status values of DET_INV.
inline constexpr int16_t kDetOk = 0;
inline constexpr int16_t kDetBadOrder = -1;  ///< n outside 2..10, nothing computed
inline constexpr int16_t kDetZero = 1;       ///< determinant exactly 0, det and inverse untouched

/// Rows and columns 1..n of `matrix` are read; `det` and `inverse` are written only on success.
void DET_INV(int16_t n, const VarMatrix& matrix, double& det, VarMatrix& inverse, int16_t& status);

}  // namespace tesmera
