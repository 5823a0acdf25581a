#pragma once
// Draws a chart of a run's results straight to a file, with no window on the screen: what
// `tesmera-cli --plot` calls. Needs Qt at run time but not in this header; when the process has
// no QApplication yet, one is made for the call, on the offscreen platform unless
// QT_QPA_PLATFORM names another.

#include <optional>
#include <string>
#include <string_view>

#include "app/analysis_state.h"
#include "chart/chart_kind.h"

namespace tesmera {

/// Results of render_chart.
inline constexpr int kRenderOk = 0;
inline constexpr int kRenderNoResults = 1;      ///< data_state below 2 or counts outside the tables
inline constexpr int kRenderBadComponents = 2;  ///< pc_x or pc_y outside 1..n, or equal
inline constexpr int kRenderBadFileName = 3;    ///< the name ends neither in .png nor in .svg
inline constexpr int kRenderWriteFailed = 4;    ///< the file could not be written
inline constexpr int kRenderNoGui = 5;          ///< a non-GUI Qt application is already running

/// The chart the chart window shows for `kind` (the scree plot with its parallel-analysis
/// line; scores and biplot for components pc_x, pc_y, ignored by the scree plot), 800 x 600
/// logical pixels, as SVG or PNG by the name's ending. Returns kRenderOk or one of the codes.
int render_chart(ChartKind kind, const AnalysisState& results, int pc_x, int pc_y,
                 const std::string& path);

/// A Japanese message for a code of render_chart.
std::string render_chart_error_text(int code);

}  // namespace tesmera
