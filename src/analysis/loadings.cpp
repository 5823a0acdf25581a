#include "analysis/loadings.h"

#include <algorithm>
#include <cmath>

#include "analysis/component_text.h"
#include "core/number_text.h"

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

}  // namespace

double component_loading(const AnalysisState& results, int v, int k) {
  return results.eig_vec[ix(v)][ix(k)] * std::sqrt(std::max(0.0, results.eig_val[ix(k)]));
}

Loadings compute_loadings(const AnalysisState& results) {
  Loadings loadings;
  const int n = std::clamp<int>(results.var_count, 0, kMaxVars);
  loadings.var_count = n;
  loadings.component_count = n;
  for (int k = 1; k <= n; ++k) {
    loadings.zeroed[ix(k)] = results.eig_val[ix(k)] < 0.0;
    for (int v = 1; v <= n; ++v) loadings.value[ix(v)][ix(k)] = component_loading(results, v, k);
  }
  return loadings;
}

std::string format_loadings_table(const AnalysisState& results, const Loadings& loadings,
                                  const DataNames& names) {
  std::string text = "負荷量 (" + matrix_kind_name(results.matrix_kind) +
                     "、固有ベクトル × √固有値)\n変数";
  for (int k = 1; k <= loadings.component_count; ++k) {
    text += '\t';
    text += component_heading(k);
  }
  text += '\n';
  for (int v = 1; v <= loadings.var_count; ++v) {
    text += table_field(variable_name(names, v));
    for (int k = 1; k <= loadings.component_count; ++k) {
      text += '\t';
      text += real_to_text(loadings.at(v, k));
    }
    text += '\n';
  }
  for (int k = 1; k <= loadings.component_count; ++k) {
    if (loadings.zeroed[ix(k)]) {
      text += component_heading(k) + " の固有値は負 (丸めの誤差) なので、負荷量を 0 としました。\n";
    }
  }
  return text;
}

}  // namespace tesmera
