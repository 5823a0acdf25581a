/*
 * Turns a results record into the points, arrows and scale a score plot and a biplot draw. Both
 * builders take component numbers from 1, return early for a pair out of range, take their rows
 * from plotted() and their shift from mean_scores(). The shift and scale applied are returned with
 * the points, so a caller can work back to the scores. chartable() checks the record's shape,
 * which the builders do not repeat.
 */
#include "results/chart_data.h"

#include <algorithm>
#include <cmath>

#include "analysis/component_text.h"
#include "core/number_text.h"

namespace tesmera {

namespace {

// A negative value would wrap to a huge index, so callers establish the lower bound first.
size_t ix(int i) { return static_cast<size_t>(i); }

// The tests against 1 come first, so ix never sees a negative number here. The same component on
// both axes is accepted.
bool pair_fits(int pc_x, int pc_y, std::size_t n) {
  return pc_x >= 1 && pc_y >= 1 && ix(pc_x) <= n && ix(pc_y) <= n;
}

}  // namespace

// A record without held rows passes if its score, label and any required group lists are empty
// too.
bool chartable(const Results& r) {
  const std::size_t n = r.n;
  const ScoreRows& s = r.scores;
  return n >= 1 && r.eigenvalues.size() == n && r.contributions.size() == n &&
         r.cumulative.size() == n && r.score_means.size() == n && r.variable_names.size() == n &&
         r.eigenvectors.size() == n * n && r.dispersion.size() == n * n &&
         s.values.size() == s.size() * n && s.labels.size() == s.size() &&
         (!r.has_groups || s.groups.size() == s.size());
}

// The zero point returned when there is no mean lets callers subtract the result without a test.
PlotPoint mean_scores(const Results& results, int pc_x, int pc_y) {
  if (results.scores.size() == 0 || !pair_fits(pc_x, pc_y, results.n) ||
      results.score_means.size() < results.n) {
    return {};
  }
  return {results.score_means[ix(pc_x - 1)], results.score_means[ix(pc_y - 1)]};
}

PlottedRows plotted(const Results& results) {
  PlottedRows out;
  out.rows = plotted_rows(results);
  // Rows held but not analysed cannot be: the larger of the two is what was drawn from.
  out.kept = std::max<std::uint64_t>(results.sample_count, results.scores.size());
  return out;
}

ScorePlotData score_plot_data(const Results& results, int pc_x, int pc_y, bool subtract_means) {
  ScorePlotData data;
  data.pc_x = pc_x;
  data.pc_y = pc_y;
  if (!pair_fits(pc_x, pc_y, results.n)) return data;
  data.drawn = plotted(results);
  data.centred = subtract_means;
  // Without centring the shift stays (0, 0), so the loop below serves both cases.
  if (subtract_means) data.shift = mean_scores(results, pc_x, pc_y);
  const auto kx = ix(pc_x - 1);
  const auto ky = ix(pc_y - 1);
  data.points.reserve(data.drawn.rows.size());
  for (std::size_t row : data.drawn.rows) {
    data.points.push_back({results.score(row, kx) - data.shift.x, results.score(row, ky) - data.shift.y});
  }
  return data;
}

BiplotData biplot_data(const Results& results, const Loadings& loadings, int pc_x, int pc_y) {
  BiplotData data;
  data.pc_x = pc_x;
  data.pc_y = pc_y;
  // The pair must exist in both sources: with loadings of 5 variables and results of 3, component
  // 4 draws nothing.
  const int n = std::max(loadings.var_count, 0);
  if (!pair_fits(pc_x, pc_y, std::min(ix(n), results.n))) return data;  // nothing to draw

  double max_loading = 0.0;
  data.arrows.reserve(ix(n));
  for (int v = 1; v <= n; ++v) {
    const PlotPoint tip{loadings.at(v, pc_x), loadings.at(v, pc_y)};
    data.arrows.push_back(tip);
    max_loading = std::max({max_loading, std::abs(tip.x), std::abs(tip.y)});
  }
  // A reach of 0 would leave the axes without extent.
  data.reach = max_loading > 0.0 ? max_loading : 1.0;

  data.drawn = plotted(results);
  const auto kx = ix(pc_x - 1);
  const auto ky = ix(pc_y - 1);
  data.centred = !results.correlation;
  if (data.centred) data.shift = mean_scores(results, pc_x, pc_y);
  double max_score = 0.0;
  for (std::size_t row : data.drawn.rows) {
    max_score = std::max({max_score, std::abs(results.score(row, kx) - data.shift.x),
                          std::abs(results.score(row, ky) - data.shift.y)});
  }
  // One factor for both axes keeps the cloud's shape. With a longest loading of 0.9 and a farthest
  // score of 45 it is 0.02, so (45, -10) lands on (0.9, -0.2). The tests avoid dividing by zero
  // and collapsing all points onto the origin.
  data.scale = max_score > 0.0 && max_loading > 0.0 ? max_loading / max_score : 1.0;

  data.scores.reserve(data.drawn.rows.size());
  // A second pass, since the factor is known only after every drawn row has been measured.
  for (std::size_t row : data.drawn.rows) {
    data.scores.push_back({data.scale * (results.score(row, kx) - data.shift.x),
                           data.scale * (results.score(row, ky) - data.shift.y)});
  }
  return data;
}

BiplotData biplot_data(const Results& results, int pc_x, int pc_y) {
  return biplot_data(results, compute_loadings(eigen_summary(results)), pc_x, pc_y);
}

Message component_title(const Results& results, int k) {
  // A component out of range gets a contribution of 0 instead of a read outside the vector.
  const double contribution =
      k >= 1 && ix(k) <= results.contributions.size() ? results.contributions[ix(k - 1)] : 0.0;
  return component_title(k, contribution);
}

}  // namespace tesmera
