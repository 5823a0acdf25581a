/*
 * Turns eigenvalues and eigenvectors into loadings, correlations and communalities. Results in the
 * fixed state tables are first copied into an EigenSummary, so a single compute_loadings does the
 * arithmetic for both kinds of input. Indices run from 1 throughout, and slot 0 of the eigenvalues
 * carries their sum.
 */
#include "analysis/loadings.h"

#include <algorithm>
#include <cmath>

#include "analysis/component_text.h"
#include "core/number_text.h"

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

}  // namespace

// Never smaller than the state's fixed vector, whatever n is, which the conversion below relies
// on: it copies a full VarVector without checking the length, so the vector must not be shrunk.
ComponentVector::ComponentVector(int n)
    : std::vector<double>(ix(std::max(n, kMaxVars) + 1), 0.0) {}

ComponentVector::operator VarVector() const {
  VarVector out{};
  std::copy_n(begin(), out.size(), out.begin());
  return out;
}

ComponentMatrix::ComponentMatrix(int n)
    : rows_(ix(std::max(n, kMaxVars) + 1), std::vector<double>(ix(std::max(n, kMaxVars) + 1), 0.0)) {}

// Rows and columns beyond kMaxVars are dropped, so a larger table does not survive the conversion
// whole.
ComponentMatrix::operator VarMatrix() const {
  VarMatrix out{};
  for (size_t r = 0; r < out.size(); ++r) std::copy_n(rows_[r].begin(), out[r].size(), out[r].begin());
  return out;
}

Loadings::Loadings(int n)
    : value(n), correlation(n), zeroed(ix(std::max(n, kMaxVars) + 1), false) {}

EigenSummary eigen_summary(const AnalysisState& results) {
  EigenSummary summary;
  const int n = std::clamp<int>(results.var_count, 0, kMaxVars);
  summary.matrix_kind = results.matrix_kind;
  summary.var_count = n;
  // Starts at 0 because compute_loadings reads the total variance from eigenvalues[0].
  for (int k = 0; k <= kMaxVars; ++k) {
    summary.eigenvalues[ix(k)] = results.eig_val[ix(k)];
    summary.cumulative[ix(k)] = results.cum_contrib[ix(k)];
    summary.variances[ix(k)] = results.s_mat[ix(k)][ix(k)];
    for (int v = 0; v <= kMaxVars; ++v) summary.eigenvectors[ix(v)][ix(k)] = results.eig_vec[ix(v)][ix(k)];
  }
  return summary;
}

Loadings compute_loadings(const AnalysisState& results) {
  return compute_loadings(eigen_summary(results));
}

Loadings compute_loadings(const EigenSummary& summary) {
  // Capped by the eigenvector table's own size, so a var_count too large for it cannot index past
  // the end.
  const int n = std::clamp<int>(summary.var_count, 0,
                                static_cast<int>(summary.eigenvectors.size()) - 1);
  Loadings loadings(n);
  loadings.var_count = n;
  loadings.component_count = n;
  loadings.total_variance = summary.eigenvalues[0];
  for (int k = 1; k <= n; ++k) {
    const double eigenvalue = summary.eigenvalues[ix(k)];
    loadings.zeroed[ix(k)] = eigenvalue < 0.0;
    for (int v = 1; v <= n; ++v) {
      // An eigenvalue of 4 and an eigenvector entry of 0.6 give a loading of 0.6 * 2 = 1.2. The
      // maximum keeps a negative eigenvalue from reaching sqrt as a NaN.
      loadings.value[ix(v)][ix(k)] = summary.eigenvectors[ix(v)][ix(k)] * std::sqrt(std::max(0.0, eigenvalue));
    }
  }
  for (int v = 1; v <= n; ++v) {
    // The correlation kind analyses standardised variables: their loadings are the correlations.
    const double variance = summary.matrix_kind == kCorrelation ? 1.0 : summary.variances[ix(v)];
    const double sd = variance > 0.0 ? std::sqrt(variance) : 0.0;
    for (int k = 1; k <= n; ++k) {
      // With a standard deviation of 2, a loading of 1.2 becomes 0.6. A zero, negative or
      // non-finite variance gives 0 instead of a division.
      loadings.correlation[ix(v)][ix(k)] =
          sd > 0.0 && std::isfinite(sd) ? loadings.value[ix(v)][ix(k)] / sd : 0.0;
    }
  }
  return loadings;
}

ComponentVector communalities(const Loadings& loadings, int components) {
  ComponentVector h2(loadings.var_count);
  const int count = std::clamp(components, 0, loadings.component_count);
  for (int v = 1; v <= loadings.var_count; ++v) {
    double sum = 0.0;
    for (int k = 1; k <= count; ++k) sum += loadings.at(v, k) * loadings.at(v, k);
    h2[ix(v)] = sum;
  }
  return h2;
}

}  // namespace tesmera
