#pragma once
// Eigenpairs of a real symmetric matrix of any order (the tables' analysis, up to a few hundred)
// by the cyclic Jacobi method with the convergence rule of the exact engine's solver
// (matrix/eigen_jacobi.h): an element counts as converged when
// |A(p,q)| <= 1e-15 * sqrt|A(p,p)| * sqrt|A(q,q)|, so every eigenvalue, the smallest included,
// converges relative to itself whatever the units of each variable.
//
// A sweep visits every pair once in round-robin order: n/2 disjoint pairs per step, rotated at
// once (the rows of all pairs, then the columns), which is what lets a step run on several
// threads. The rotation is the tangent form (Rutishauser), which sets the pivot to exactly 0 and
// its two diagonal elements to a(p,p) - t a(p,q) and a(q,q) + t a(p,q). The matrix is kept
// exactly symmetric after each step. The result is the same for any number of threads: each
// element is computed by the same operations in the same order whoever computes it. A solve
// stops after a sweep that rotates nothing; 100 sweeps (the exact solver's 100 rotations per
// pair) without that is no convergence.

#include <cstddef>
#include <vector>

namespace tesmera {

struct SymmetricEigen {
  bool converged = false;
  std::vector<double> values;   ///< in the solver's order (the diagonal at the end)
  std::vector<double> vectors;  ///< n x n row-major; column k is the unit vector of values[k]
  int sweeps = 0;
  long long rotations = 0;
  double max_relative_off_diagonal = 0.0;  ///< what the solve left, on the rule's measure
  double threshold = 0.0;                  ///< the rule's eps
};

/// `a` is n x n row-major and exactly symmetric with finite elements. Steps run on up to
/// `threads` threads where the order is large enough for that to pay. Without `vectors` the
/// eigenvectors are not accumulated (a third of the work) and come back empty; the values are
/// the same bits either way.
SymmetricEigen jacobi_cyclic(std::size_t n, std::vector<double> a, unsigned threads = 1,
                             bool vectors = true);

}  // namespace tesmera
