/*
 * Builds the wording for results by putting numbers into fixed message texts. Component numbers
 * count from 1 and index contrib directly, with no range check, so a caller must pass a k inside
 * the table. contrib holds fractions, which become percentages here.
 */
#include "analysis/component_text.h"

#include <charconv>

#include "core/number_text.h"
#include "core/texts.h"

namespace tesmera {

std::string matrix_kind_name(int16_t matrix_kind) {
  return matrix_kind == kCorrelation ? TESMERA_TR_NOOP("tesmera", "相関行列")
                                     : TESMERA_TR_NOOP("tesmera", "分散共分散行列");
}

std::string score_chart_title(int16_t matrix_kind, bool centred) {
  if (matrix_kind == kCorrelation) return TESMERA_TR_NOOP("tesmera", "主成分得点 (相関行列)");
  return centred ? TESMERA_TR_NOOP("tesmera", "主成分得点 (分散共分散行列, 平均を引いた得点)")
                 : TESMERA_TR_NOOP("tesmera", "主成分得点 (分散共分散行列, 平均を引かない得点)");
}

Message component_heading(int k) {
  return message(TESMERA_TR_NOOP("tesmera", "主成分%1"), {integer_to_text(k)});
}

Message component_ordinal(std::size_t k) {
  return message(TESMERA_TR_NOOP("tesmera", "第%1主成分"),
                 {integer_to_text(static_cast<long long>(k))});
}

double component_percent(const AnalysisState& results, int k) {
  return 100.0 * results.contrib[static_cast<size_t>(k)];
}

Message component_title(const AnalysisState& results, int k) {
  return component_title(k, results.contrib[static_cast<size_t>(k)]);
}

Message component_title(int k, double contribution) {
  // Fixed notation writes out every integer digit. The largest finite double has 309 of them, so
  // 400 characters leave room for the sign, the point and one decimal. A contribution of 0.9382
  // becomes "93.8".
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, 100.0 * contribution,
                                       std::chars_format::fixed, 1);
  const std::string percent = ec == std::errc() ? std::string(buffer, end) : std::string("?");
  return message(TESMERA_TR_NOOP("tesmera", "主成分%1 (%2%)"), {integer_to_text(k), percent});
}

std::string table_field(std::string_view text) {
  std::string field(text);
  // Characters are replaced one for one, so the length stays the same and a CR LF pair becomes two
  // spaces.
  for (char& c : field) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

}  // namespace tesmera
