/*
 * Turns a results record, and an interpretation when there is one, into a single indented JSON
 * text. results_json builds one tree from top to bottom, taking nested objects from the helpers,
 * and serialises it at the end. The object type keeps insertion order, so the order of the
 * assignments is the order of the keys in the output. Tables of the results record are read from
 * index 0, while the loadings, communalities and rotation tables of the interpretation start at 1,
 * so their readers add 1.
 */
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

// NaN and both infinities become null, because JSON has no literal for them. A finite value stays
// a double, so a whole one such as 3 prints as 3.0.
Json number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// Calls `value` with 0 to count - 1; a caller reading a 1-based table adds the 1 in its lambda.
template <typename Value>
Json row(std::size_t count, Value value) {
  // Made an array explicitly so that a count of 0 gives [] and not null.
  Json array = Json::array();
  for (std::size_t i = 0; i < count; ++i) array.push_back(number(value(i)));
  return array;
}

// Columns 1..k of rows 1..p of a 1-based `table`, one array per column.
Json columns(const ComponentMatrix& table, int p, int k) {
  Json out = Json::array();
  // The component is the outer loop, which transposes the table: with p = 3 and k = 2 the result
  // is two arrays of three numbers, and out[0][2] is table[3][1].
  for (int j = 1; j <= k; ++j) {
    out.push_back(row(ix(p), [&](std::size_t v) { return table[v + 1][ix(j)]; }));
  }
  return out;
}

// `scores` is 0-based, unlike the tables in `rotation`, and each of its rows must hold at least
// component_count values, as they are read without a bounds check.
Json rotation_json(const VarimaxResult& rotation, const std::vector<std::vector<double>>& scores) {
  const int p = rotation.var_count;
  const int k = rotation.component_count;
  Json out;
  out["method"] = "varimax";
  out["components"] = k;
  out["rotated_loadings"] = columns(rotation.rotated.value, p, k);
  Json matrix = Json::array();
  // Written row by row, whereas the rotated loadings above are written column by column.
  for (int r = 1; r <= k; ++r) {
    matrix.push_back(row(ix(k), [&](std::size_t j) { return rotation.rotation[ix(r)][j + 1]; }));
  }
  out["rotation_matrix"] = std::move(matrix);
  out["sums_of_squares"] = row(ix(k), [&](std::size_t j) { return rotation.sums_of_squares[j + 1]; });
  out["shares"] = row(ix(k), [&](std::size_t j) { return rotation.shares[j + 1]; });
  out["iterations"] = rotation.iterations;
  out["converged"] = rotation.status == VarimaxStatus::converged;
  out["starts"] = rotation.starts;
  out["starts_at_best"] = rotation.starts_at_best;
  Json rotated_scores = Json::array();
  for (const std::vector<double>& scores_of_row : scores) {
    rotated_scores.push_back(row(ix(k), [&](std::size_t j) { return scores_of_row[j]; }));
  }
  out["rotated_scores"] = std::move(rotated_scores);
  return out;
}

// Adds its keys to the caller's top-level object, so a key already used there would be overwritten
// in place.
void add_interpretation(Json& out, const Results& results, const Interpretation& interpretation) {
  const Loadings& loadings = interpretation.loadings;
  const int n = loadings.var_count;
  out["loadings"] = columns(loadings.value, n, loadings.component_count);
  out["loading_correlations"] = columns(loadings.correlation, n, loadings.component_count);
  Json zeroed = Json::array();
  // Lists component numbers counted from 1, not array positions: an entry of 2 refers to the
  // second array of "loadings", at index 1.
  for (int k = 1; k <= loadings.component_count; ++k) {
    if (loadings.zeroed[ix(k)]) zeroed.push_back(k);
  }
  out["zeroed_components"] = std::move(zeroed);
  out["components"] = interpretation.components;
  out["communalities"] = row(ix(n), [&](std::size_t v) { return interpretation.communalities[v + 1]; });
  Json retention;
  retention["kaiser"] = interpretation.retention.kaiser;
  if (interpretation.retention.parallel) {
    retention["parallel"] = *interpretation.retention.parallel;
  } else {
    retention["parallel"] = nullptr;
  }
  retention["cumulative80"] = interpretation.retention.cumulative80;
  out["retention"] = std::move(retention);
  // The line comes from the results record, not from the interpretation, and its thresholds are
  // 0-based.
  if (results.parallel) {
    const ParallelLine& line = *results.parallel;
    Json parallel;
    parallel["method"] = line.method;
    parallel["draws"] = line.draws;
    parallel["percent"] = line.percent;
    parallel["seed"] = line.seed;
    parallel["threshold"] = row(line.threshold.size(), [&](std::size_t k) { return line.threshold[k]; });
    out["parallel_line"] = std::move(parallel);
  } else {
    out["parallel_line"] = nullptr;
  }
  // Without a usable rotation the key is left out altogether, unlike "parallel_line", which is
  // then null.
  if (interpretation.rotation && interpretation.rotation->status != VarimaxStatus::no_data) {
    out["rotation"] = rotation_json(*interpretation.rotation, interpretation.rotated_scores);
  }
}

// The keys depend on the engine: "rotation_cap" appears only for the exact one and "sweeps" only
// for the other, so a reader should look at "method" first.
Json solver_json(const SolverReport& solver) {
  Json out;
  if (solver.method == ResultsEngine::exact) {
    out["method"] = "jacobi";
    out["rotations"] = solver.rotations;
    out["rotation_cap"] = solver.rotation_cap;
  } else {
    out["method"] = "cholesky_one_sided_jacobi";
    out["rotations"] = solver.rotations;
    out["sweeps"] = solver.sweeps;
  }
  out["max_relative_off_diagonal"] = number(solver.max_relative_off_diagonal);
  out["threshold"] = number(solver.threshold);
  return out;
}

// {kmo, kmo_each, bartlett {chisq, df, p}}; each null with a note saying why where the
// correlation matrix gives none.
Json adequacy_json(const SamplingAdequacy& adequacy) {
  Json out;
  // Returns before any figure is read; "note" exists only in this branch.
  if (!adequacy.computed()) {
    out["kmo"] = nullptr;
    out["kmo_each"] = nullptr;
    out["bartlett"] = nullptr;
    out["note"] = adequacy_note(adequacy);
    return out;
  }
  out["kmo"] = number(adequacy.kmo);
  out["kmo_each"] = row(adequacy.kmo_each.size(), [&](std::size_t v) { return adequacy.kmo_each[v]; });
  Json bartlett;
  bartlett["chisq"] = number(adequacy.bartlett.chisq);
  bartlett["df"] = number(adequacy.bartlett.df);
  bartlett["p"] = number(adequacy.bartlett.p);
  out["bartlett"] = std::move(bartlett);
  return out;
}

// Tells a reader how to take the "scores" array: the sampling keys are present only when the rows
// held are not complete.
Json scores_rows_json(const Results& r) {
  const ScoreRows& scores = r.scores;
  Json out;
  out["complete"] = scores.complete;
  if (!scores.complete) {
    out["sampled"] = scores.size();
    out["of"] = r.sample_count;
    out["seed"] = scores.seed;
    out["rows"] = scores.rows;
  }
  if (scores.streamed_to.empty()) {
    out["scores_file"] = nullptr;
  } else {
    out["scores_file"] = scores.streamed_to;
  }
  return out;
}

}  // namespace

// `r` must hold n eigenvalues, contributions and cumulative values, since n drives the loops. A
// null `interpretation` simply leaves its keys out.
std::string results_json(const Results& r, const Interpretation* interpretation) {
  const std::size_t n = r.n;
  Json out;
  // "Tesmera 1.00": the title and the version as the version box shows them.
  out["program"] = std::string(kProgramTitle) + " " + std::to_string(kVersionMajor) + "." +
                   std::to_string(kVersionMinor) + std::to_string(kVersionRevision);
  out["engine"] = r.engine == ResultsEngine::exact ? "exact" : "large";
  out["matrix_kind"] = r.correlation ? "correlation" : "covariance";
  out["sample_count"] = r.sample_count;
  out["divisor"] = divisor_name(r.divisor_kind);
  out["variable_count"] = n;
  out["variable_names"] = r.variable_names;
  out["sample_labels"] = r.scores.labels;
  if (r.has_groups) {
    out["groups"] = r.scores.groups;
  } else {
    out["groups"] = nullptr;
  }
  out["excluded_rows"] = r.excluded_rows;
  out["excluded_row_count"] = r.excluded_count;
  Json matrix = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    matrix.push_back(row(n, [&](std::size_t j) { return r.dispersion_at(i, j); }));
  }
  // Moved, as the other large arrays are, to avoid a deep copy of n by n nodes.
  out["dispersion_matrix"] = std::move(matrix);
  // The table analysis multiplies the eigenvalues: a product beyond a double's range comes out
  // infinite, or 0 though none of them is. Either is no value of the determinant, and the note
  // says why there is none.
  const bool determinant_out_of_range =
      !std::isfinite(r.determinant) ||
      (r.determinant == 0.0 && !r.eigenvalues.empty() &&
       std::all_of(r.eigenvalues.begin(), r.eigenvalues.end(), [](double v) { return v > 0.0; }));
  // For example, 200 eigenvalues of 0.01 have the product 1e-400, which a double stores as 0, so
  // null is written. With an eigenvalue of exactly 0 the determinant really is 0 and stays a
  // number.
  if (determinant_out_of_range) {
    out["determinant"] = nullptr;
    out["determinant_note"] = "outside the range of a double";
  } else {
    out["determinant"] = r.determinant;
    out["determinant_note"] = nullptr;
  }
  out["adequacy"] = adequacy_json(r.adequacy);
  out["eigenvalues"] = row(n, [&](std::size_t k) { return r.eigenvalues[k]; });
  out["contributions"] = row(n, [&](std::size_t k) { return r.contributions[k]; });
  out["cumulative_contributions"] = row(n, [&](std::size_t k) { return r.cumulative[k]; });
  Json vectors = Json::array();
  // One array per component: vector takes the variable first and the component second.
  for (std::size_t k = 0; k < n; ++k) vectors.push_back(row(n, [&](std::size_t v) { return r.vector(v, k); }));
  out["eigenvectors"] = std::move(vectors);
  out["solver"] = solver_json(r.solver);
  Json scores = Json::array();
  // Runs over the rows held in the record, which for a sample are fewer than "sample_count".
  for (std::size_t i = 0; i < r.scores.size(); ++i) {
    scores.push_back(row(n, [&](std::size_t k) { return r.score(i, k); }));
  }
  out["scores"] = std::move(scores);
  out["scores_rows"] = scores_rows_json(r);
  if (interpretation != nullptr) add_interpretation(out, r, *interpretation);

  // Names come from files: a byte that is not UTF-8 becomes U+FFFD instead of an exception.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tesmera
