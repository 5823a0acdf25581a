#pragma once
// The parallel-analysis line the literal way, as the oracle of the program's Wishart draws:
// `draws` data sets of m x n independent normal values (the polar method on the program's
// DeviateSource, seeded per draw with parallel_analysis_draw_seed, filling x_raw sample by
// sample, variable by variable within a sample, each deviate times the variable's standard
// deviation), each analysed by the program's own VAR_MAT and eigen_jacobi, and the nearest-rank
// percentile of each ranked eigenvalue. One thread; m <= 1000, n <= 10.

#include <cstdint>
#include <vector>

#include "core/analysis_state.h"

namespace tesmera::testing {

/// Fills x_raw(1..m, 1..n) of `state` with simulated data set `index`, and sets its counts and
/// kind (variances(1..n), taken as 1 for kCorrelation).
void fill_simulated_draw(AnalysisState& state, int m, int n, int16_t matrix_kind,
                         const VarVector& variances, uint64_t seed, uint64_t index);

/// The line (0-based, n thresholds) of `draws` simulated data sets; empty if some solve failed.
std::vector<double> simulated_parallel_line(int m, int n, int16_t matrix_kind,
                                            const VarVector& variances, uint64_t seed, int draws,
                                            int percent);

}  // namespace tesmera::testing
