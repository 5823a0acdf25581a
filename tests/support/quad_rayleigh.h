#pragma once
// A referee for eigenpairs too many for the quad Jacobi (order 500: 125 million quad products a
// sweep), for a positive definite A: each computed pair (lambda_k, v_k) is judged in __float128
// from the exact doubles of A and v_k. rho_k = v^T A v / v^T v is the Rayleigh quotient and
// r = A v - rho_k v the residual.
//
// The bound is relative, for graded matrices: with v = sum c_j u_j over A's eigenvectors,
// rho_k - lambda_i = sum c_j^2 (lambda_j - lambda_i) / |v|^2 and r^T A^-1 r = sum c_j^2
// (lambda_j - rho_k)^2 / lambda_j. When rho_k is nearer lambda_i than half the gap to any other
// eigenvalue, (lambda_j - rho_k)^2 >= (lambda_j - lambda_i)^2 / 4 term by term, so
// |rho_k - lambda_i| <= 4 (r^T A^-1 r / |v|^2) / relgap, relgap = min |lambda_j - lambda_i| /
// lambda_j; the neighbouring quotients stand for the neighbouring eigenvalues. A plain residual
// bound (Kato-Temple) would weigh the rounding of a vector's components along the large
// eigenvalues, which moves rho_k by little, by the small eigenvalue's gap.

#include <cstddef>
#include <vector>

#include "quad_jacobi.h"

namespace tesmera::oracle {

struct QuadPairCheck {
  Quad rayleigh = 0;  ///< rho_k
  Quad residual = 0;  ///< r^T A^-1 r / |v|^2
  Quad bound = 0;     ///< 4 residual / relgap: how far rho_k may be from its eigenvalue
};

/// For each column k of `vectors` (n x n row-major, column k a vector of the n x n row-major
/// symmetric positive definite `a`). Runs on `threads` threads.
std::vector<QuadPairCheck> quad_rayleigh(std::size_t n, const std::vector<double>& a,
                                         const std::vector<double>& vectors, unsigned threads);

}  // namespace tesmera::oracle
