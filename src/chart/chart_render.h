#pragma once
// Draws a chart of a run's results with no window on the screen: what the drawing helper of
// `tesmera-cli --plot` calls, for either analysis's results of any size. Needs Qt at run time
// but not in this header; when the process has no QApplication yet, one is made for the call,
// on the offscreen platform unless QT_QPA_PLATFORM names another.

#include <string>

#include "analysis/chart_kind.h"
#include "results/results.h"

namespace tesmera {

/// The chart the chart window shows for `kind` (the scree plot with the parallel-analysis line
/// the results carry or, within the simulation's limits, one computed for them; scores and
/// biplot for components pc_x, pc_y, ignored by the scree plot, with every row's label), 800 x
/// 600 logical pixels, drawn in memory into `bytes`. Returns ok or why nothing was drawn
/// (no_results for a record whose parts do not fit together).
RenderResult render_chart_image(ChartKind kind, const Results& results, int pc_x, int pc_y,
                                ImageFormat format, std::string& bytes);

/// The same chart saved to `path` (SVG or PNG by the name's ending) through the atomic save:
/// on file_error, `file_code` (when given) holds the file error code and a former file is kept.
RenderResult render_chart(ChartKind kind, const Results& results, int pc_x, int pc_y,
                          const std::string& path, int* file_code = nullptr);

}  // namespace tesmera
