#include "analysis/analysis_run.h"

#include <cmath>
#include <memory>

#include "analysis/var_mat.h"
#include "core/table_index.h"
#include "matrix/det_inv.h"
#include "matrix/eigen_jacobi.h"

namespace tesmera {
namespace {

// Marks an eigenvalue the ranking has already taken.
constexpr double kTaken = -999999999.0;

bool all_finite(std::size_t n, const VarMatrix& m) {
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= n; ++j)
      if (!std::isfinite(m[i][j])) return false;
  return true;
}

// Eigenpairs in descending order by selection; on equal eigenvalues the first one found wins,
// so they keep the solver's order.
void rank_eigenpairs(std::size_t n, VarVector& eig_val, VarMatrix& eig_vec) {
  VarVector ranked{};  // element 0: the running maximum of the search
  VarMatrix ranked_vec{};
  std::size_t d = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    ranked[0] = kTaken;
    for (std::size_t j = 1; j <= n; ++j) {
      if (eig_val[j] != kTaken && eig_val[j] > ranked[0]) {
        ranked[0] = eig_val[j];
        d = j;
      }
    }
    ranked[i] = eig_val[d];
    eig_val[d] = kTaken;
    for (std::size_t r = 1; r <= n; ++r) ranked_vec[r][i] = eig_vec[r][d];
  }
  eig_val[0] = 0.0;
  for (std::size_t i = 1; i <= n; ++i) {
    eig_val[i] = ranked[i];
    eig_val[0] += eig_val[i];
    for (std::size_t r = 1; r <= n; ++r) eig_vec[r][i] = ranked_vec[r][i];
  }
}

// Works on `state` in place; the caller restores it unless this returns done.
AnalysisOutcome compute(AnalysisState& state, bool correlation, DeterminantRoutine determinant,
                        JacobiDiagnostics& diagnostics) {
  const int16_t var_count = state.var_count;
  const std::size_t n = ix(var_count);
  const std::size_t m = ix(state.sample_count);

  state.matrix_kind = correlation ? kCorrelation : kCovariance;
  VAR_MAT(state);

  // A constant variable divides by zero in VAR_MAT: its NaNs are no more usable than a zero
  // determinant, and DET_INV would not reliably see them as one.
  if (!all_finite(n, state.s_mat)) return AnalysisOutcome::singular;
  int16_t status = 0;
  determinant(var_count, state.s_mat, state.det_val, state.inv_mat, status);
  if (status != kDetOk) return AnalysisOutcome::singular;

  // s_mat is exactly symmetric and finite here, so only the rotation cap can stop the solver.
  eigen_jacobi(var_count, state.s_mat, state.eig_val, state.eig_vec, status, diagnostics);
  if (status != kJacobiOk) return AnalysisOutcome::not_converged;

  rank_eigenpairs(n, state.eig_val, state.eig_vec);

  // Contribution ratios as fractions of 1; index 0 ends as their sum.
  state.contrib[0] = 0.0;
  for (std::size_t i = 1; i <= n; ++i) {
    state.contrib[i] = state.eig_val[i] / state.eig_val[0];
    state.contrib[0] += state.contrib[i];
    state.cum_contrib[i] = state.contrib[0];
  }

  // Scores from the standardised values (correlation) or from the raw, uncentred values
  // (covariance), each summed over the variables in order; the components of a sample are
  // accumulated side by side.
  const DataTable& source = state.matrix_kind == kCorrelation ? state.x_std : state.x_raw;
  const VarMatrix& vec = state.eig_vec;
  for (std::size_t s = 1; s <= m; ++s) {
    VarVector score{};
    for (std::size_t v = 1; v <= n; ++v) {
      const double x = source[s][v];
      for (std::size_t k = 1; k <= n; ++k) score[k] += x * vec[v][k];
    }
    for (std::size_t k = 1; k <= n; ++k) state.pc_score[s][k] = score[k];
  }

  state.data_state = kHasResults;
  return AnalysisOutcome::done;
}

}  // namespace

AnalysisRun run_analysis(AnalysisState& state, bool correlation,
                         DeterminantRoutine determinant) {
  AnalysisRun run;
  if (state.data_state <= kNoData || !counts_are_usable(state.sample_count, state.var_count))
    return run;

  // A refused run must leave every field as it was. Computing in place and restoring from a
  // copy on refusal costs one copy of the state on the usual, successful path.
  const auto saved = std::make_unique<AnalysisState>(state);
  run.outcome = compute(state, correlation, determinant, run.solver);
  if (run.outcome != AnalysisOutcome::done) state = *saved;
  return run;
}

}  // namespace tesmera
