#pragma once
// What the score plot and the biplot of two components draw, as plain numbers, from the results
// record of either analysis: the held rows a chart draws (plotted_rows: every row up to
// kMaxPlotPoints, else a fixed-seed sample). Covariance scores come from the raw, uncentred
// values, so they sit around the mean's score, away from the origin: the score plot shows them
// so unless asked to subtract each component's mean score, and the biplot always subtracts it,
// so that its points lie around the arrows' origin. The means are over every kept row
// (score_means), sampled or not. The correlation kind's scores are already centred and are only
// scaled. Here rather than in analysis/: it reads the results record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/loadings.h"
#include "analysis/plot_point.h"
#include "results/results.h"

namespace tesmera {

/// Whether the record's parts fit together as the charts read them: n components with n
/// eigenvalues, contributions, cumulative contributions, score means and names, n x n
/// eigenvectors and dispersion, and each held row's scores, label and (with groups) group.
bool chartable(const Results& results);

/// The mean scores of components pc_x and pc_y over every kept row; (0, 0) with no rows or a
/// component outside 1..n.
PlotPoint mean_scores(const Results& results, int pc_x, int pc_y);

/// Which rows a chart of the results draws: `rows` (positions into results.scores) out of
/// `kept` rows analysed; sampled when fewer than every kept row are drawn.
struct PlottedRows {
  std::vector<std::size_t> rows;
  std::uint64_t kept = 0;
  bool sampled() const { return rows.size() < kept; }
};

/// plotted_rows of the results, with the count they were drawn from.
PlottedRows plotted(const Results& results);

struct ScorePlotData {
  int pc_x = 1;
  int pc_y = 2;
  bool centred = false;  ///< the mean scores were subtracted
  PlotPoint shift;       ///< what was subtracted from the scores: their means, or 0
  PlottedRows drawn;     ///< the held row of each point
  std::vector<PlotPoint> points;  ///< one per drawn row: score - shift
};

/// The scores of components pc_x and pc_y (1..n) of the drawn rows, with their means subtracted
/// when `subtract_means` is true; components outside 1..n give no points.
ScorePlotData score_plot_data(const Results& results, int pc_x, int pc_y, bool subtract_means);

struct BiplotData {
  int pc_x = 1;
  int pc_y = 2;
  bool centred = false;  ///< the mean scores were subtracted (covariance kind)
  PlotPoint shift;       ///< what was subtracted from the scores: their means, or 0
  /// The factor that brings the farthest shifted score coordinate of the drawn rows as far as
  /// the longest loading coordinate; 1 when either is 0.
  double scale = 1.0;
  /// The longest loading coordinate of the pair (1 when every loading is 0): the axes reach
  /// a little beyond it on both sides.
  double reach = 1.0;
  PlottedRows drawn;              ///< the held row of each point
  std::vector<PlotPoint> arrows;  ///< one per variable: (L(v, pc_x), L(v, pc_y))
  std::vector<PlotPoint> scores;  ///< one per drawn row: scale * (score - shift)
};

/// The biplot of components pc_x and pc_y (1..n) of the results, with the arrows from
/// `loadings` (the results' own, or another solution of the same variables), one for every
/// variable. Components outside 1..n give no arrows and no points.
BiplotData biplot_data(const Results& results, const Loadings& loadings, int pc_x, int pc_y);

/// The same with the results' own loadings.
BiplotData biplot_data(const Results& results, int pc_x, int pc_y);

/// Component k's axis title (1..n): "主成分1 (93.8%)".
Message component_title(const Results& results, int k);

}  // namespace tesmera
