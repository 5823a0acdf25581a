#pragma once
// The analysis computation: dispersion matrix, determinant test, eigenpairs ranked by eigenvalue,
// contribution ratios and principal component scores. A refused run leaves the state exactly as
// it was; only a completed run commits its results and sets data_state to 2.

#include "analysis/analysis_outcome.h"
#include "core/analysis_state.h"
#include "matrix/det_inv.h"
#include "matrix/jacobi_diagnostics.h"

namespace tesmera {

/// What a run ended in, and what the eigen solver did on the way (its defaults when the run
/// stopped before the solver).
struct AnalysisRun {
  AnalysisOutcome outcome = AnalysisOutcome::no_data;
  JacobiDiagnostics solver;
};

/// A determinant-and-inverse routine with the interface and status codes of DET_INV.
using DeterminantRoutine = void (*)(int16_t n, const VarMatrix& matrix, double& det,
                                    VarMatrix& inverse, int16_t& status);

/// Runs the analysis on the covariance (`correlation` false) or correlation matrix. Another
/// `determinant` than DET_INV lets the whole computation be measured and checked beside the
/// literal expansion.
AnalysisRun run_analysis(AnalysisState& state, bool correlation,
                         DeterminantRoutine determinant = DET_INV);

}  // namespace tesmera
