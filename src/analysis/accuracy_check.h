#pragma once
// How far the results of a run can be trusted, measured on the results themselves: the residual
// of every eigenpair against the dispersion matrix, the orthonormality of the eigenvectors, the
// eigenvalue sum against the trace, what the Jacobi solver did, and the determinant. Shown by the
// chart window's accuracy tab and printed by `tesmera-cli --check`.

#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "matrix/jacobi_diagnostics.h"

namespace tesmera {

struct AccuracyReport {
  int var_count = 0;
  int sample_count = 0;
  int16_t matrix_kind = kCovariance;
  VarVector eigenvalue{};  ///< 1..n, as ranked by the run
  /// 1..n: max over i of |(S v_k)_i - λ_k v_k,i|, divided by the largest |element| of S.
  VarVector residual{};
  double matrix_scale = 0.0;    ///< largest |element| of S
  double orthogonality = 0.0;   ///< largest |(VᵀV - I)_ij|
  double trace = 0.0;           ///< Σ S_ii
  double eigen_sum = 0.0;       ///< Σ λ_k, in rank order
  double trace_error = 0.0;     ///< |Σλ - trace S|
  int rotations = 0;
  int rotation_cap = 0;
  /// Largest |A(p,q)| / sqrt(|A(p,p) A(q,q)|) the solver left.
  double max_relative_off_diagonal = 0.0;
  double threshold = 0.0;  ///< the solver's eps, on the same relative measure
  double determinant = 0.0;  ///< infinite or NaN when the expansion overflowed
};

/// For the results in `state` (data_state 2, counts within the tables) and what the solver
/// reported for the same run.
AccuracyReport check_accuracy(const AnalysisState& state, const JacobiDiagnostics& diagnostics);

/// One line of the accuracy table: a heading and its value as text.
struct AccuracyRow {
  std::string label;
  std::string value;
};

/// The table, row by row, with Japanese headings (the window shows these rows as they are).
std::vector<AccuracyRow> accuracy_rows(const AccuracyReport& report);

/// The table as text, a title line then one "heading: value" line per row, each ending in "\n".
std::string format_accuracy_table(const AccuracyReport& report);

}  // namespace tesmera
