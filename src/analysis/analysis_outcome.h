#pragma once
// What an analysis of the data, or a computation on its behalf, can end in: the one failure type
// of the analysis layer.

namespace tesmera {

enum class AnalysisOutcome {
  done,           ///< results committed (a run: data_state 2)
  no_data,        ///< data_state 0, or counts outside 2..1000 x 2..10 (or nothing to compute)
  singular,       ///< determinant exactly 0, or a dispersion matrix or variance that is not finite
  not_converged,  ///< the eigen solver reached its rotation cap
  cancelled,      ///< stopped early on request (only computations that can be cancelled)
};

}  // namespace tesmera
