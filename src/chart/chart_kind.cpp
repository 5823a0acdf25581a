/*
 * Turns chart names and component pairs given as text into typed values, yielding nothing for
 * malformed input.
 */
#include "chart/chart_kind.h"

#include <charconv>

#include "app/analysis_state.h"

namespace tesmera {

// The match is exact, so "Scree" gives nothing.
std::optional<ChartKind> chart_kind_from_name(std::string_view name) {
  if (name == "scree") return ChartKind::scree;
  if (name == "scores") return ChartKind::scores;
  if (name == "biplot") return ChartKind::biplot;
  return std::nullopt;
}

// "2,3" gives {2, 3}, while "1,2,3" fails because the second part, "2,3", is not one number.
std::optional<std::pair<int, int>> parse_component_pair(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view part) -> std::optional<int> {
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size() || part.empty()) return std::nullopt;
    // Components count from 1; the upper bound is the general limit, not the current data's
    // variable count.
    if (value < 1 || value > kMaxVars) return std::nullopt;
    return value;
  };
  const auto first = number(text.substr(0, comma));
  const auto second = number(text.substr(comma + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

}  // namespace tesmera
