#pragma once
// The analysis computation: dispersion matrix, determinant test, eigenpairs ranked by eigenvalue,
// contribution ratios and principal component scores. A refused run leaves the state exactly as
// it was; only a completed run commits its results and sets data_state to 2.

#include "app/analysis_state.h"
#include "matrix/eigen_jacobi.h"

namespace tesmera {

enum class AnalysisOutcome {
  done,           ///< results committed, data_state 2
  no_data,        ///< data_state 0, or counts outside 2..1000 x 2..10
  singular,       ///< determinant exactly 0, or a dispersion matrix that is not finite
  not_converged,  ///< the eigen solver reached its rotation cap
};

/// Runs the analysis on the covariance (`correlation` false) or correlation matrix.
AnalysisOutcome run_analysis(AnalysisState& state, bool correlation);

/// The same, also reporting what the eigen solver did (for the accuracy check); left at its
/// defaults when the run stops before the solver.
AnalysisOutcome run_analysis(AnalysisState& state, bool correlation,
                             JacobiDiagnostics& diagnostics);

/// A determinant-and-inverse routine with the interface and status codes of DET_INV.
using DeterminantRoutine = void (*)(int16_t n, const VarMatrix& matrix, double& det,
                                    VarMatrix& inverse, int16_t& status);

/// The run with `determinant` in place of DET_INV, so that the whole computation can be measured
/// and checked beside the literal expansion.
AnalysisOutcome run_analysis_with(AnalysisState& state, bool correlation,
                                  DeterminantRoutine determinant, JacobiDiagnostics& diagnostics);

}  // namespace tesmera
