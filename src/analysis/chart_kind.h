#pragma once
// The charts the program draws, how a command line names them, the two image formats and what
// drawing one can end in. Plain C++: the batch program uses these without Qt; drawing the
// charts is chart_render's job.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tesmera {

enum class ChartKind { scree, scores, biplot };

/// "scree", "scores" or "biplot".
std::optional<ChartKind> chart_kind_from_name(std::string_view name);

/// "I,J" with I and J component numbers 1..10, e.g. "1,3".
std::optional<std::pair<int, int>> parse_component_pair(std::string_view text);

enum class ImageFormat { png, svg };

/// The format a file name asks for by its ending, .png or .svg in any case.
std::optional<ImageFormat> image_format_for_name(std::string_view path);

/// What drawing a chart can end in. The values are also the exit status of the helper program
/// that draws for tesmera-cli, so they stay small and fixed.
enum class RenderResult {
  ok = 0,
  no_results = 1,      ///< data_state below 2 or counts outside the tables
  bad_components = 2,  ///< pc_x or pc_y outside 1..n
  bad_file_name = 3,   ///< the name ends neither in .png nor in .svg
  file_error = 4,      ///< the file could not be written (the file error code says why)
  no_gui = 5,          ///< a non-GUI Qt application is already running
  draw_failed = 6,     ///< the drawing came out empty, or the drawing program failed
  no_renderer = 7,     ///< no program to draw charts with was found
  // Never a helper's exit status (those end at no_renderer): what the caller finds.
  timed_out = 8,       ///< the drawing program did not finish within its time
  not_an_image = 9,    ///< what the drawing program wrote is no image of the format asked
};

/// True for the results that mean the request itself was wrong (a usage error).
constexpr bool is_request_error(RenderResult result) {
  return result == RenderResult::bad_components || result == RenderResult::bad_file_name;
}

/// A Japanese message for a result; "" for ok.
std::string render_result_text(RenderResult result);

}  // namespace tesmera
