#pragma once
// The table analysis's second pass: every kept row's scores, computed block by block in file
// order. The results hold every row's label, group and scores while they fit
// kScoresMemoryBytes, else those of the plot sample (results.h); every block can also go on to
// a writer as it comes (the scores file), which sees every row whatever is held.

#include <functional>
#include <vector>

#include "large/large_analysis.h"
#include "large/large_table.h"
#include "results/results.h"

namespace tesmera::large {

/// Fills results.scores from the second pass over `table`. `each_block`, when given, receives
/// every block's rows first; its returning false stops the pass (reported as failed with
/// `error` left empty: the writer knows why). `memory_bytes` is the most the held scores may
/// take (kScoresMemoryBytes; tests give less to see the sample taken).
StreamStatus score_pass(const LargeTable& table, const StreamOptions& options, Results& results,
                        const ScoreSink& each_block, TableError& error,
                        std::uint64_t memory_bytes = kScoresMemoryBytes);

}  // namespace tesmera::large
