/*
 * Counts the leading components that pass each retention rule and words the captions of the Kaiser
 * and parallel-analysis lines. The counting works on an EigenSummary, whose components start at
 * index 1; the AnalysisState overloads convert with eigen_summary and forward. The Kaiser and
 * parallel counts stop at the first eigenvalue that fails, so a later one that passes is not
 * counted. default_components reduces the counts to one number.
 */
#include "analysis/retention.h"

#include <algorithm>
#include <charconv>

#include "core/number_text.h"

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

// Bounds n by the slots after index 0, so loops over 1..n stay inside eigenvalues. The vector
// needs at least its index 0 slot, since clamp's upper bound must not fall below 0.
int var_count_of(const EigenSummary& summary) {
  return std::clamp<int>(summary.var_count, 0, static_cast<int>(summary.eigenvalues.size()) - 1);
}


}  // namespace

// Eigenvalues 3.0, 0.9, 1.1 against thresholds 1.5, 1.2, 1.0 count 1: the second fails and ends
// the loop. The comparison is strict and has no tie tolerance, unlike the Kaiser one.
std::optional<int> parallel_count(const EigenSummary& summary, const ParallelAnalysisResult& line) {
  const int n = var_count_of(summary);
  if (line.status != AnalysisOutcome::done || line.var_count != n) return std::nullopt;
  int count = 0;
  while (count < n && summary.eigenvalues[ix(count + 1)] > line.threshold[ix(count + 1)]) ++count;
  return count;
}

bool above_kaiser_level(double eigenvalue, double level) {
  return eigenvalue > level * (1.0 + kKaiserTieTolerance);
}

// A total of 2.85 over 4 variables gives 0.7125; the floor of 1 on the divisor avoids dividing by
// zero.
double kaiser_level(const EigenSummary& summary) {
  if (summary.matrix_kind == kCorrelation) return 1.0;
  return summary.eigenvalues[0] / std::max<int>(summary.var_count, 1);
}

int kaiser_count(const EigenSummary& summary) {
  const int n = var_count_of(summary);
  const double level = kaiser_level(summary);
  int count = 0;
  while (count < n && above_kaiser_level(summary.eigenvalues[ix(count + 1)], level)) ++count;
  return count;
}

// Cumulative shares 0.55, 0.78, 0.91 with share 0.8 give 3.
int cumulative_count(const EigenSummary& summary, double share) {
  const int n = var_count_of(summary);
  for (int k = 1; k <= n; ++k) {
    if (summary.cumulative[ix(k)] >= share) return k;
  }
  return n;
}

RetentionCounts retention_counts(const EigenSummary& summary, const ParallelAnalysisResult* line) {
  RetentionCounts counts;
  counts.kaiser = kaiser_count(summary);
  if (line) counts.parallel = parallel_count(summary, *line);
  counts.cumulative80 = cumulative_count(summary);
  return counts;
}

double kaiser_level(const AnalysisState& results) { return kaiser_level(eigen_summary(results)); }

int kaiser_count(const AnalysisState& results) { return kaiser_count(eigen_summary(results)); }

std::optional<int> parallel_count(const AnalysisState& results,
                                  const ParallelAnalysisResult& line) {
  return parallel_count(eigen_summary(results), line);
}

int cumulative_count(const AnalysisState& results, double share) {
  return cumulative_count(eigen_summary(results), share);
}

RetentionCounts retention_counts(const AnalysisState& results, const ParallelAnalysisResult& line) {
  return retention_counts(eigen_summary(results), &line);
}

// A parallel count of 0 is still a count, so it is raised to the minimum and does not fall back to
// Kaiser. The cap by var_count comes after the minimum: a rotation with one variable gives 1, not
// 2.
int default_components(const RetentionCounts& counts, int var_count, bool rotation) {
  const int chosen = counts.parallel.value_or(counts.kaiser);
  const int least = rotation ? 2 : 1;
  return std::max(std::min(std::max(chosen, least), var_count), 1);
}

Message kaiser_caption(const AnalysisState& results) {
  return kaiser_caption(eigen_summary(results));
}

Message kaiser_caption(const EigenSummary& summary) {
  if (summary.matrix_kind == kCorrelation) {
    return message(TESMERA_TR_NOOP("tesmera", "カイザー基準 (固有値 1)"));
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, kaiser_level(summary),
                                       std::chars_format::general, 4);
  // to_chars writes no terminating null, so the string is built from the end pointer.
  const std::string level = ec == std::errc() ? std::string(buffer, end) : std::string("?");
  return message(TESMERA_TR_NOOP("tesmera", "カイザー基準 (固有値の平均 %1)"), {level});
}

Message parallel_caption(const ParallelAnalysisResult& line) {
  return message(TESMERA_TR_NOOP("tesmera", "平行分析 (%1パーセンタイル, 乱数 %2組, 種 %3)"),
                 {integer_to_text(line.percent), integer_to_text(line.draws),
                  std::to_string(line.seed)});
}

}  // namespace tesmera
