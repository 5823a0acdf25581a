#pragma once
// Component loadings of a run's results: L(v, k) = eig_vec(v, k) * sqrt(eig_val(k)). For the
// correlation kind a loading is the correlation of variable v with component k; for the
// covariance kind it is in the variable's own units. A component whose eigenvalue came out
// negative (rounding of a singular matrix) has no length: its loadings are 0 and it is marked,
// never a NaN.

#include <array>
#include <string>

#include "core/analysis_state.h"
#include "core/data_names.h"

namespace tesmera {

struct Loadings {
  int var_count = 0;
  int component_count = 0;
  /// value[v][k], v and k 1-based as in the state; row and column 0 unused.
  VarMatrix value{};
  /// zeroed[k] is true when eigenvalue k was negative and its loadings were set to 0.
  std::array<bool, kMaxVars + 1> zeroed{};

  double at(int v, int k) const {
    return value[static_cast<size_t>(v)][static_cast<size_t>(k)];
  }
};

/// One loading of the results; 0 for a component with a negative eigenvalue.
double component_loading(const AnalysisState& results, int v, int k);

/// Every loading of the results (data_state 2, counts within the tables): n variables by n
/// components.
Loadings compute_loadings(const AnalysisState& results);

/// The loadings as text, UTF-8: a title line naming the kind, a header row (変数, 主成分1, ...)
/// and one row per variable (named from `names`), fields separated by tabs, each line ending in
/// "\n"; then a note for each component whose eigenvalue was negative.
std::string format_loadings_table(const AnalysisState& results, const Loadings& loadings,
                                  const DataNames& names);

}  // namespace tesmera
