#pragma once
// The inner work of the moments: the products of the deviations of a block's rows, summed
// into the upper triangle of the co-moment matrix. Built for the baseline processor and for
// x86-64-v3 (AVX2), taken by what the processor has; both give the same bits. (An x86-64-v4
// build of the same kernel, AVX-512, measured slower: 5 against 19 GFLOP/s at 500 columns.)

#include <cstddef>

#include "matrix/instruction_set.h"

namespace tesmera::large {

// The builds are the matrix layer's, which picks them for its solvers too.
using tesmera::best_isa;
using tesmera::Isa;
using tesmera::isa_available;

/// m[i][j] += sum over r of d[r][i] * d[r][j] for j >= i (d is rows x n, m is n x n, both
/// row-major). Each cell's products are added one row after another, in row order, as a
/// row-by-row update would add them; the cells left of the diagonal are not touched.
void add_products(const double* d, std::size_t rows, std::size_t n, double* m, Isa isa);

}  // namespace tesmera::large
