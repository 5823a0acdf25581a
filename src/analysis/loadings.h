#pragma once
// Component loadings of a run's results: L(v, k) = eig_vec(v, k) * sqrt(eig_val(k)). For the
// correlation kind a loading is the correlation of variable v with component k; for the
// covariance kind it is in the variable's own units. A component whose eigenvalue came out
// negative (rounding of a singular matrix) has no length: its loadings are 0 and it is marked,
// never a NaN. Beside them: each loading over its variable's standard deviation (for the
// covariance kind the correlation of variable and component; for the correlation kind the
// loading itself) and the communalities of the first K components.

#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "core/data_names.h"

namespace tesmera {

/// A vector indexed from 1 as the state's, of at least kMaxVars + 1 entries (zeros), more for
/// the large engine's hundreds of variables; it reads as the state's fixed vector.
class ComponentVector : public std::vector<double> {
 public:
  ComponentVector() : ComponentVector(kMaxVars) {}
  /// Room for indices 0..max(n, kMaxVars).
  explicit ComponentVector(int n);
  operator VarVector() const;  ///< entries 0..kMaxVars
};

/// A square table indexed [row][column] from 1 as the state's, of at least kMaxVars + 1 rows
/// and columns (zeros), more for the large engine; it reads as the state's fixed table.
class ComponentMatrix {
 public:
  ComponentMatrix() : ComponentMatrix(kMaxVars) {}
  explicit ComponentMatrix(int n);
  std::vector<double>& operator[](size_t row) { return rows_[row]; }
  const std::vector<double>& operator[](size_t row) const { return rows_[row]; }
  size_t size() const { return rows_.size(); }
  operator VarMatrix() const;  ///< rows and columns 0..kMaxVars

 private:
  std::vector<std::vector<double>> rows_;
};

/// What the loadings and the retention counts are computed from, as both engines have it: the
/// kind, the eigenvalues (descending) with their cumulative contributions, the eigenvectors and
/// each variable's variance (the dispersion matrix's diagonal).
struct EigenSummary {
  int matrix_kind = kCovariance;
  int var_count = 0;
  ComponentVector eigenvalues;  ///< [k], 1..n; [0] their sum, the total variance
  ComponentVector cumulative;   ///< [k]: the cumulative contribution of components 1..k, 0..1
  ComponentMatrix eigenvectors;  ///< [v][k]: variable v of unit eigenvector k
  ComponentVector variances;     ///< [v]; unused for the correlation kind
};

/// The summary of the exact engine's results (data_state 2).
EigenSummary eigen_summary(const AnalysisState& results);

struct Loadings {
  int var_count = 0;
  int component_count = 0;
  /// value[v][k], v and k 1-based as in the state; row and column 0 unused.
  ComponentMatrix value;
  /// correlation[v][k] = value[v][k] / sd(v), sd(v) the square root of the diagonal of the
  /// dispersion matrix; 0 for a variable without spread.
  ComponentMatrix correlation;
  /// The sum of the eigenvalues (the dispersion matrix's trace): the total variance that the
  /// components share out.
  double total_variance = 0.0;
  /// zeroed[k] is true when eigenvalue k was negative and its loadings were set to 0.
  std::vector<bool> zeroed = std::vector<bool>(kMaxVars + 1, false);

  Loadings() = default;
  /// Room for n variables and components.
  explicit Loadings(int n);

  double at(int v, int k) const {
    return value[static_cast<size_t>(v)][static_cast<size_t>(k)];
  }
};

/// Every loading of the results (data_state 2, counts within the tables): n variables by n
/// components.
Loadings compute_loadings(const AnalysisState& results);
/// The same from either engine's eigenpairs.
Loadings compute_loadings(const EigenSummary& summary);

/// The communalities of the first `components` components (clamped to 0..component_count):
/// h2[v] = sum over k <= K of L(v, k)^2, index 0 unused. With every component, a variable's
/// communality is its variance (1 for the correlation kind).
ComponentVector communalities(const Loadings& loadings, int components);

}  // namespace tesmera
