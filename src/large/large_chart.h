#pragma once
// What a chart of the large engine's results draws, as plain numbers and texts: the scree
// plot of every eigenvalue with the cumulative contribution, and the score plot and biplot of
// at most 5000 rows, a random sample with a fixed seed when more rows were kept (the title
// says so). The drawing itself is the chart helper's.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/chart_kind.h"
#include "large/large_analysis.h"

namespace tesmera::large {


struct LargePlot {
  ChartKind kind = ChartKind::scree;
  std::string title;
  std::string x_title;
  std::string y_title;
  std::vector<double> bars;  ///< scree: the eigenvalues
  std::vector<double> line;  ///< scree: the cumulative contributions
  std::vector<double> x;     ///< the points
  std::vector<double> y;
  std::vector<std::uint32_t> group;  ///< each point's index into `groups` (empty: one set)
  std::vector<std::string> groups;
  std::vector<double> arrow_x;  ///< biplot: loadings of each variable
  std::vector<double> arrow_y;
  std::vector<std::string> arrow_names;
};

/// The chart of `kind` for components pc_x, pc_y (1-based) with the sampled rows `sample`
/// (their scores). Components outside 1..n give no points. `centred` takes the mean's score off
/// a covariance score plot (the title says which); the biplot is always centred.
LargePlot large_plot(const Results& results, ChartKind kind, int pc_x, int pc_y,
                     bool centred = false);

}  // namespace tesmera::large
