#pragma once
// The charts the program draws and how a command line names them. Plain C++: the batch
// program parses these without Qt; drawing them is chart_render's job.

#include <optional>
#include <string_view>
#include <utility>

namespace tesmera {

enum class ChartKind { scree, scores, biplot };

/// "scree", "scores" or "biplot".
std::optional<ChartKind> chart_kind_from_name(std::string_view name);

/// "I,J" with I and J component numbers 1..10, e.g. "1,3".
std::optional<std::pair<int, int>> parse_component_pair(std::string_view text);

}  // namespace tesmera
