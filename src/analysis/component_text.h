#pragma once
// The words the charts and the printed tables use for the results: the kind of matrix, a
// component's heading and its axis title with its contribution.

#include <string>
#include <string_view>

#include "core/analysis_state.h"
#include "core/texts.h"

namespace tesmera {

/// "相関行列" or "分散共分散行列".
std::string matrix_kind_name(int16_t matrix_kind);

/// The score plot's title: "主成分得点 (相関行列)"; for the covariance kind, whose scores come
/// from the raw values, also whether their means were subtracted:
/// "主成分得点 (分散共分散行列, 平均を引いた得点)" or "主成分得点 (分散共分散行列, 平均を引かない得点)".
std::string score_chart_title(int16_t matrix_kind, bool centred);

/// "主成分3".
Message component_heading(int k);

/// "第3主成分": a component as the exports and the scores file head it.
Message component_ordinal(std::size_t k);

/// Component k's contribution in percent: 100 * contrib(k).
double component_percent(const AnalysisState& results, int k);

/// An axis title: "主成分1 (93.8%)", the percentage with one decimal, rounded as its exact
/// binary value says.
Message component_title(const AnalysisState& results, int k);

/// The same for component k with contribution `contribution` (a fraction): what either
/// analysis's axes are titled with.
Message component_title(int k, double contribution);

/// `text` as one field of a tab-separated table: a tab, carriage return or line feed inside it
/// would start another field or row, so each becomes a space.
std::string table_field(std::string_view text);

}  // namespace tesmera
