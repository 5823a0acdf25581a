#pragma once
// Helpers of the file tests: the lines of a CR LF text and a state filled with a recognisable
// earlier data set; the scratch space and the state comparison are the shared ones.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "state_fields.h"
#include "temp_folder.h"

namespace tesmera::testing {

/// Splits at CR LF; the text must end with one. A missing final CR LF or a lone LF is a fault,
/// reported as a line that holds it.
inline std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<no CR LF>" + text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

/// A state that already holds an earlier data set and its results (data_state 2), every cell
/// distinct, so that any change a failed operation makes shows.
inline std::unique_ptr<AnalysisState> earlier_state() {
  auto state = std::make_unique<AnalysisState>();
  state->file_mode = kFileRead;
  state->data_state = kHasResults;
  state->sample_count = 3;
  state->var_count = 2;
  state->matrix_kind = kCorrelation;
  state->det_val = 0.75;
  for (std::size_t s = 0; s < state->x_raw.size(); ++s) {
    for (std::size_t v = 0; v < state->x_raw[s].size(); ++v) {
      const double row = static_cast<double>(s), column = static_cast<double>(v);
      state->x_raw[s][v] = row * 100.0 + column + 0.5;
      state->pc_score[s][v] = -row - column * 0.25;
    }
  }
  for (std::size_t i = 0; i < state->s_mat.size(); ++i) {
    state->eig_val[i] = 10.0 - static_cast<double>(i);
    for (std::size_t j = 0; j < state->s_mat[i].size(); ++j)
      state->s_mat[i][j] = static_cast<double>(i) + static_cast<double>(j) * 0.125;
  }
  return state;
}

}  // namespace tesmera::testing
