#pragma once
// What the score plot and the biplot of two components draw, as plain numbers. Covariance
// scores come from the raw, uncentred values, so they sit around the mean's score, away from
// the origin: the score plot shows them so unless asked to subtract each component's mean
// score, and the biplot always subtracts it, so that its points lie around the arrows' origin.
// The correlation kind's scores are already centred and are only scaled.

#include <vector>

#include "analysis/loadings.h"
#include "core/analysis_state.h"

namespace tesmera {

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

/// The mean scores of components pc_x and pc_y over samples 1..m; (0, 0) with no samples or a
/// component outside 1..n.
PlotPoint mean_scores(const AnalysisState& results, int pc_x, int pc_y);

struct ScorePlotData {
  int pc_x = 1;
  int pc_y = 2;
  bool centred = false;  ///< the mean scores were subtracted
  PlotPoint shift;       ///< what was subtracted from the scores: their means, or 0
  std::vector<PlotPoint> points;  ///< one per sample: score - shift
};

/// The scores of components pc_x and pc_y (1..n), with their means subtracted when
/// `subtract_means` is true; components outside 1..n give no points.
ScorePlotData score_plot_data(const AnalysisState& results, int pc_x, int pc_y,
                              bool subtract_means);

struct BiplotData {
  int pc_x = 1;
  int pc_y = 2;
  bool centred = false;  ///< the mean scores were subtracted (covariance kind)
  PlotPoint shift;       ///< what was subtracted from the scores: their means, or 0
  /// The factor that brings the farthest shifted score coordinate as far as the longest
  /// loading coordinate; 1 when either is 0.
  double scale = 1.0;
  /// The longest loading coordinate of the pair (1 when every loading is 0): the axes reach
  /// a little beyond it on both sides.
  double reach = 1.0;
  std::vector<PlotPoint> arrows;  ///< one per variable: (L(v, pc_x), L(v, pc_y))
  std::vector<PlotPoint> scores;  ///< one per sample: scale * (score - shift)
};

/// The biplot of components pc_x and pc_y (1..n) of the results, with the arrows from
/// `loadings` (the results' own, or another solution of the same variables). Components
/// outside 1..n give no arrows and no points.
BiplotData biplot_data(const AnalysisState& results, const Loadings& loadings, int pc_x,
                       int pc_y);

/// The same with the results' own loadings.
BiplotData biplot_data(const AnalysisState& results, int pc_x, int pc_y);

}  // namespace tesmera
