#pragma once
// Shared pieces of the fuzz targets: a prior state that any stray write would show, a field-wise
// byte comparison of two states, a scratch folder in memory, and the line split of our files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"

namespace tesmera::fuzz {

/// Aborts with `what` on stderr when `condition` is false (an invariant of the target broke).
void check(bool condition, const char* what);

/// A state as after an earlier read and run: every table filled with distinct values, counts
/// 4 x 3, data_state 2, so that a read which should change nothing shows every cell it touched.
const AnalysisState& prior_state();

/// Name of the first field whose bytes differ, or nullptr when all are equal. Field by field, so
/// the padding between fields plays no part; bytes, so -0.0 and NaN payloads count.
const char* first_difference(const AnalysisState& a, const AnalysisState& b);

/// Same as first_difference, ignoring x_raw(1..m, 1..n), sample_count, var_count and data_state:
/// the fields a successful read may replace.
const char* first_difference_outside_data(const AnalysisState& before, const AnalysisState& after);

/// A folder of this process for scratch files (in /dev/shm when there is one), removed at exit.
const std::string& scratch_folder();

/// Writes `size` bytes to `path`, replacing it; aborts when that fails.
void write_bytes(const std::string& path, const uint8_t* data, std::size_t size);

/// The whole content of `path`; aborts when it cannot be read.
std::string read_bytes(const std::string& path);

/// The lines of a text whose every line ends with CR LF; aborts when a line does not (or the
/// text does not end with CR LF, or holds a lone CR or LF).
std::vector<std::string_view> crlf_lines(std::string_view text);

/// Splits a number row at its commas.
std::vector<std::string_view> comma_fields(std::string_view row);

}  // namespace tesmera::fuzz
