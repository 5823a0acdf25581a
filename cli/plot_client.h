#pragma once
// tesmera-cli's side of --plot: runs the drawing helper tesmera-plot, found beside the program
// (the build tree) or in the helper folder of the installation, never on PATH, and hands it the
// results (plot_request.h) through a pipe. Plain C++: the batch program itself loads no Qt.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

/// How long the helper may take, from its start to its end. A chart is drawn from at most the
/// fixed sample of rows (never the table), which the helper does in about a second, most of it
/// Qt's start; 60 s leaves room for a machine many times slower or busy with other builds, and
/// still ends a helper that hangs before a script waits on it unseen.
inline constexpr std::chrono::seconds kPlotHelperTimeLimit{60};
/// Bounds on an image's bytes: a chart of 800 x 600 is some tens of KB as SVG, a few hundred KB
/// as PNG (drawn at twice the size); what is not within them is no chart.
inline constexpr std::size_t kMinPlotImageBytes = 64;
inline constexpr std::size_t kMaxPlotImageBytes = std::size_t{64} << 20;

/// True when `bytes` look like an image of `format`: within the bounds above, a PNG signature
/// with its header and end chunks, or an SVG document (an XML declaration or <svg first,
/// </svg> last).
bool looks_like_image(std::string_view bytes, ImageFormat format);

/// The helper for the program at `self` (the path of /proc/self/exe): `self`'s folder, then the
/// installed helper folder relative to it; nullopt when neither has an executable tesmera-plot.
std::optional<std::string> plot_helper_for(const std::string& self);

/// Draws the chart of either analysis's results with the helper program at `helper` into
/// `image`.
RenderResult render_with_helper(const std::string& helper, const ChartRequest& request,
                                const Results& results, std::string& image,
                                std::chrono::milliseconds limit = kPlotHelperTimeLimit);

/// Draws the chart with this program's helper (plot_helper_for of /proc/self/exe).
RenderResult render_with_own_helper(const ChartRequest& request, const Results& results,
                                    std::string& image);

}  // namespace tesmera::cli
