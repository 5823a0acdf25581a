#pragma once
// The charts of the large engine's results (large/large_chart.h) with Qt Charts, in the look of
// the program's other charts: one drawing for the chart window and for tesmera-plot.

#include <QChart>

#include "large/large_chart.h"

namespace tesmera {

/// The chart of `plot`: bars and the cumulative line for the scree plot, points (one series per
/// group) and, for the biplot, an arrow per variable; titled with the plot's title.
QChart* build_large_chart(const large::LargePlot& plot);

}  // namespace tesmera
