#pragma once
// Data entry through prompt boxes: the sample count, then one value per sample and variable,
// sample by sample. The variable count is not asked: it comes from the main window's option
// group, read at the moment the sample count has been accepted.

#include <cstdint>
#include <functional>

#include "core/analysis_state.h"
#include "app/ui_ports.h"

namespace tesmera {

/// Runs the whole chain of prompts. Cancel (or an empty answer) ends it: at the count nothing
/// changes; in the values the answers given so far and the new counts stay. A completed entry
/// sets data_state to 1. Results present (data_state 2) stop belonging to the data as soon as a
/// count or a value actually changes, so data_state then drops to 1 at once; re-entering the
/// same values leaves it at 2. True when the entry ran to its last value.
bool enter_data(AnalysisState& state, UiPorts& ports,
                const std::function<int16_t()>& var_count_option);

}  // namespace tesmera
