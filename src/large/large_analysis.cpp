#include "large/large_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/refusals.h"
#include "core/texts.h"
#include "matrix/jacobi_cyclic.h"

namespace tesmera::large {

namespace {

std::string name_list(const std::vector<std::string>& names,
                      const std::vector<std::size_t>& which) {
  std::string text;
  for (std::size_t v : which) {
    if (!text.empty()) text += ", ";
    text += names[v];
  }
  return text;
}

}  // namespace

double LargeResults::loading(std::size_t v, std::size_t k) const {
  return vector(v, k) * std::sqrt(std::max(0.0, eigenvalues[k]));
}

LargeRun analyse_moments(const StreamSummary& summary, const std::vector<std::string>& names,
                         bool correlation, unsigned threads, LargeResults& out) {
  const Moments& m = summary.moments;
  const std::size_t n = m.n;
  LargeResults r;
  r.correlation = correlation;
  r.n = n;
  r.sample_count = m.count;
  r.data_rows = summary.data_rows;
  r.excluded_count = summary.excluded_count;
  r.excluded_rows = summary.excluded_rows;
  r.variable_names = names;
  r.threads = threads;
  r.mean = m.mean;
  const double count = static_cast<double>(m.count);

  std::vector<double> variance(n);
  std::vector<std::size_t> constant;
  for (std::size_t i = 0; i < n; ++i) {
    variance[i] = m.comoment[i * n + i] / count;
    if (!(variance[i] > 0.0)) constant.push_back(i);
  }
  if (!constant.empty()) {
    return {LargeOutcome::constant_variable,
            fill_text(TESMERA_TR_NOOP("tesmera", "変量 %1 は値が一定です。"), {name_list(names, constant)})};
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

  SymmetricEigen eigen = jacobi_cyclic(n, r.dispersion, threads);
  r.sweeps = eigen.sweeps;
  r.rotations = eigen.rotations;
  r.max_relative_off_diagonal = eigen.max_relative_off_diagonal;
  r.threshold = eigen.threshold;
  if (!eigen.converged) return {LargeOutcome::not_converged, kNotConvergedText};
  r.eigenvalues = std::move(eigen.values);
  r.eigenvectors = std::move(eigen.vectors);
  rank_and_sign(n, r.eigenvalues, r.eigenvectors);

  // Singular, or so nearly that the smallest eigenvalue is rounding: name the variables of its
  // eigenvector (the components that carry at least 1 % of its square length).
  const double largest = r.eigenvalues.front();
  const double smallest = r.eigenvalues.back();
  if (!(smallest > static_cast<double>(n) * std::numeric_limits<double>::epsilon() * largest)) {
    std::vector<std::size_t> involved;
    for (std::size_t v = 0; v < n; ++v) {
      if (std::fabs(r.vector(v, n - 1)) >= 0.1) involved.push_back(v);
    }
    return {LargeOutcome::nearly_dependent,
            fill_text(TESMERA_TR_NOOP("tesmera", "変量 %1 がほぼ一次従属です。"),
                      {name_list(names, involved)})};
  }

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
  out = std::move(r);
  return {};
}

ScoreBasis score_basis(const LargeResults& results) {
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
