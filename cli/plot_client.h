#pragma once
// tesmera-cli's side of --plot: runs the drawing helper tesmera-plot, found beside the program
// (the build tree) or in the helper folder of the installation, never on PATH, and hands it the
// results (plot_request.h) through a pipe. Plain C++: the batch program itself loads no Qt.

#include <optional>
#include <string>

#include "analysis/chart_kind.h"
#include "core/language.h"
#include "results/results.h"

namespace tesmera::cli {

struct ChartRequest {
  ChartKind kind = ChartKind::scree;
  ImageFormat format = ImageFormat::svg;
  int pc_x = 1;
  int pc_y = 2;
  Language language = Language::japanese;  ///< of the chart's texts
};

/// The helper for the program at `self` (the path of /proc/self/exe): `self`'s folder, then the
/// installed helper folder relative to it; nullopt when neither has an executable tesmera-plot.
std::optional<std::string> plot_helper_for(const std::string& self);

/// Draws the chart of either analysis's results with the helper program at `helper` into
/// `image`.
RenderResult render_with_helper(const std::string& helper, const ChartRequest& request,
                                const Results& results, std::string& image);

/// Draws the chart with this program's helper (plot_helper_for of /proc/self/exe).
RenderResult render_with_own_helper(const ChartRequest& request, const Results& results,
                                    std::string& image);

}  // namespace tesmera::cli
