#pragma once
// Whether a table's dispersion matrix can be analysed, decided the same way for tables of every
// size and free of the variables' units: on the correlation-scaled matrix
// R(i,j) = S(i,j) / sqrt(S(i,i) S(j,j)), whatever S is (covariance or correlation).
//
// - A variable whose S(i,i) is not finite and > 0 is constant: every such variable is named.
// - Otherwise R is nearly singular when its pivoted Cholesky factorisation meets a pivot of at
//   most kNearNullTolerance(n) = n * 64 * eps, or an eigenvalue of R (matrix/cholesky_jacobi,
//   every eigenvalue accurate relative to itself) is at most that. A pivot bounds the smallest
//   eigenvalue from above (the smallest eigenvalue of R is at most that of any Schur
//   complement, at most the complement's diagonal), so a failed factorisation is a near-null
//   direction.
//   R's eigenvalues sum to n; rounding S and scaling it perturb each entry of R by a few eps, so
//   by at most about n * eps in norm, and the solver's error is of the order eps times the
//   largest eigenvalue (at most n). A true null eigenvalue lands there; 64 leaves room for the
//   rounding that accumulating the moments adds, and honest data stay far above it (a
//   correlation matrix of independent variables has its smallest eigenvalue near
//   (1 - sqrt(n/m))^2).
// - The variables named are those taking part in a near-null direction: with P the projector
//   onto the span of the near-null eigenvectors, a variable takes part when P(i,i) >= 0.01 (its
//   unit vector has at least 1 % of its squared length, a component of 0.1, in that space). The
//   diagonal of the projector does not depend on which basis of the near-null space the solver
//   returned, which a test on one eigenvector at a time would (x1 = x2 = x3 has a null space of
//   two dimensions, and a rotated basis can put a zero where another puts 0.7). The vectors
//   come from the two-sided solver (matrix/jacobi_cyclic), run only for a refusal; should it
//   see no eigenvalue within the tolerance where the factorisation did, the space is the
//   smallest eigenvalue's direction.
//
// The message is a template of core/texts.h and its one argument, the names joined by ", " in
// column order, so that a front end can translate the template.

#include <cstddef>
#include <string>
#include <vector>

#include "core/texts.h"

namespace tesmera {

enum class TableSingularity {
  ok,
  constant_variables,
  nearly_dependent,
  not_converged,
  /// the covariance kind's results do not fit a double (a verdict of the table analysis)
  out_of_range
};

struct TableSingularityVerdict {
  TableSingularity outcome = TableSingularity::ok;
  std::vector<std::size_t> variables;  ///< 0-based, in column order: the variables named
  const char* message_id = "";         ///< a TESMERA_TR_NOOP template; "" when ok
  std::string names;                   ///< the template's %1: the names joined by ", "
  std::vector<double> eigenvalues;     ///< of R, descending (empty when constant)

  /// Why, as a message for a front end to render; empty when ok.
  Message what() const;
};

/// The near-null tolerance for a correlation matrix of order n: n * 64 * eps.
double near_null_tolerance(std::size_t n);

/// The share of a variable's squared length in the near-null space that names it.
inline constexpr double kNearNullShare = 0.01;

/// The verdict on the n x n row-major, exactly symmetric dispersion matrix `dispersion` of the
/// variables `names` (n of them). The solver runs on up to `threads` threads; the verdict does
/// not depend on it.
TableSingularityVerdict table_singularity(std::size_t n, const std::vector<double>& dispersion,
                                          const std::vector<std::string>& names,
                                          unsigned threads = 1);

}  // namespace tesmera
