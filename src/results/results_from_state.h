#pragma once
// The exact analysis's producer of the results record: the state after a completed run
// (data_state 2), what its solver did and the names of its data set, copied as they are.

#include "analysis/parallel_analysis.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "matrix/jacobi_diagnostics.h"
#include "results/results.h"

namespace tesmera {

/// The results of `state` (data_state 2, counts within the tables). A names record that does
/// not fit the counts gives way to the defaults (x1.., 1..); rows left out are the record's.
/// With the divisor m - 1 (a table's choice, m >= 2) the run's divisor-m values are rescaled
/// by m / (m - 1): the covariance, its eigenvalues and determinant, the deviations, and the
/// correlation kind's scores (its standardised values shrink); the state stays as it is.
Results results_from_state(const AnalysisState& state, const JacobiDiagnostics& solver,
                           const DataNames& names, Divisor divisor = Divisor::m);

/// The parallel-analysis line of the exact analysis (drawn from the data's own size and
/// variances) as the results carry it; none when no line was drawn.
std::optional<ParallelLine> parallel_line_of(const ParallelAnalysisResult& line);

}  // namespace tesmera
