#pragma once
// tesmera-cli on a table beyond the exact engine's limits: the large engine's two streaming
// passes (the second only when scores are asked for or few enough rows remain to list them),
// the analysis of the moments, and its outputs.

#include <string>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "core/texts.h"
#include "large/large_table.h"

namespace tesmera::cli {

/// Runs the large engine on `source` (handed back when the answer is kUseExactEngine) and writes
/// what `options` ask for. Returns the exit status, or kUseLargeEngine's opposite, kUseExactEngine,
/// when the table turned out to be within the exact engine's limits after all (rows left out for
/// missing values), for the caller to read it as a small table. A progress line goes to
/// `progress_fd` when that is a terminal and the reading takes more than a second.
int run_large_table(const Options& options, large::TableSource& source, int out_fd,
                    std::string& messages, int progress_fd, const Texts& texts = Texts(),
                    const ChartRenderer& charts = render_with_own_helper);

inline constexpr int kUseExactEngine = -2;

}  // namespace tesmera::cli
