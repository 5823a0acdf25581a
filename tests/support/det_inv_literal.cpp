/*
 * Expands determinants permutation by permutation and builds the inverse from cofactors.
 * det_inv_literal expands the whole matrix first and stops on a zero determinant; above order 2 it
 * then expands one minor per element, transposes the cofactors and scales them. Each expansion
 * resets its own permutation table before reading or advancing it.
 */
#include "det_inv_literal.h"

namespace tesmera {

void LiteralPermutationTable::reset(int16_t r) {
  r_ = r;
  for (int16_t k = 1; k <= r; ++k) p_[static_cast<std::size_t>(k)] = {k, 1, 0};
}

bool LiteralPermutationTable::held_before(int t, int16_t v) const {
  for (int q = 1; q < t; ++q)
    if (value(q) == v) return true;
  return false;
}

void LiteralPermutationTable::advance() {
  // Works like an odometer from the last position: a position with no value left zeroes its
  // counter and passes the step leftwards. At r = 3, 1 2 3 becomes 1 3 2, because position 3 runs
  // out and position 2 takes 3.
  for (int L = r_; L >= 1; --L) {
    auto& pos = p_[static_cast<std::size_t>(L)];
    ++pos[2];
    if (pos[2] < r_ - L + 1) {
      if (L == 1) {
        ++pos[0];
      } else {
        int16_t v = static_cast<int16_t>(pos[0] + 1);
        while (v <= r_ && held_before(L, v)) ++v;
        pos[0] = v;
      }
      // The counter equals the number of smaller free values passed over here, so the product of
      // all signs is the permutation's parity.
      pos[1] = (pos[2] % 2 == 1) ? int16_t{-1} : int16_t{1};
      for (int t = L + 1; t <= r_; ++t) {
        int16_t v = 1;
        while (held_before(t, v)) ++v;
        p_[static_cast<std::size_t>(t)][0] = v;
        p_[static_cast<std::size_t>(t)][1] = 1;
      }
      return;
    }
    pos[2] = 0;
  }
}

double literal_expand(int16_t r, const VarMatrix& m) {
  LiteralPermutationTable table;
  table.reset(r);
  int32_t count = 1;
  for (int32_t k = 1; k <= r; ++k) count *= k;
  double total = 0.0;
  for (int32_t index = 0; index < count; ++index) {
    double term = 1.0;
    for (int k = 1; k <= r; ++k)
      term = term * m[static_cast<std::size_t>(k)][static_cast<std::size_t>(table.value(k))] *
             static_cast<double>(table.sign(k));
    total += term;
    table.advance();
  }
  return total;
}

void det_inv_literal(int16_t n, const VarMatrix& matrix, double& det, VarMatrix& inverse,
                     int16_t& status) {
  status = 0;
  if (n < 2 || n > 10) {
    status = -1;
    return;
  }
  const auto N = static_cast<std::size_t>(n);
  VarMatrix M = matrix;
  const double D = literal_expand(n, M);
  if (D == 0.0) {
    status = 1;
    return;
  }
  // Keeps the input values, because each minor below overwrites M.
  const VarMatrix O = M;
  VarMatrix C{};
  if (n == 2) {
    C[1][1] = O[2][2];
    C[1][2] = -O[2][1];
    C[2][1] = -O[1][2];
    C[2][2] = O[1][1];
  } else {
    for (std::size_t i = 1; i <= N; ++i) {
      for (std::size_t j = 1; j <= N; ++j) {
        for (std::size_t r = 1, rr = 1; r <= N; ++r) {
          if (r == i) continue;
          for (std::size_t c = 1, cc = 1; c <= N; ++c) {
            if (c == j) continue;
            M[rr][cc++] = O[r][c];
          }
          // Advances only for copied rows, so the minor fills 1..n-1; the leftover last row and
          // column of M are not read at that order.
          ++rr;
        }
        const double total = literal_expand(static_cast<int16_t>(n - 1), M);
        C[i][j] = ((i + j) % 2 == 0) ? total : -total;
      }
    }
  }
  for (std::size_t i = 1; i <= N; ++i)
    for (std::size_t j = 1; j <= N; ++j) M[j][i] = C[i][j];
  const double reciprocal = 1.0 / D;  // D raised to the power -1, then multiplied
  for (std::size_t i = 1; i <= N; ++i)
    for (std::size_t j = 1; j <= N; ++j) C[i][j] = M[i][j] * reciprocal;
  det = D;
  for (std::size_t i = 1; i <= N; ++i)
    for (std::size_t j = 1; j <= N; ++j) inverse[i][j] = C[i][j];
}

}  // namespace tesmera
