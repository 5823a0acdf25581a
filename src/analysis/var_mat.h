#pragma once
// The dispersion matrix: means, deviations, population variances and standardised values of the
// data set, and s_mat as the covariance or the correlation matrix as `matrix_kind` says. Passes
// over the data in a fixed order, so every value comes out the same bits on every machine.

#include "core/analysis_state.h"

namespace tesmera {

/// Reads var_count, sample_count, x_raw(1..m, 1..n) and matrix_kind; writes row 0 of x_raw
/// (means), x_dev (row 0 variances), x_std (row 0 mean squares) and s_mat(1..n, 1..n).
/// Counts of 0 or 1 sample, or a variable whose values are all equal, divide by zero (NaN or
/// infinity in the results); counts outside the tables leave everything untouched.
void VAR_MAT(AnalysisState& state);

}  // namespace tesmera
