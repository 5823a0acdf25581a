#pragma once
// Shared by the large engine's tests: a table streamed from bytes with a given block size and
// number of threads, and small tables written as text.

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "large/large_analysis.h"
#include "large/large_table.h"

namespace tesmera::large::testing {

struct Streamed {
  TableError open_error;
  StreamStatus status = StreamStatus::failed;
  TableError error;
  LargeTable table;
  StreamSummary summary;
};

inline Streamed stream(const std::string& bytes, std::size_t block, unsigned threads,
                       const TableChoice& choice = {}) {
  Streamed s;
  s.open_error = open_large_table(TableSource::from_bytes(bytes), choice, s.table);
  if (!s.open_error.ok()) return s;
  StreamOptions options;
  options.block_bytes = block;
  options.threads = threads;
  s.status = stream_moments(s.table, options, s.summary, s.error);
  return s;
}

/// Rows of numbers as a comma table with a header v1..vn, values in the shortest exact form.
inline std::string csv_of(const std::vector<std::vector<double>>& rows) {
  std::string text;
  const std::size_t n = rows.empty() ? 0 : rows.front().size();
  for (std::size_t v = 0; v < n; ++v) {
    if (v > 0) text += ',';
    text += 'v';
    text += std::to_string(v + 1);
  }
  text += '\n';
  for (const auto& row : rows) {
    for (std::size_t v = 0; v < n; ++v) {
      if (v > 0) text += ',';
      char buf[40];
      const auto end = std::to_chars(buf, buf + sizeof buf, row[v]).ptr;
      text.append(buf, end);
    }
    text += '\n';
  }
  return text;
}

/// m rows of n correlated variables: variable v is offset + unit_v * (common factor * load +
/// own noise), unit_v spread geometrically from `low_unit` to `high_unit`.
inline std::vector<std::vector<double>> correlated_rows(std::size_t m, std::size_t n, double offset,
                                                        double low_unit, double high_unit,
                                                        unsigned seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<std::vector<double>> rows(m, std::vector<double>(n));
  for (auto& row : rows) {
    const double common = normal(engine);
    for (std::size_t v = 0; v < n; ++v) {
      const double t = n > 1 ? static_cast<double>(v) / static_cast<double>(n - 1) : 0.0;
      const double unit = low_unit * std::pow(high_unit / low_unit, t);
      const double load = 0.3 + 0.6 * static_cast<double>(v % 4) / 3.0;
      row[v] =
          offset + unit * (common * load + normal(engine) * (0.5 + 0.1 * static_cast<double>(v)));
    }
  }
  return rows;
}

}  // namespace tesmera::large::testing
