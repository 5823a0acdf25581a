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

}  // namespace

std::string results_json(const AnalysisState& state, const DataNames& given) {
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

  // Names come from files: a byte that is not UTF-8 becomes U+FFFD instead of an exception.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tesmera
