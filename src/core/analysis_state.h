#pragma once
// The one record of program-wide state: the data set, its counts, the data state that gates the
// commands, the pending file operation and the results of the last analysis run. Created once by
// start-up and passed by reference; every table is 0-based, fixed in size and zero at start.

#include <array>
#include <cstdint>

namespace tesmera {

inline constexpr int kMaxSamples = 1000;
inline constexpr int kMaxVars = 10;

/// Per-variable vector, index 0 an aggregate, 1..n the variables.
using VarVector = std::array<double, kMaxVars + 1>;
/// Square matrix of order up to 10, rows and columns 1..n used.
using VarMatrix = std::array<std::array<double, kMaxVars + 1>, kMaxVars + 1>;
/// Sample table: rows 1..m samples (row 0 an aggregate), columns 1..n variables.
using DataTable = std::array<std::array<double, kMaxVars + 1>, kMaxSamples + 1>;

/// Values of `data_state`.
inline constexpr int16_t kNoData = 0;
inline constexpr int16_t kHasData = 1;
inline constexpr int16_t kHasResults = 2;

/// Values of `file_mode`.
inline constexpr int16_t kFileRead = 1;
inline constexpr int16_t kFileSaveVariables = 2;
inline constexpr int16_t kFileSaveReport = 3;

/// Values of `matrix_kind` (and of an option button: -1 set, 0 clear).
inline constexpr int16_t kCorrelation = -1;
inline constexpr int16_t kCovariance = 0;

struct AnalysisState {
  int16_t file_mode = 0;
  int16_t data_state = kNoData;
  VarMatrix s_mat{};
  int16_t var_count = 0;
  double det_val = 0.0;
  VarMatrix inv_mat{};
  VarVector eig_val{};
  VarMatrix eig_vec{};
  VarVector cum_contrib{};
  int16_t matrix_kind = kCovariance;
  VarVector contrib{};
  DataTable pc_score{};
  DataTable x_raw{};
  DataTable x_std{};
  DataTable x_dev{};
  int16_t sample_count = 0;
};

/// True when m and n are counts the tables and the analysis can take (2..1000 and 2..10).
constexpr bool counts_are_usable(int m, int n) {
  return m >= 2 && m <= kMaxSamples && n >= 2 && n <= kMaxVars;
}

}  // namespace tesmera
