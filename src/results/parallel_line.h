#pragma once
// The parallel-analysis line of a results record, whichever analysis made it: the line the
// results carry, else one computed from their size, kind and variances (it depends on nothing
// else, so a table of millions of rows has one as a variables file has): Wishart matrices at
// every size (analysis/parallel_wishart.h), a few milliseconds for 1000 rows x 10 variables.

#include <optional>

#include "analysis/parallel_analysis.h"
#include "results/results.h"

namespace tesmera {

/// The line the results carry (results.parallel) in the interpretation's form; none without one
/// or when it does not have one threshold per component.
std::optional<ParallelAnalysisResult> carried_parallel_line(const Results& results);

/// Whether parallel_line_for can compute a line for results that carry none: what the chart
/// window asks before it starts a worker for it.
bool parallel_line_computable(const Results& results);

/// The line of the results: the carried one, else computed (which may take a while, and stops
/// early when options.cancel becomes true: then its status says cancelled); none when no line
/// can be computed for them.
std::optional<ParallelAnalysisResult> parallel_line_for(const Results& results,
                                                        const ParallelAnalysisOptions& options = {});

}  // namespace tesmera
