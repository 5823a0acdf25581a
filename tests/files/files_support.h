#pragma once
// Helpers of the file tests: a private folder per test, whole-file reads, a fixture's path, a
// state filled with a recognisable earlier data set, and a field-by-field state comparison.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/analysis_state.h"

namespace tesmera::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tesmera-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  /// The names in the folder, to see that no temporary file stayed behind.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      result.push_back(entry.path().filename().string());
    }
    return result;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string fixture(const std::string& name) {
  return std::string(TESMERA_TEST_DATA) + "/" + name;
}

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
  for (int s = 0; s <= kMaxSamples; ++s) {
    for (int v = 0; v <= kMaxVars; ++v) {
      state->x_raw[s][v] = s * 100.0 + v + 0.5;
      state->pc_score[s][v] = -s - v * 0.25;
    }
  }
  for (int i = 0; i <= kMaxVars; ++i) {
    state->eig_val[i] = 10.0 - i;
    for (int j = 0; j <= kMaxVars; ++j) state->s_mat[i][j] = i + j * 0.125;
  }
  return state;
}

inline bool same_state(const AnalysisState& a, const AnalysisState& b) {
  return a.file_mode == b.file_mode && a.data_state == b.data_state && a.s_mat == b.s_mat &&
         a.var_count == b.var_count && a.det_val == b.det_val && a.inv_mat == b.inv_mat &&
         a.eig_val == b.eig_val && a.eig_vec == b.eig_vec && a.cum_contrib == b.cum_contrib &&
         a.matrix_kind == b.matrix_kind && a.contrib == b.contrib && a.pc_score == b.pc_score &&
         a.x_raw == b.x_raw && a.x_std == b.x_std && a.x_dev == b.x_dev &&
         a.sample_count == b.sample_count;
}

}  // namespace tesmera::testing
