#pragma once
// The data set of a tesmera-cli run with its names: a variables file (the default names) or a
// table read with the columns the command line chose.

#include <string>

#include "cli/cli_options.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "core/texts.h"

namespace tesmera::cli {

/// Reads the data file of `options` into `state` and `names`. Returns 0 or the exit status
/// (usage error, file error), with the reason appended to `messages`; the rows of a table left
/// out for a missing value are listed in `messages` too, in the language of `texts`.
int read_data_set(const Options& options, AnalysisState& state, DataNames& names,
                  std::string& messages, const Texts& texts = Texts());

}  // namespace tesmera::cli
