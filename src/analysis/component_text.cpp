#include "analysis/component_text.h"

#include <charconv>

#include "core/number_text.h"

namespace tesmera {

std::string matrix_kind_name(int16_t matrix_kind) {
  return matrix_kind == kCorrelation ? "相関行列" : "分散共分散行列";
}

std::string score_chart_title(int16_t matrix_kind, bool centred) {
  std::string title = "主成分得点 (" + matrix_kind_name(matrix_kind);
  if (matrix_kind != kCorrelation) title += centred ? ", 平均を引いた得点" : ", 平均を引かない得点";
  return title + ")";
}

std::string component_heading(int k) { return "主成分" + integer_to_text(k); }

double component_percent(const AnalysisState& results, int k) {
  return 100.0 * results.contrib[static_cast<size_t>(k)];
}

std::string component_title(const AnalysisState& results, int k) {
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer,
                                       component_percent(results, k), std::chars_format::fixed, 1);
  const std::string percent = ec == std::errc() ? std::string(buffer, end) : std::string("?");
  return component_heading(k) + " (" + percent + "%)";
}

std::string table_field(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

}  // namespace tesmera
