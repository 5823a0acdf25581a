#pragma once
// The two listings of the main window's text area: one value per line, each framed by its label
// and " ... [" value "]", every line ended by CR LF.

#include <string>

#include "core/analysis_state.h"

namespace tesmera {

/// "x" s v for each sample s and variable v of the data set.
std::string variables_listing(const AnalysisState& state);

/// The kind of matrix, the dispersion matrix, eigenvalues and ratios, eigenvectors by component
/// and the scores by component: 1 + n*n + 2 + 3n + 2 + n*n + 2 + n*m lines.
std::string results_listing(const AnalysisState& state);

}  // namespace tesmera
