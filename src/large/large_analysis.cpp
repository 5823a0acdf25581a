#include "large/large_analysis.h"

#include <algorithm>
#include <cmath>

#include "analysis/eigen_order.h"
#include "analysis/refusals.h"
#include "analysis/table_singularity.h"
#include "matrix/cholesky_jacobi.h"

namespace tesmera::large {


LargeRun analyse_moments(const StreamSummary& summary, const std::vector<std::string>& names,
                         bool correlation, unsigned threads, Results& out) {
  const Moments& m = summary.moments;
  const std::size_t n = m.n;
  Results r;
  r.engine = ResultsEngine::large;
  r.correlation = correlation;
  r.n = n;
  r.sample_count = m.count;
  r.data_rows = summary.data_rows;
  r.excluded_count = summary.excluded_count;
  r.excluded_rows = summary.excluded_rows;
  r.variable_names = names;
  r.solver.method = ResultsEngine::large;
  r.solver.threads = threads;
  r.mean = m.mean;
  const double count = static_cast<double>(m.count);
  r.divisor = count;

  std::vector<double> variance(n);
  for (std::size_t i = 0; i < n; ++i) variance[i] = m.comoment[i * n + i] / count;
  // The table test, on the covariance: constant variables and near-null directions of the
  // correlation-scaled matrix, whatever the kind analysed (the same test as for a table within
  // the exact engine's limits).
  std::vector<double> covariance(n * n);
  for (std::size_t i = 0; i < n * n; ++i) covariance[i] = m.comoment[i] / count;
  if (const TableSingularityVerdict verdict = table_singularity(n, covariance, names, threads);
      verdict.outcome != TableSingularity::ok) {
    const LargeOutcome outcome = verdict.outcome == TableSingularity::constant_variables
                                     ? LargeOutcome::constant_variable
                                 : verdict.outcome == TableSingularity::nearly_dependent
                                     ? LargeOutcome::nearly_dependent
                                     : LargeOutcome::not_converged;
    return {outcome, verdict.what()};
  }
  r.sd.resize(n);
  for (std::size_t i = 0; i < n; ++i) r.sd[i] = std::sqrt(variance[i]);

  r.dispersion.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      double s = m.comoment[i * n + j] / count;
      if (correlation) {
        if (i == j) {
          s = 1.0;
        } else {
          // As the exact engine: the roots taken apart only where the product of the variances
          // leaves the range of a double.
          const double product = variance[i] * variance[j];
          s /= std::isnormal(product) ? std::sqrt(product) : r.sd[i] * r.sd[j];
        }
      }
      r.dispersion[i * n + j] = s;
      r.dispersion[j * n + i] = s;
    }
  }

  // The table test passed on R, whose eigenvalues bound every relative pivot from below, so
  // the factorisation fails here only by rounding at the tolerance: no eigenpairs then.
  CholeskyJacobi eigen = cholesky_jacobi(n, r.dispersion, near_null_tolerance(n), threads);
  r.solver.sweeps = eigen.sweeps;
  r.solver.rotations = eigen.rotations;
  r.solver.max_relative_off_diagonal = eigen.max_relative_off_diagonal;
  r.solver.threshold = eigen.threshold;
  if (eigen.outcome != CholeskyJacobiOutcome::done) {
    return {LargeOutcome::not_converged, message(kNotConvergedText)};
  }
  r.eigenvalues = std::move(eigen.values);
  r.eigenvectors = std::move(eigen.vectors);
  rank_and_sign(n, r.eigenvalues, r.eigenvectors);

  double total = 0.0;
  for (double value : r.eigenvalues) total += value;
  r.contributions.resize(n);
  r.cumulative.resize(n);
  double running = 0.0;
  r.determinant = 1.0;
  for (std::size_t k = 0; k < n; ++k) {
    r.contributions[k] = r.eigenvalues[k] / total;
    running += r.contributions[k];
    r.cumulative[k] = running;
    r.determinant *= r.eigenvalues[k];
  }
  // The mean row's scores: what the covariance kind's raw scores sit around; the correlation
  // kind scores standardised values, whose mean is 0.
  r.score_means.assign(n, 0.0);
  if (!correlation) {
    for (std::size_t k = 0; k < n; ++k) {
      for (std::size_t v = 0; v < n; ++v) r.score_means[k] += r.mean[v] * r.vector(v, k);
    }
  }
  out = std::move(r);
  return {};
}

ScoreBasis score_basis(const Results& results) {
  ScoreBasis basis;
  const std::size_t n = results.n;
  basis.components = n;
  basis.vectors = results.eigenvectors;
  if (results.correlation) {
    basis.shift = results.mean;
    basis.scale = results.sd;
  } else {
    basis.shift.assign(n, 0.0);
    basis.scale.assign(n, 1.0);
  }
  return basis;
}

}  // namespace tesmera::large
