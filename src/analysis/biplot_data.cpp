/*
 * Turns the scores and loadings of two chosen components into lists of points ready to draw. Both
 * plots take their shift from mean_scores; the biplot also scales its points so that they share
 * axes with the arrows. A pair outside the valid components gives empty lists, with the requested
 * numbers still filled in. Counts are clamped before they index the tables, which are used from 1.
 */
#include "analysis/biplot_data.h"

#include <algorithm>
#include <cmath>

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

int usable_samples(const AnalysisState& results) {
  return std::clamp<int>(results.sample_count, 0, kMaxSamples);
}

// The two numbers may be equal: a component plotted against itself is accepted.
bool pair_fits(int pc_x, int pc_y, int n) {
  return pc_x >= 1 && pc_x <= n && pc_y >= 1 && pc_y <= n;
}

}  // namespace

PlotPoint mean_scores(const AnalysisState& results, int pc_x, int pc_y) {
  const int m = usable_samples(results);
  // Leaving here with no samples also keeps the division by m below from being 0 / 0.
  if (m == 0 || !pair_fits(pc_x, pc_y, std::clamp<int>(results.var_count, 0, kMaxVars))) return {};
  double sx = 0.0;
  double sy = 0.0;
  for (int s = 1; s <= m; ++s) {
    sx += results.pc_score[ix(s)][ix(pc_x)];
    sy += results.pc_score[ix(s)][ix(pc_y)];
  }
  return {sx / m, sy / m};
}

ScorePlotData score_plot_data(const AnalysisState& results, int pc_x, int pc_y,
                              bool subtract_means) {
  ScorePlotData data;
  data.pc_x = pc_x;
  data.pc_y = pc_y;
  if (!pair_fits(pc_x, pc_y, std::clamp<int>(results.var_count, 0, kMaxVars))) return data;
  const int m = usable_samples(results);
  data.centred = subtract_means;
  // Without subtraction the shift stays (0, 0), so the loop below serves both cases.
  if (subtract_means) data.shift = mean_scores(results, pc_x, pc_y);
  data.points.reserve(ix(m));
  for (int s = 1; s <= m; ++s) {
    data.points.push_back({results.pc_score[ix(s)][ix(pc_x)] - data.shift.x,
                           results.pc_score[ix(s)][ix(pc_y)] - data.shift.y});
  }
  return data;
}

BiplotData biplot_data(const AnalysisState& results, const Loadings& loadings, int pc_x,
                       int pc_y) {
  BiplotData data;
  data.pc_x = pc_x;
  data.pc_y = pc_y;
  // The pair is checked against the loadings' count; the cap at kMaxVars keeps the score columns
  // read with the same numbers inside their table.
  const int n = std::clamp<int>(loadings.var_count, 0, kMaxVars);
  const int m = usable_samples(results);
  if (!pair_fits(pc_x, pc_y, n)) return data;  // nothing to draw

  double max_loading = 0.0;
  data.arrows.reserve(ix(n));
  for (int v = 1; v <= n; ++v) {
    const PlotPoint tip{loadings.at(v, pc_x), loadings.at(v, pc_y)};
    data.arrows.push_back(tip);
    // Measures coordinates, not arrow lengths: a tip at (0.6, -0.8) counts as 0.8, not 1.0.
    max_loading = std::max({max_loading, std::abs(tip.x), std::abs(tip.y)});
  }
  data.reach = max_loading > 0.0 ? max_loading : 1.0;

  data.centred = results.matrix_kind != kCorrelation;
  if (data.centred && m > 0) data.shift = mean_scores(results, pc_x, pc_y);
  double max_score = 0.0;
  for (int s = 1; s <= m; ++s) {
    max_score = std::max({max_score, std::abs(results.pc_score[ix(s)][ix(pc_x)] - data.shift.x),
                          std::abs(results.pc_score[ix(s)][ix(pc_y)] - data.shift.y)});
  }
  // One factor for both axes keeps the shape of the point cloud. With a largest loading of 0.9 and
  // a largest shifted score of 4.5 it is 0.2, which puts that score at 0.9. The zero tests avoid a
  // division by 0 and a factor that would collapse the points.
  data.scale = max_score > 0.0 && max_loading > 0.0 ? max_loading / max_score : 1.0;

  data.scores.reserve(ix(m));
  for (int s = 1; s <= m; ++s) {
    data.scores.push_back({data.scale * (results.pc_score[ix(s)][ix(pc_x)] - data.shift.x),
                           data.scale * (results.pc_score[ix(s)][ix(pc_y)] - data.shift.y)});
  }
  return data;
}

BiplotData biplot_data(const AnalysisState& results, int pc_x, int pc_y) {
  return biplot_data(results, compute_loadings(results), pc_x, pc_y);
}

}  // namespace tesmera
