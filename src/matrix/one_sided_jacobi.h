#pragma once
// The one-sided (Hestenes) Jacobi method on the columns of a square matrix G: plane rotations
// from the right, G <- G J, until every two columns are orthogonal to working precision. The
// columns then are U Sigma, the left singular vectors scaled by the singular values, and G G^T
// (which right-hand rotations leave as it is) is U Sigma^2 U^T.
//
// Rule: a pair (p, q) is rotated when |g_p . g_q| > tolerance * |g_p| |g_q|, the relative
// off-diagonal element of the Gram matrix G^T G that the rotations diagonalise. A rotation works
// on two columns alone and each row of G by itself, so a row scaling of G stays a row scaling of
// its rounding errors: with G a Cholesky factor of D A D (D diagonal), every singular value comes
// out accurate relative to itself, to about the condition of A times eps, whatever D is.
//
// Order: the columns form an even number of blocks of a few columns, fixed by the order alone;
// a sweep has (blocks - 1) rounds, and each round pairs every block with another (round robin).
// A round's block pairs share no column, so they run on any number of threads at once; within a
// block pair the column pairs are visited in one fixed order, and every dot product sums in one
// fixed order. The result is therefore the same, bit for bit, on any number of threads.

#include <cstddef>
#include <vector>

#include "matrix/instruction_set.h"

namespace tesmera {

struct OneSidedJacobi {
  bool converged = false;
  std::vector<double> columns;  ///< n x n row-major, G J at the end (column k is g_k)
  std::vector<double> norms;    ///< n: |g_k|^2 at the end
  int sweeps = 0;
  long long rotations = 0;
  double max_cosine = 0.0;  ///< the largest |g_p . g_q| / (|g_p| |g_q|) the last sweep saw
  double tolerance = 0.0;   ///< the rule's
};

/// The tolerance of the rule for order n: sqrt(n) eps, the size of the rounding of a dot
/// product of n terms, below which a rotation would only stir rounding.
double one_sided_tolerance(std::size_t n);

/// Orthogonalises the columns of `g` (n x n row-major, finite). Rounds run on up to `threads`
/// threads where the order is large enough for that to pay; the result does not depend on it.
/// At most 100 sweeps; a sweep that rotates nothing ends the solve. The rotations run in the
/// build for `isa` (the baseline one where this processor lacks it); every build gives the
/// same bits.
OneSidedJacobi one_sided_jacobi(std::size_t n, const std::vector<double>& g, unsigned threads = 1,
                                Isa isa = best_isa());

}  // namespace tesmera
