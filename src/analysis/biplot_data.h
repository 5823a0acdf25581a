#pragma once
// What a biplot of two components draws, as plain numbers: one arrow per variable to its pair
// of loadings, and the samples' scores brought into the arrows' range. Covariance scores come
// from the raw, uncentred values, so they sit around the mean's score, away from the arrows'
// origin: for that kind each component's mean score is subtracted first. The correlation
// kind's scores are already centred and are only scaled.

#include <vector>

#include "analysis/loadings.h"
#include "core/analysis_state.h"

namespace tesmera {

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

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
