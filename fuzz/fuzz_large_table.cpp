// Fuzz target: the large-table path (the opening, the two passes in blocks, the moments) on any
// bytes. Invariants: every block size and thread count gives the one-piece result: the same
// fault in the same words, or the same counts, rows left out, labels, groups and scores, the
// moments bit for bit whatever the threads and within rounding whatever the blocks; and where the
// table reader accepts the table, the large path keeps the same rows with the same labels.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/table_reader.h"
#include "fuzz_support.h"
#include "large/large_table.h"

using namespace tesmera;
using namespace tesmera::large;
using tesmera::fuzz::check;

namespace {

struct Outcome {
  TableError error;
  StreamSummary summary;
  std::vector<std::string> labels;
  std::vector<std::string> groups;
  std::vector<double> scores;
};

Outcome run(const std::string& bytes, std::size_t block, unsigned threads) {
  Outcome out;
  LargeTable table;
  out.error = open_large_table(TableSource::from_bytes(bytes), {}, table);
  if (!out.error.ok()) return out;
  StreamOptions options;
  options.block_bytes = block;
  options.threads = threads;
  if (stream_moments(table, options, out.summary, out.error) != StreamStatus::ok) {
    check(!out.error.ok(), "a failed pass without its fault");
    return out;
  }
  // Scores on the plain basis: each value less its mean, one component per variable.
  const std::size_t n = table.variables.size();
  ScoreBasis basis;
  basis.components = n;
  basis.shift = out.summary.moments.mean;
  basis.scale.assign(n, 1.0);
  basis.vectors.assign(n * n, 0.0);
  for (std::size_t v = 0; v < n; ++v) basis.vectors[v * n + v] = 1.0;
  const StreamStatus status = stream_scores(
      table, basis, options,
      [&](std::vector<ScoredRow>& rows) {
        for (const ScoredRow& row : rows) {
          check(row.index == out.labels.size(), "scored rows out of order");
          out.labels.push_back(row.label);
          out.groups.push_back(row.group);
          out.scores.insert(out.scores.end(), row.scores.begin(), row.scores.end());
        }
        return true;
      },
      out.error);
  check(status == StreamStatus::ok, "the score pass fails where the first pass did not");
  check(out.labels.size() == out.summary.moments.count, "the passes keep different rows");
  return out;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Within rounding: the merge order of the blocks differs, so the last bits may. Values far out
// of range (the moments overflow there) are left out of this comparison.
bool close_moments(const Moments& a, const Moments& b) {
  const std::size_t n = a.n;
  for (std::size_t i = 0; i < n; ++i) {
    const double scale = std::sqrt(std::fabs(a.comoment[i * n + i]) /
                                   std::max<double>(1.0, static_cast<double>(a.count)));
    const double tolerance = 1e-9 * (std::fabs(a.mean[i]) + scale) + 1e-300;
    if (!(std::fabs(a.mean[i] - b.mean[i]) <= tolerance)) return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const double bound =
          std::sqrt(std::fabs(a.comoment[i * n + i]) * std::fabs(a.comoment[j * n + j]));
      const double tolerance = 1e-9 * bound + 1e-300;
      if (!(std::fabs(a.comoment[i * n + j] - b.comoment[i * n + j]) <= tolerance)) return false;
    }
  }
  return true;
}

bool tame(const Outcome& o) {
  for (double m : o.summary.moments.mean) {
    if (!std::isfinite(m) || std::fabs(m) > 1e100) return false;
  }
  for (double c : o.summary.moments.comoment) {
    if (!std::isfinite(c) || std::fabs(c) > 1e200) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Outcome whole = run(bytes, kDefaultBlockBytes, 1);
  for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    for (const unsigned threads : {1u, 3u}) {
      const Outcome o = run(bytes, block, threads);
      check(o.error.code == whole.error.code, "a block size or thread count gives another fault");
      check(o.error.message() == whole.error.message(), "a fault in other words");
      if (!whole.error.ok()) continue;
      const StreamSummary& a = whole.summary;
      const StreamSummary& b = o.summary;
      check(a.moments.count == b.moments.count && a.data_rows == b.data_rows &&
                a.excluded_count == b.excluded_count && a.excluded_rows == b.excluded_rows,
            "a block size or thread count keeps other rows");
      check(o.labels == whole.labels && o.groups == whole.groups,
            "a block size or thread count gives other labels or groups");
      if (tame(whole)) {
        check(close_moments(a.moments, b.moments), "a block size changes the moments");
      }
      if (block == 64) {
        // The same blocks on other threads: the same bits.
        const Outcome one = run(bytes, block, 1);
        check(same_bits(one.summary.moments.mean, b.moments.mean) &&
                  same_bits(one.summary.moments.comoment, b.moments.comoment) &&
                  same_bits(one.scores, o.scores),
              "the number of threads changes the bits");
      }
    }
  }

  // The table reader, where it accepts the table, keeps the same rows with the same labels.
  Table table;
  TableData chosen;
  if (!whole.error.ok() || !parse_table(bytes, {}, table).ok() ||
      !choose_columns(table, {}, chosen).ok()) {
    return 0;
  }
  check(chosen.names.sample_labels == whole.labels, "the table reader keeps other rows or labels");
  return 0;
}
