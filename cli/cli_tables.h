#pragma once
// The data set of a tesmera-cli run with its names: a variables file (the default names) or a
// table read with the columns the command line chose.

#include <string>

#include "cli/cli_options.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "core/texts.h"
#include "large/large_table.h"

namespace tesmera::cli {

/// Reads the data file of `options` into `state` and `names`. Returns 0 or the exit status
/// (usage error, file error), with the reason appended to `messages`; the rows of a table left
/// out for a missing value are listed in `messages` too, in the language of `texts`.
/// read_data_set's answer for a table beyond the exact engine's limits (more than 1000 rows or
/// more than 10 variables): its bytes are left in `large` for the large engine.
inline constexpr int kUseLargeEngine = -1;

/// A table beyond the limits (tried with the exact reader when it is at most kSmallTableBytes,
/// otherwise always) gives kUseLargeEngine with its bytes in `large`.
int read_data_set(const Options& options, AnalysisState& state, DataNames& names,
                  std::string& messages, large::TableSource& large, const Texts& texts = Texts());

/// Reads a table from bytes already at hand with the exact engine's reader; kUseLargeEngine
/// when it is beyond the limits.
int read_small_table(const Options& options, std::string_view bytes, AnalysisState& state,
                     DataNames& names, std::string& messages, const Texts& texts = Texts());

/// Tables up to this size are tried with the exact engine's reader first.
inline constexpr std::size_t kSmallTableBytes = std::size_t{1} << 20;

}  // namespace tesmera::cli
