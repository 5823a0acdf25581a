#include "analysis/retention.h"

#include <algorithm>
#include <charconv>

#include "core/number_text.h"

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

int var_count_of(const AnalysisState& results) {
  return std::clamp<int>(results.var_count, 0, kMaxVars);
}

}  // namespace

double kaiser_level(const AnalysisState& results) {
  if (results.matrix_kind == kCorrelation) return 1.0;
  return results.eig_val[0] / std::max<int>(results.var_count, 1);
}

int kaiser_count(const AnalysisState& results) {
  const int n = var_count_of(results);
  const double level = kaiser_level(results);
  int count = 0;
  while (count < n && results.eig_val[ix(count + 1)] > level) ++count;
  return count;
}

std::optional<int> parallel_count(const AnalysisState& results,
                                  const ParallelAnalysisResult& line) {
  const int n = var_count_of(results);
  if (line.status != AnalysisOutcome::done || line.var_count != n) return std::nullopt;
  int count = 0;
  while (count < n && results.eig_val[ix(count + 1)] > line.threshold[ix(count + 1)]) ++count;
  return count;
}

int cumulative_count(const AnalysisState& results, double share) {
  const int n = var_count_of(results);
  for (int k = 1; k <= n; ++k) {
    if (results.cum_contrib[ix(k)] >= share) return k;
  }
  return n;
}

RetentionCounts retention_counts(const AnalysisState& results, const ParallelAnalysisResult& line) {
  RetentionCounts counts;
  counts.kaiser = kaiser_count(results);
  counts.parallel = parallel_count(results, line);
  counts.cumulative80 = cumulative_count(results);
  return counts;
}

int default_components(const RetentionCounts& counts, int var_count, bool rotation) {
  const int chosen = counts.parallel.value_or(counts.kaiser);
  const int least = rotation ? 2 : 1;
  return std::max(std::min(std::max(chosen, least), var_count), 1);
}

std::string kaiser_caption(const AnalysisState& results) {
  if (results.matrix_kind == kCorrelation) return "カイザー基準 (固有値 1)";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, kaiser_level(results),
                                       std::chars_format::general, 4);
  const std::string level = ec == std::errc() ? std::string(buffer, end) : std::string("?");
  return "カイザー基準 (固有値の平均 " + level + ")";
}

std::string parallel_caption(const ParallelAnalysisResult& line) {
  return "平行分析 (" + integer_to_text(line.percent) + "パーセンタイル, 乱数 " +
         integer_to_text(line.draws) + "組, 種 " + std::to_string(line.seed) + ")";
}

std::string format_retention(const AnalysisState& results, const ParallelAnalysisResult& line) {
  std::string text = "残す主成分の数\n";
  text += kaiser_caption(results) + ": " + integer_to_text(kaiser_count(results)) + "\n";
  if (const std::optional<int> count = parallel_count(results, line)) {
    text += parallel_caption(line) + ": " + integer_to_text(*count) + "\n";
  } else {
    text += "平行分析: 線を描けませんでした。\n";
  }
  text += "累積寄与率 80% 以上: " + integer_to_text(cumulative_count(results)) + "\n";
  return text;
}

}  // namespace tesmera
