#pragma once
// The determinant-and-inverse algorithm transcribed literally, as the oracle of DET_INV: one term
// at a time, the permutation table (value, sign, counter per position) advanced step by step,
// every term the running product Term = Term * M(k, value(k)) * sign(k), Total += Term.
// Slow on purpose (39,916,800 terms of up to 10 factors at order 10): only tests and benchmarks
// use it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/analysis_state.h"

namespace tesmera {

/// The permutation table of the literal expansion, 1-based: position k = 1..r holds the value at
/// k, its sign (+1 or -1) and how often k has advanced since it was last reset.
class LiteralPermutationTable {
 public:
  /// Identity permutation of order r (1..10), all signs +1, all counters 0.
  void reset(int16_t r);
  /// The advance step: the next permutation in lexicographic order (after the last one it only
  /// resets the counters).
  void advance();

  int16_t value(int k) const { return p_[static_cast<std::size_t>(k)][0]; }
  int16_t sign(int k) const { return p_[static_cast<std::size_t>(k)][1]; }
  int16_t counter(int k) const { return p_[static_cast<std::size_t>(k)][2]; }

 private:
  bool held_before(int t, int16_t v) const;  // does a position 1..t-1 hold v?
  int16_t r_ = 0;
  std::array<std::array<int16_t, 3>, kMaxVars + 1> p_{};
};

/// Total of the signed permutation expansion of rows and columns 1..r of `m`, in the literal
/// order of terms and factors.
double literal_expand(int16_t r, const VarMatrix& m);

/// DET_INV transcribed literally: status -1 for n outside 2..10, 1 when the determinant is
/// exactly 0 (det and inverse untouched), 0 otherwise.
void det_inv_literal(int16_t n, const VarMatrix& matrix, double& det, VarMatrix& inverse,
                     int16_t& status);

}  // namespace tesmera
