#pragma once
// tesmera-cli's whole job, apart from the process itself: read the variables file, run the same
// analysis as the desktop program and write what it would show or save.

#include <functional>
#include <string>
#include <vector>

#include "app/analysis_state.h"
#include "chart/chart_kind.h"

namespace tesmera::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;     ///< no data, determinant 0, not converged
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFileError = 3;

/// Draws a chart of the results to a file: returns 0, or a code with its message (the Qt chart
/// layer provides it; a build without charts has none).
struct ChartRenderer {
  std::function<int(ChartKind, const AnalysisState&, int, int, const std::string&)> render;
  std::function<std::string(int)> error_text;
  std::function<bool(int)> is_file_error;  ///< the code means the file could not be written
  std::function<bool(int)> is_usage_error; ///< the code means the request itself was wrong
};

/// Runs with the arguments after the program name. Output goes to `out_fd` (or the -o file);
/// messages for standard error are appended to `messages`. Returns the exit status.
int run(const std::vector<std::string>& args, int out_fd, std::string& messages,
        const ChartRenderer& charts = {});

}  // namespace tesmera::cli
