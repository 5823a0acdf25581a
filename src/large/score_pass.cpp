/*
 * Streams a table's row scores through one callback that feeds the caller's sink, then gathers all
 * rows or a sample into a local ScoreRows.
 */
#include "large/score_pass.h"

#include <utility>

namespace tesmera::large {

StreamStatus score_pass(const LargeTable& table, const StreamOptions& options, Results& results,
                        const ScoreSink& each_block, TableError& error,
                        std::uint64_t memory_bytes) {
  const std::size_t n = results.n;
  const bool complete = scores_fit_memory(results.sample_count, n, memory_bytes);
  const std::vector<std::uint64_t> wanted =
      complete ? std::vector<std::uint64_t>{} : plot_sample(results.sample_count);
  // Position in wanted, which must ascend as the rows do: with {3, 8}, row 3 moves it to 1, then
  // only row 8 can match.
  std::size_t next = 0;
  ScoreRows held;
  held.complete = complete;
  held.seed = complete ? 0 : kPlotSampleSeed;
  const auto hold = [&](ScoredRow& row) {
    held.rows.push_back(row.index);
    held.labels.push_back(std::move(row.label));
    if (results.has_groups) held.groups.push_back(std::move(row.group));
    held.values.insert(held.values.end(), row.scores.begin(), row.scores.end());
  };
  const StreamStatus status = stream_scores(
      table, score_basis(results), options,
      [&](std::vector<ScoredRow>& rows) {
        // The sink runs before hold, which moves labels and groups out of the rows.
        if (each_block && !each_block(rows)) return false;
        for (ScoredRow& row : rows) {
          if (complete) {
            hold(row);
          } else if (next < wanted.size() && wanted[next] == row.index) {
            hold(row);
            ++next;
          }
        }
        return true;
      },
      error);
  // Assigned only after a full pass, so a failed or cancelled one keeps the earlier scores.
  if (status == StreamStatus::ok) results.scores = std::move(held);
  return status;
}

}  // namespace tesmera::large
