/*
 * Works on a finished Results record: recasts it for the interpretation, picks the rows that
 * charts draw and rotates the scores. The record is 0-based while the interpretation's vectors and
 * matrices are 1-based, so the copies shift indexes by one. interpret ties the parts together: it
 * takes the carried parallel line, passes eigen_summary's copy to interpret_components and adds
 * rotated_scores when a rotation came back. plotted_rows builds on plot_sample and relies on both
 * row lists being ascending.
 */
#include "results/results.h"

#include "results/parallel_line.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace tesmera {

double Results::loading(std::size_t v, std::size_t k) const {
  // An eigenvalue below zero is raised to 0 first, since the root of a negative number is NaN.
  // With eigenvalue 4 and element 0.5 the loading is 0.5 x 2 = 1.
  return vector(v, k) * std::sqrt(std::max(0.0, eigenvalues[k]));
}

EigenSummary eigen_summary(const Results& r) {
  const int n = static_cast<int>(r.n);
  EigenSummary summary;
  summary.matrix_kind = r.matrix_kind();
  summary.var_count = n;
  summary.eigenvalues = ComponentVector(n);
  summary.cumulative = ComponentVector(n);
  summary.variances = ComponentVector(n);
  summary.eigenvectors = ComponentMatrix(n);
  double total = 0.0;
  for (std::size_t k = 0; k < r.n; ++k) {
    summary.eigenvalues[k + 1] = r.eigenvalues[k];
    total += r.eigenvalues[k];
    summary.cumulative[k + 1] = r.cumulative[k];
    summary.variances[k + 1] = r.dispersion_at(k, k);
    for (std::size_t v = 0; v < r.n; ++v) summary.eigenvectors[v + 1][k + 1] = r.vector(v, k);
  }
  // Slot 0, left free by the 1-based components, carries the sum: eigenvalues 3 and 1 fill the
  // slots as 4, 3, 1.
  summary.eigenvalues[0] = total;
  return summary;
}

DataNames results_names(const Results& r) {
  DataNames names;
  names.variable_names = r.variable_names;
  names.sample_labels = r.scores.labels;
  if (r.has_groups) names.groups = r.scores.groups;
  for (std::uint64_t row : r.excluded_rows) names.excluded_rows.push_back(static_cast<int>(row));
  return names;
}

bool scores_fit_memory(std::uint64_t rows, std::size_t components, std::uint64_t memory_bytes) {
  if (components == 0) return true;
  // Dividing the memory, rather than multiplying the rows, cannot overflow. 64 MiB and 10
  // components allow 67108864 / 8 / 10 = 838860 rows.
  return rows <= memory_bytes / sizeof(double) / components;
}

std::vector<std::uint64_t> plot_sample(std::uint64_t kept) {
  std::vector<std::uint64_t> rows;
  if (kept <= kMaxPlotPoints) {
    rows.resize(kept);
    for (std::uint64_t i = 0; i < kept; ++i) rows[i] = i;
    return rows;
  }
  // Floyd's selection: kMaxPlotPoints distinct rows, each set of them equally likely. The
  // draws are taken from the raw generator (a distribution's algorithm differs between
  // libraries; the modulo's bias is below 1e-12 for any table that fits a disk).
  std::mt19937_64 engine(kPlotSampleSeed);
  std::set<std::uint64_t> chosen;
  for (std::uint64_t j = kept - kMaxPlotPoints; j < kept; ++j) {
    const std::uint64_t t = engine() % (j + 1);
    // When t is already taken, j goes in instead; it cannot be there yet, as earlier rounds
    // reached j - 1 at most. So each round adds one row: for 5001 kept rows j runs from 1 to 5000.
    if (!chosen.insert(t).second) chosen.insert(j);
  }
  rows.assign(chosen.begin(), chosen.end());
  return rows;
}

std::vector<std::size_t> plotted_rows(const Results& r) {
  std::vector<std::size_t> out;
  const std::vector<std::uint64_t>& held = r.scores.rows;
  if (held.size() <= kMaxPlotPoints) {
    out.resize(held.size());
    for (std::size_t i = 0; i < held.size(); ++i) out[i] = i;
    return out;
  }
  // Both ascending: walk them together.
  const std::vector<std::uint64_t> wanted = plot_sample(r.sample_count);
  std::size_t w = 0;
  for (std::size_t i = 0; i < held.size() && w < wanted.size(); ++i) {
    while (w < wanted.size() && wanted[w] < held[i]) ++w;
    // The position i is stored, not the row number: held rows 0, 2, 5 with 2 and 5 wanted give 1,
    // 2.
    if (w < wanted.size() && wanted[w] == held[i]) out.push_back(i);
  }
  return out;
}

std::vector<std::vector<double>> rotated_scores(const Results& r, const VarimaxResult& rotation) {
  if (rotation.status == VarimaxStatus::no_data) return {};
  const std::size_t k = static_cast<std::size_t>(rotation.component_count);
  const std::size_t rows = r.scores.size();
  // Standardised: each component's score less its mean, over the root of its eigenvalue (0 for
  // a component without length).
  std::vector<double> z(rows * k, 0.0);
  for (std::size_t c = 0; c < k && c < r.n; ++c) {
    const double value = r.eigenvalues[c];
    // Written as a negation so that NaN is skipped too; the column keeps its zeros.
    if (!(value > 0.0)) continue;
    const double sd = std::sqrt(value);
    for (std::size_t s = 0; s < rows; ++s) z[s * k + c] = (r.score(s, c) - r.score_means[c]) / sd;
  }
  std::vector<std::vector<double>> out(rows, std::vector<double>(k, 0.0));
  for (std::size_t s = 0; s < rows; ++s) {
    for (std::size_t j = 0; j < k; ++j) {
      double sum = 0.0;
      for (std::size_t c = 0; c < k; ++c) sum += z[s * k + c] * rotation.rotation[c + 1][j + 1];
      out[s][j] = sum;
    }
  }
  return out;
}

std::optional<Interpretation> interpret(const Results& r, const InterpretationRequest& request) {
  const std::optional<ParallelAnalysisResult> line = carried_parallel_line(r);
  // The pointer refers to the local line, which outlives the call; null means no line.
  return interpret(r, line ? &*line : nullptr, request);
}

std::optional<Interpretation> interpret(const Results& r, const ParallelAnalysisResult* line,
                                        const InterpretationRequest& request) {
  std::optional<Interpretation> out = interpret_components(eigen_summary(r), line, request);
  if (out && out->rotation) out->rotated_scores = rotated_scores(r, *out->rotation);
  return out;
}

}  // namespace tesmera
