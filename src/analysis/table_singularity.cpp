#include "analysis/table_singularity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/refusals.h"
#include "core/texts.h"
#include "matrix/cholesky_jacobi.h"
#include "matrix/jacobi_cyclic.h"

namespace tesmera {

namespace {

inline constexpr const char* kConstantText =
    TESMERA_TR_NOOP("tesmera", "変量 %1 は値が一定です。");
inline constexpr const char* kNearlyDependentText =
    TESMERA_TR_NOOP("tesmera", "変量 %1 がほぼ一次従属です。");

TableSingularityVerdict refusal(TableSingularity outcome, const char* id,
                                std::vector<std::size_t> which,
                                const std::vector<std::string>& names) {
  TableSingularityVerdict verdict;
  verdict.outcome = outcome;
  verdict.message_id = id;
  for (std::size_t v : which) {
    if (!verdict.names.empty()) verdict.names += ", ";
    verdict.names += names[v];
  }
  verdict.variables = std::move(which);
  return verdict;
}

TableSingularityVerdict not_converged() {
  TableSingularityVerdict verdict;
  verdict.outcome = TableSingularity::not_converged;
  verdict.message_id = kNotConvergedText;
  return verdict;
}

}  // namespace

Message TableSingularityVerdict::what() const {
  if (outcome == TableSingularity::ok) return {};
  if (outcome == TableSingularity::not_converged || outcome == TableSingularity::out_of_range) {
    return tesmera::message(message_id);
  }
  return tesmera::message(message_id, {names});
}

double near_null_tolerance(std::size_t n) {
  return static_cast<double>(n) * 64.0 * std::numeric_limits<double>::epsilon();
}

TableSingularityVerdict table_singularity(std::size_t n, const std::vector<double>& dispersion,
                                          const std::vector<std::string>& names,
                                          unsigned threads) {
  std::vector<std::size_t> constant;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = dispersion[i * n + i];
    if (!std::isfinite(s) || !(s > 0.0)) constant.push_back(i);
  }
  if (!constant.empty()) {
    return refusal(TableSingularity::constant_variables, kConstantText, std::move(constant),
                   names);
  }

  std::vector<double> sd(n);
  for (std::size_t i = 0; i < n; ++i) sd[i] = std::sqrt(dispersion[i * n + i]);
  std::vector<double> r(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    r[i * n + i] = 1.0;
    for (std::size_t j = i + 1; j < n; ++j) {
      // One root of the product, as the dispersion matrices are scaled elsewhere; the roots
      // apart only where the product leaves the range of a double.
      const double product = dispersion[i * n + i] * dispersion[j * n + j];
      const double x = dispersion[i * n + j] /
                       (std::isnormal(product) ? std::sqrt(product) : sd[i] * sd[j]);
      r[i * n + j] = x;
      r[j * n + i] = x;
    }
  }

  // The tables' solver decides: a factorisation that meets a pivot within the tolerance, or an
  // eigenvalue within it, is a near-null direction. Only then the two-sided solver, for the
  // eigenvectors that name the variables (which the refusal has always named by them).
  const double tolerance = near_null_tolerance(n);
  const CholeskyJacobi solve = cholesky_jacobi(n, r, tolerance, threads);
  if (solve.outcome == CholeskyJacobiOutcome::not_converged) return not_converged();
  std::vector<double> values = solve.values;
  const bool factored = solve.outcome == CholeskyJacobiOutcome::done;
  if (factored && std::all_of(values.begin(), values.end(),
                              [&](double value) { return value > tolerance; })) {
    std::sort(values.begin(), values.end(), [](double a, double b) { return a > b; });
    TableSingularityVerdict verdict;
    verdict.eigenvalues = std::move(values);
    return verdict;
  }

  const SymmetricEigen eigen = jacobi_cyclic(n, std::move(r), threads, true);
  if (!eigen.converged) return not_converged();
  // The near-null space: the eigenvalues within the tolerance; where the tables' solver found
  // one though this solver does not (rounding can put a pivot or an eigenvalue on either side
  // of the tolerance), the smallest eigenvalue's direction, the one that solver met.
  const auto within = [&](double value) { return !(value > tolerance); };
  const bool none_within = std::none_of(eigen.values.begin(), eigen.values.end(), within);
  const auto smallest = static_cast<std::size_t>(
      std::min_element(eigen.values.begin(), eigen.values.end()) - eigen.values.begin());
  std::vector<double> share(n, 0.0);  // the projector's diagonal
  for (std::size_t k = 0; k < n; ++k) {
    if (!within(eigen.values[k]) && !(none_within && k == smallest)) continue;
    for (std::size_t v = 0; v < n; ++v) {
      const double x = eigen.vectors[v * n + k];
      share[v] += x * x;
    }
  }
  values = eigen.values;
  std::sort(values.begin(), values.end(), [](double a, double b) { return a > b; });
  std::vector<std::size_t> involved;
  for (std::size_t v = 0; v < n; ++v) {
    if (share[v] >= kNearNullShare) involved.push_back(v);
  }
  TableSingularityVerdict verdict = refusal(TableSingularity::nearly_dependent,
                                            kNearlyDependentText, std::move(involved), names);
  verdict.eigenvalues = std::move(values);
  return verdict;
}

}  // namespace tesmera
