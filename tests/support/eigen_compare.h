#pragma once
// A double solve held against the quad oracle on the same double matrix: eigenvalues paired by
// descending order, eigenvectors compared up to sign.

#include <vector>

#include "core/analysis_state.h"
#include "quad_jacobi.h"

namespace tesmera::oracle {

struct EigenComparison {
  bool oracle_converged = false;
  double largest = 0.0;              ///< max |λ*|, the matrix's scale
  std::vector<double> value;         ///< per k (descending): the oracle's eigenvalue
  std::vector<double> value_error;   ///< |λ - λ*| / |λ*| (absolute where λ* = 0)
  std::vector<double> gap;           ///< distance to the nearest other λ*, over `largest`
  std::vector<double> vector_error;  ///< max_i |±v_i - v*_i|, the sign that fits best
};

/// Rows and columns 1..n of `matrix`; `values`(1..n) and the columns of `vectors` in any order.
EigenComparison compare_with_quad(int n, const VarMatrix& matrix, const VarVector& values,
                                  const VarMatrix& vectors);

/// The matrix's rows 1..n as the oracle takes them.
std::vector<std::vector<double>> to_rows(int n, const VarMatrix& matrix);

}  // namespace tesmera::oracle
