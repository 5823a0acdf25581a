#pragma once
// Data sets put into a state as a read or data entry would leave them, the published data sets
// of the fixtures, and the four-sample example of two variables, (1, 2), (2, 1), (3, 3), (4, 6), the same data as
// tests/data/four_samples.csv. Its covariance matrix is [[1.25, 1.75], [1.75, 3.5]] (worked by
// hand: means 2.5 and 3, sums of products 5, 7 and 14 over m = 4).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "temp_folder.h"

namespace tesmera::testing {

/// Puts `rows` (samples of equally many values) into `state`: counts, x_raw from row and column
/// 1, data_state kHasData.
inline void load_rows(AnalysisState& state, const std::vector<std::vector<double>>& rows) {
  state.sample_count = static_cast<int16_t>(rows.size());
  state.var_count = static_cast<int16_t>(rows.empty() ? 0 : rows[0].size());
  for (std::size_t s = 0; s < rows.size(); ++s)
    for (std::size_t v = 0; v < rows[s].size(); ++v) state.x_raw[s + 1][v + 1] = rows[s][v];
  state.data_state = kHasData;
}

/// A new state holding `rows`.
inline std::unique_ptr<AnalysisState> state_with(const std::vector<std::vector<double>>& rows) {
  auto state = std::make_unique<AnalysisState>();
  load_rows(*state, rows);
  return state;
}

inline constexpr int kFourSampleCount = 4;
inline constexpr int kFourSampleVars = 2;
inline constexpr double kFourSamples[kFourSampleCount][kFourSampleVars] = {
    {1, 2}, {2, 1}, {3, 3}, {4, 6}};

/// The same as rows of values.
inline std::vector<std::vector<double>> four_sample_rows() {
  std::vector<std::vector<double>> rows;
  for (const auto& sample : kFourSamples) rows.emplace_back(std::begin(sample), std::end(sample));
  return rows;
}

/// Puts the four samples into `state`: counts 4 x 2, x_raw rows 1..4, data_state kHasData.
inline void load_four_samples(AnalysisState& state) {
  state.sample_count = kFourSampleCount;
  state.var_count = kFourSampleVars;
  for (std::size_t s = 0; s < std::size(kFourSamples); ++s)
    for (std::size_t v = 0; v < std::size(kFourSamples[s]); ++v)
      state.x_raw[s + 1][v + 1] = kFourSamples[s][v];
  state.data_state = kHasData;
}

/// The published data sets in tests/data/datasets (R's datasets package; README.md there).
struct PublishedDataSet {
  const char* name;
  int samples;
  int variables;
};

inline constexpr PublishedDataSet kPublishedDataSets[] = {
    {"usarrests", 50, 4}, {"lifecyclesavings", 50, 5}, {"swiss", 47, 6},
    {"longley", 16, 7},   {"iris", 150, 4},            {"mtcars", 32, 10},
};

/// The rows of tests/data/datasets/`name`.csv (comma-separated numbers, no header); an empty
/// list when the file cannot be read, a NaN for a field that is not a number.
inline std::vector<std::vector<double>> published_rows(const std::string& name) {
  std::ifstream in(fixture("datasets/" + name + ".csv"));
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) {
      char* end = nullptr;
      const double value = std::strtod(field.c_str(), &end);
      row.push_back(end != field.c_str() && *end == '\0' ? value : std::strtod("nan", nullptr));
    }
    rows.push_back(row);
  }
  return rows;
}

/// `rows` as a table with a header row v1, v2, ..., every value written with 17 digits (its
/// bits read back), for the table analyses.
inline std::string table_text(const std::vector<std::vector<double>>& rows) {
  std::string text;
  for (std::size_t v = 0; v < rows.at(0).size(); ++v) {
    text += v ? ",v" : "v";
    text += std::to_string(v + 1);
  }
  text += '\n';
  char buffer[40];
  for (const auto& row : rows) {
    for (std::size_t v = 0; v < row.size(); ++v) {
      std::snprintf(buffer, sizeof buffer, "%s%.17g", v ? "," : "", row[v]);
      text += buffer;
    }
    text += '\n';
  }
  return text;
}

}  // namespace tesmera::testing
