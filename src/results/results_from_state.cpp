#include "results/results_from_state.h"

#include <algorithm>
#include <cmath>

#include "core/table_index.h"

namespace tesmera {

namespace {

// The exact run divides by m; m - 1 multiplies every variance and covariance by f = m/(m-1).
// The eigenvectors and shares stay; the covariance kind's raw scores (deviations times the
// vectors) stay; the correlation kind's scores come from values divided by sd, which grows by
// the root of f, so they shrink by it.
void rescale_to_m_minus_one(Results& r) {
  const double m = r.divisor;
  const double f = m / (m - 1.0);
  const double root = std::sqrt(f);
  r.divisor = m - 1.0;
  r.divisor_kind = Divisor::m_minus_one;
  for (double& sd : r.sd) sd *= root;
  if (r.correlation) {
    for (double& value : r.scores.values) value /= root;
    for (double& mean : r.score_means) mean /= root;
    return;
  }
  for (double& value : r.dispersion) value *= f;
  for (double& value : r.eigenvalues) value *= f;
  for (std::size_t i = 0; i < r.n; ++i) r.determinant *= f;
}

}  // namespace

Results results_from_state(const AnalysisState& state, const JacobiDiagnostics& solver,
                           const DataNames& given, Divisor divisor) {
  const int m = std::clamp<int>(state.sample_count, 0, kMaxSamples);
  const int n = std::clamp<int>(state.var_count, 0, kMaxVars);
  // Names of another data set (stale after a change of counts) are not mixed with these.
  const DataNames names = names_fit(given, m, n) ? given : default_names(m, n);
  const auto un = static_cast<std::size_t>(n);
  const auto um = static_cast<std::size_t>(m);

  Results r;
  r.engine = ResultsEngine::exact;
  r.correlation = state.matrix_kind == kCorrelation;
  r.n = un;
  r.sample_count = um;
  r.divisor = m;
  r.data_rows = um + names.excluded_rows.size();
  r.excluded_count = names.excluded_rows.size();
  for (int row : names.excluded_rows) r.excluded_rows.push_back(static_cast<std::uint64_t>(row));
  for (int v = 1; v <= n; ++v) r.variable_names.push_back(variable_name(names, v));
  r.has_groups = names.groups.has_value();

  // Row 0 of x_dev holds each variable's variance (VAR_MAT's aggregate row), row 0 of x_raw its
  // mean.
  r.mean.resize(un);
  r.sd.resize(un);
  for (int v = 1; v <= n; ++v) {
    r.mean[ix(v - 1)] = state.x_raw[0][ix(v)];
    r.sd[ix(v - 1)] = std::sqrt(state.x_dev[0][ix(v)]);
  }
  r.dispersion.resize(un * un);
  r.eigenvectors.resize(un * un);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      r.dispersion[ix(i - 1) * un + ix(j - 1)] = state.s_mat[ix(i)][ix(j)];
      r.eigenvectors[ix(i - 1) * un + ix(j - 1)] = state.eig_vec[ix(i)][ix(j)];
    }
  }
  r.determinant = state.det_val;
  r.adequacy = sampling_adequacy(un, r.dispersion, um);
  for (int k = 1; k <= n; ++k) {
    r.eigenvalues.push_back(state.eig_val[ix(k)]);
    r.contributions.push_back(state.contrib[ix(k)]);
    r.cumulative.push_back(state.cum_contrib[ix(k)]);
  }

  r.solver.method = ResultsEngine::exact;
  r.solver.rotations = solver.rotations;
  r.solver.rotation_cap = solver.rotation_cap;
  r.solver.max_relative_off_diagonal = solver.max_relative_off_diagonal;
  r.solver.threshold = solver.threshold;

  ScoreRows& scores = r.scores;
  scores.complete = true;
  scores.values.resize(um * un);
  for (int s = 1; s <= m; ++s) {
    scores.rows.push_back(static_cast<std::uint64_t>(s - 1));
    scores.labels.push_back(sample_label(names, s));
    if (names.groups) scores.groups.push_back((*names.groups)[ix(s - 1)]);
    for (int k = 1; k <= n; ++k) scores.values[ix(s - 1) * un + ix(k - 1)] = state.pc_score[ix(s)][ix(k)];
  }
  // Summed in sample order and divided by m, as the standardised scores of a rotation are.
  r.score_means.assign(un, 0.0);
  for (int k = 1; k <= n && m > 0; ++k) {
    double mean = 0.0;
    for (int s = 1; s <= m; ++s) mean += state.pc_score[ix(s)][ix(k)];
    r.score_means[ix(k - 1)] = mean / m;
  }
  if (divisor == Divisor::m_minus_one && m >= 2) rescale_to_m_minus_one(r);
  return r;
}

std::optional<ParallelLine> parallel_line_of(const ParallelAnalysisResult& given) {
  if (given.status != AnalysisOutcome::done) return std::nullopt;
  ParallelLine line;
  line.method = parallel_analysis_method_name(given.method);
  line.seed = given.seed;
  line.draws = given.draws;
  line.percent = given.percent;
  for (int k = 1; k <= given.var_count; ++k) line.threshold.push_back(given.threshold[ix(k)]);
  return line;
}

}  // namespace tesmera
