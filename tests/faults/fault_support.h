#pragma once
// Helpers of the fault tests: the shared scratch space, the state comparison and scripted ports
// under the names the fault tests use, and a state with results present.

#include <filesystem>
#include <memory>

#include "core/analysis_state.h"
#include "data_set.h"
#include "scripted_ports.h"
#include "state_fields.h"
#include "temp_folder.h"

namespace tesmera::faults {

namespace fs = std::filesystem;

using testing::changed_field;
using testing::read_bytes;
using testing::ScopedEnv;
using testing::ScriptedPorts;
using testing::snapshot;
using testing::TempFolder;
using testing::write_bytes;

/// The four samples with results present (made-up values: the writers only format what they
/// find).
inline std::unique_ptr<AnalysisState> state_with_results() {
  auto s = std::make_unique<AnalysisState>();
  testing::load_four_samples(*s);
  s->s_mat[1] = {0, 1.25, 1.75};
  s->s_mat[2] = {0, 1.75, 3.5};
  s->eig_val = {4.75, 4.45541, 0.29458};
  s->contrib = {1, 0.93798, 0.06201};
  s->cum_contrib = {0, 0.93798, 1};
  s->eig_vec[1] = {0, 0.47918, 0.87771};
  s->eig_vec[2] = {0, 0.87771, -0.47918};
  for (std::size_t i = 1; i <= 4; ++i) {
    const double k = static_cast<double>(i);
    s->pc_score[i] = {0, 0.5 * k, -0.25 * k};
  }
  s->data_state = kHasResults;
  return s;
}

}  // namespace tesmera::faults
