#pragma once
// The analysis of a table within the exact engine's limits: the exact run, framed by the
// decisions every table takes whatever its size, so that the same data give the same answer at
// 1000 rows as at 1001. First the table test (table_singularity.h: constant variables and
// near-null directions of the correlation-scaled covariance, free of the units, naming every
// variable involved), which the expansion's exact zero cannot stand in for (x1 = x2 = x3 comes
// out as a rounding residue and would give noise eigenvalues); then run_analysis as it is;
// then the one sign rule (eigen_order.h) on its eigenvectors and scores. The prompts and the
// variables file keep the exact run alone.

#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/table_singularity.h"

namespace tesmera {

struct TableAnalysisRun {
  AnalysisRun run;  ///< run_analysis's outcome; singular when the table test refused
  TableSingularityVerdict verdict;  ///< the table test's; its message says why when refused
};

/// Runs the analysis of a table's data in `state` (data_state 1 or 2); `names` are its
/// variables' names. A refusal by the table test leaves the state exactly as it was.
TableAnalysisRun run_table_analysis(AnalysisState& state, bool correlation,
                                    const std::vector<std::string>& names);

}  // namespace tesmera
