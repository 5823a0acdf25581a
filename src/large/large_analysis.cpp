#include "large/large_analysis.h"

#include <algorithm>
#include <cmath>

#include "analysis/eigen_order.h"
#include "analysis/refusals.h"
#include "analysis/table_singularity.h"
#include "matrix/cholesky_jacobi.h"

namespace tesmera::large {


LargeRun analyse_moments(const StreamSummary& summary, const std::vector<std::string>& names,
                         bool correlation, unsigned threads, Results& out, Divisor divisor) {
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
  // The co-moments divided by m, or by m - 1 where asked for and there are two rows or more
  // (the divisor named in the results is always the one used).
  const bool minus_one = divisor == Divisor::m_minus_one && m.count >= 2;
  const double count = static_cast<double>(minus_one ? m.count - 1 : m.count);
  r.divisor = count;
  r.divisor_kind = minus_one ? Divisor::m_minus_one : Divisor::m;

  // The moments are kept scaled variable by variable (large_table.h); the table test and the
  // correlation are free of the units and take the scaled values as they are, so data near
  // 1e170 or 1e-170 are judged as data near 1.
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
  // The per-variable scaling of the moments leaves their correlations as they are.
  r.adequacy = sampling_adequacy(n, covariance, m.count);
  r.sd.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    r.sd[i] = std::ldexp(std::sqrt(variance[i]), moment_exponent(m, i));
  }

  // The covariance kind in the data's units, where those fit a double (each entry, and every
  // variance an ordinary number); the solver then runs on it scaled by one power of two when
  // it lies near either end of the range, and its eigenvalues are scaled back.
  int common = 0;
  if (!correlation) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        const double s = std::ldexp(covariance[i * n + j], moment_exponent(m, i) +
                                                              moment_exponent(m, j));
        if (!std::isfinite(s) || (i == j && !std::isnormal(s))) {
          return {LargeOutcome::out_of_range, message(kCovarianceOutOfRangeText)};
        }
      }
    }
    int low = moment_exponent(m, 0);
    int high = low;
    for (std::size_t i = 0; i < n; ++i) {
      low = std::min(low, moment_exponent(m, i));
      high = std::max(high, moment_exponent(m, i));
    }
    if (high > kOrdinaryExponent || low < -kOrdinaryExponent) common = (low + high) / 2;
  }

  r.dispersion.assign(n * n, 0.0);
  std::vector<double> solved(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      double s = covariance[i * n + j];
      if (correlation) {
        if (i == j) {
          s = 1.0;
        } else {
          // As the exact engine: the roots taken apart only where the product of the variances
          // leaves the range of a double.
          const double product = variance[i] * variance[j];
          s /= std::isnormal(product) ? std::sqrt(product)
                                      : std::sqrt(variance[i]) * std::sqrt(variance[j]);
        }
        solved[i * n + j] = solved[j * n + i] = s;
      } else {
        const int e = moment_exponent(m, i) + moment_exponent(m, j);
        solved[i * n + j] = solved[j * n + i] = std::ldexp(s, e - 2 * common);
        s = std::ldexp(s, e);
      }
      r.dispersion[i * n + j] = s;
      r.dispersion[j * n + i] = s;
    }
  }

  // The table test passed on R, whose eigenvalues bound every relative pivot from below, so
  // the factorisation fails here only by rounding at the tolerance: no eigenpairs then. The
  // solver works on the matrix brought near 1 by one common power of four.
  CholeskyJacobi eigen = cholesky_jacobi(n, solved, near_null_tolerance(n), threads);
  if (common != 0) {
    for (double& value : eigen.values) value = std::ldexp(value, 2 * common);
  }
  r.solver.sweeps = eigen.sweeps;
  r.solver.rotations = eigen.rotations;
  r.solver.max_relative_off_diagonal = eigen.max_relative_off_diagonal;
  r.solver.threshold = eigen.threshold;
  if (eigen.outcome != CholeskyJacobiOutcome::done) {
    return {LargeOutcome::not_converged, message(kNotConvergedText)};
  }
  for (double value : eigen.values) {
    if (!std::isfinite(value)) {
      return {LargeOutcome::out_of_range, message(kCovarianceOutOfRangeText)};
    }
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
    // Each variable scaled, as its moments were, by the power of two of its largest magnitude
    // (which the mean and the deviation do not pass by more than twice): exact, and x - mean
    // cannot overflow.
    basis.exponent.resize(n);
    for (std::size_t v = 0; v < n; ++v) {
      basis.exponent[v] = scale_exponent(std::max(std::fabs(results.mean[v]), results.sd[v]));
    }
  } else {
    basis.shift.assign(n, 0.0);
    basis.scale.assign(n, 1.0);
  }
  return basis;
}

}  // namespace tesmera::large
