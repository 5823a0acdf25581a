#pragma once
// The exact run on a table whose values lie near either end of the doubles' range (near 1e153
// its sums of squares overflow, near 1e-160 they sink into the subnormals and lose digits):
// the run is made on the table scaled by powers of two and its results are scaled back, all
// exact. The correlation kind, free of the units, scales each variable by its own power; the
// covariance kind all of them by one, so that its matrix is the same matrix times a power of
// four, and only where the covariance itself fits a double.
//
// Tables whose every value lies within 2^±kOrdinaryExponent (core/power_scale.h) are not
// scaled at all: they keep the bits of the exact run.

#include <array>

#include "core/analysis_state.h"

namespace tesmera {

/// A power of two per variable, index 1..n.
using ExponentVector = std::array<int, kMaxVars + 1>;

/// The power of two of each variable's largest magnitude (VarVector index 1..n); `ordinary`
/// when the table needs no scaling.
struct TableScale {
  bool ordinary = true;
  ExponentVector exponent{};
};

TableScale table_scale(const AnalysisState& state);

/// `state`'s samples scaled by 2^-exponent[v], variable by variable.
void scale_samples(AnalysisState& state, const ExponentVector& exponent);

/// The run's results in `scaled` (made on `original`'s samples scaled by `exponent`) brought
/// back to the data's units, into `scaled` itself, with `original`'s samples. The covariance
/// kind takes one exponent for all (exponent[1]). False when a result of the covariance kind
/// does not fit a double.
bool unscale_results(const AnalysisState& original, const ExponentVector& exponent,
                     AnalysisState& scaled);

}  // namespace tesmera
