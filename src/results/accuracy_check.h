#pragma once
// How far the results of a run can be trusted, measured on the results themselves: the residual
// of every eigenpair against the dispersion matrix, the orthonormality of the eigenvectors, the
// eigenvalue sum against the trace, what the eigen solver did (either one), and the
// determinant. Plain data for the chart window's accuracy tab and `tesmera-cli --check`, at
// every size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "core/texts.h"
#include "matrix/jacobi_diagnostics.h"
#include "results/results.h"

namespace tesmera {

struct AccuracyReport {
  std::size_t var_count = 0;
  std::uint64_t sample_count = 0;
  int matrix_kind = kCovariance;
  Divisor divisor = Divisor::m;  ///< of the variances the eigenvalues are of
  std::vector<double> eigenvalue;  ///< n, as ranked by the run
  /// n: max over i of |(S v_k)_i - λ_k v_k,i|, divided by the largest |element| of S.
  std::vector<double> residual;
  double matrix_scale = 0.0;   ///< largest |element| of S
  double orthogonality = 0.0;  ///< largest |(VᵀV - I)_ij|
  double trace = 0.0;          ///< Σ S_ii
  double eigen_sum = 0.0;      ///< Σ λ_k, in rank order
  double trace_error = 0.0;    ///< |Σλ - trace S|
  SolverReport solver;         ///< which solver, its rotations (and cap or sweeps), what it left
  /// The full expansion's value (infinite or NaN when it overflowed) for the exact
  /// analysis, the product of the eigenvalues for the table analysis.
  double determinant = 0.0;
};

/// For any results.
AccuracyReport check_accuracy(const Results& results);

/// For the results in `state` (data_state 2, counts within the tables) and what the solver
/// reported for the same run: check_accuracy of results_from_state, for callers that hold the
/// state only.
AccuracyReport check_accuracy(const AnalysisState& state, const JacobiDiagnostics& diagnostics);

/// One line of the accuracy table: a heading and its value as text.
struct AccuracyRow {
  Message label;
  Message value;
};

/// The table, row by row, as messages for the front end to show in its language:
/// 行列, データ, one residual per component, the orthogonality, the trace, the eigenvalue sum
/// and its difference, the solver's count, what it left, the determinant.
std::vector<AccuracyRow> accuracy_rows(const AccuracyReport& report);

/// The table as text in the language of `texts`, a title line then one "heading: value" line
/// per row, each ending in "\n".
std::string format_accuracy_table(const AccuracyReport& report, const Texts& texts);

}  // namespace tesmera
