#pragma once
// The sums of products of deviations from the means of a table's rows, in __float128: the
// oracle the streaming moments and the dispersion matrices are checked against.

#include <vector>

#include "quad_jacobi.h"

namespace tesmera::oracle {

/// c[i][j] = sum over the rows of (x_i - mean_i)(x_j - mean_j), the means in quad precision.
std::vector<std::vector<Quad>> quad_comoments(const std::vector<std::vector<double>>& rows);

}  // namespace tesmera::oracle
