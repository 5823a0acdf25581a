#include "files/results_json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/table_index.h"
#include "core/version.h"

namespace tesmera {

namespace {

using Json = nlohmann::ordered_json;

Json number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

template <typename Value>
Json row(int count, Value value) {
  Json array = Json::array();
  for (int i = 1; i <= count; ++i) array.push_back(number(value(i)));
  return array;
}

// Columns 1..k of rows 1..p of `table`, one array per column.
Json columns(const ComponentMatrix& table, int p, int k) {
  Json out = Json::array();
  for (int j = 1; j <= k; ++j) out.push_back(row(p, [&](int v) { return table[ix(v)][ix(j)]; }));
  return out;
}

Json rotation_json(const VarimaxResult& rotation, const std::vector<std::vector<double>>& scores) {
  const int p = rotation.var_count;
  const int k = rotation.component_count;
  Json out;
  out["method"] = "varimax";
  out["components"] = k;
  out["rotated_loadings"] = columns(rotation.rotated.value, p, k);
  Json matrix = Json::array();
  for (int r = 1; r <= k; ++r) matrix.push_back(row(k, [&](int j) { return rotation.rotation[ix(r)][ix(j)]; }));
  out["rotation_matrix"] = std::move(matrix);
  out["sums_of_squares"] = row(k, [&](int j) { return rotation.sums_of_squares[ix(j)]; });
  out["shares"] = row(k, [&](int j) { return rotation.shares[ix(j)]; });
  out["iterations"] = rotation.iterations;
  out["converged"] = rotation.status == VarimaxStatus::converged;
  Json rotated_scores = Json::array();
  for (const std::vector<double>& scores_of_row : scores) {
    rotated_scores.push_back(row(k, [&](int j) { return scores_of_row[ix(j - 1)]; }));
  }
  out["rotated_scores"] = std::move(rotated_scores);
  return out;
}

}  // namespace

void add_interpretation_json(Json& out, const Interpretation& interpretation) {
  const Loadings& loadings = interpretation.loadings;
  const int n = loadings.var_count;
  out["loadings"] = columns(loadings.value, n, loadings.component_count);
  out["loading_correlations"] = columns(loadings.correlation, n, loadings.component_count);
  Json zeroed = Json::array();
  for (int k = 1; k <= loadings.component_count; ++k) {
    if (loadings.zeroed[ix(k)]) zeroed.push_back(k);
  }
  out["zeroed_components"] = std::move(zeroed);
  out["components"] = interpretation.components;
  out["communalities"] = row(n, [&](int v) { return interpretation.communalities[ix(v)]; });
  Json retention;
  retention["kaiser"] = interpretation.retention.kaiser;
  if (interpretation.retention.parallel) {
    retention["parallel"] = *interpretation.retention.parallel;
  } else {
    retention["parallel"] = nullptr;
  }
  retention["cumulative80"] = interpretation.retention.cumulative80;
  out["retention"] = std::move(retention);
  if (interpretation.rotation && interpretation.rotation->status != VarimaxStatus::no_data) {
    out["rotation"] = rotation_json(*interpretation.rotation, interpretation.rotated_scores);
    if (interpretation.rotated_scores.empty()) out["rotation"]["rotated_scores"] = nullptr;
  }
}

std::string results_json(const AnalysisState& state, const DataNames& given,
                         const Interpretation* interpretation) {
  const int m = std::clamp<int>(state.sample_count, 0, kMaxSamples);
  const int n = std::clamp<int>(state.var_count, 0, kMaxVars);
  // Names of another data set (stale after a change of counts) are not mixed with these.
  const DataNames fallback = default_names(m, n);
  const DataNames& names = names_fit(given, m, n) ? given : fallback;

  Json out;
  // "Tesmera 1.00": the title and the version as the version box shows them.
  out["program"] = std::string(kProgramTitle) + " " + std::to_string(kVersionMajor) + "." +
                   std::to_string(kVersionMinor) + std::to_string(kVersionRevision);
  out["engine"] = "exact";  // the large engine writes its own (large/large_output.h)
  out["matrix_kind"] = state.matrix_kind == kCorrelation ? "correlation" : "covariance";
  out["sample_count"] = state.sample_count;
  out["variable_count"] = state.var_count;
  Json variable_names = Json::array();
  for (int v = 1; v <= n; ++v) variable_names.push_back(variable_name(names, v));
  out["variable_names"] = std::move(variable_names);
  Json labels = Json::array();
  for (int s = 1; s <= m; ++s) labels.push_back(sample_label(names, s));
  out["sample_labels"] = std::move(labels);
  if (names.groups) {
    out["groups"] = *names.groups;
  } else {
    out["groups"] = nullptr;
  }
  out["excluded_rows"] = names.excluded_rows;
  Json matrix = Json::array();
  for (int i = 1; i <= n; ++i) matrix.push_back(row(n, [&](int j) { return state.s_mat[ix(i)][ix(j)]; }));
  out["dispersion_matrix"] = std::move(matrix);
  out["determinant"] = number(state.det_val);
  out["eigenvalues"] = row(n, [&](int k) { return state.eig_val[ix(k)]; });
  out["contributions"] = row(n, [&](int k) { return state.contrib[ix(k)]; });
  out["cumulative_contributions"] = row(n, [&](int k) { return state.cum_contrib[ix(k)]; });
  Json vectors = Json::array();
  for (int k = 1; k <= n; ++k) vectors.push_back(row(n, [&](int v) { return state.eig_vec[ix(v)][ix(k)]; }));
  out["eigenvectors"] = std::move(vectors);
  Json scores = Json::array();
  for (int s = 1; s <= m; ++s) scores.push_back(row(n, [&](int k) { return state.pc_score[ix(s)][ix(k)]; }));
  out["scores"] = std::move(scores);
  if (interpretation != nullptr) add_interpretation_json(out, *interpretation);

  // Names come from files: a byte that is not UTF-8 becomes U+FFFD instead of an exception.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tesmera
