#pragma once
// tesmera-cli's whole job, apart from the process itself: read the variables file, run the same
// analysis as the desktop program and write what it would show or save.

#include <functional>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "analysis/chart_kind.h"
#include "core/texts.h"
#include "cli/plot_client.h"

namespace tesmera::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;     ///< no data, determinant 0, not converged
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFileError = 3;

/// Draws a chart of the results in memory. The program's own draws with the helper program
/// tesmera-plot; tests put in their own.
using ChartRenderer =
    std::function<RenderResult(const ChartRequest&, const Results&, std::string& image)>;

/// Runs with the arguments after the program name. Output goes to `out_fd` (or the -o file,
/// unless it is "-"); messages for standard error are appended to `messages`, and they and the
/// text of --help are in the language of `texts` (the results are data, the same in every
/// language); the progress line of a large table goes straight to `progress_fd` (when it is a
/// terminal). Returns the exit status.
int run(const std::vector<std::string>& args, int out_fd, std::string& messages,
        const ChartRenderer& charts = render_with_own_helper, const Texts& texts = Texts(),
        int progress_fd = -1);

}  // namespace tesmera::cli
