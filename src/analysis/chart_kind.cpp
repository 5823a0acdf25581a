/*
 * Turns command-line words into chart choices, and a drawing result into its message. The parsers
 * keep no state and work independently of one another; each answers text it cannot accept with
 * nullopt rather than a default, so the caller has to handle the refusal.
 */
#include "analysis/chart_kind.h"

#include <charconv>

#include "core/analysis_state.h"
#include "analysis/refusals.h"
#include "core/texts.h"

namespace tesmera {

std::optional<ChartKind> chart_kind_from_name(std::string_view name) {
  if (name == "scree") return ChartKind::scree;
  if (name == "scores") return ChartKind::scores;
  if (name == "biplot") return ChartKind::biplot;
  return std::nullopt;
}

std::optional<std::pair<int, int>> parse_component_pair(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // The upper bound is the table limit kMaxVars, not the variable count of the loaded data, so a
  // pair that parses can still name a component the results lack. Equal numbers such as "2,2" pass
  // too.
  auto number = [](std::string_view part) -> std::optional<int> {
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars skips no blanks, and the end test refuses leftovers: "1, 3" fails on the blank,
    // and "1,3,5" fails because its second part is "3,5", where reading stops at the comma.
    if (ec != std::errc() || end != part.data() + part.size() || part.empty()) return std::nullopt;
    if (value < 1 || value > kMaxVars) return std::nullopt;
    return value;
  };
  const auto first = number(text.substr(0, comma));
  const auto second = number(text.substr(comma + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

std::optional<ImageFormat> image_format_for_name(std::string_view path) {
  // Only the last path segment is searched, so a dot in a directory name is not taken for a
  // suffix: "out.png/chart" gives nullopt.
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string suffix(name.substr(dot + 1));
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (suffix == "png") return ImageFormat::png;
  if (suffix == "svg") return ImageFormat::svg;
  return std::nullopt;
}

std::string render_result_text(RenderResult result) {
  switch (result) {
    case RenderResult::ok: return "";
    case RenderResult::no_results: return kNoResultsText;
    case RenderResult::bad_components:
      return TESMERA_TR_NOOP("tesmera", "主成分の番号が不正です。");
    case RenderResult::bad_file_name:
      return TESMERA_TR_NOOP("tesmera", "出力ファイル名の拡張子は .png か .svg にしてください。");
    case RenderResult::file_error:
      return TESMERA_TR_NOOP("tesmera", "グラフのファイルに書き込めません。");
    case RenderResult::no_gui:
      return TESMERA_TR_NOOP("tesmera", "グラフを描けません (GUI のないアプリケーションです)。");
    case RenderResult::draw_failed:
      return TESMERA_TR_NOOP("tesmera", "グラフを描けませんでした。");
    case RenderResult::no_renderer:
      return TESMERA_TR_NOOP("tesmera", "グラフを描くプログラム tesmera-plot が見つかりません。");
    case RenderResult::timed_out:
      return TESMERA_TR_NOOP("tesmera", "グラフを描くプログラム tesmera-plot が時間内に終わらないので止めました。出力ファイルはそのままです。");
    case RenderResult::not_an_image:
      return TESMERA_TR_NOOP("tesmera", "グラフを描くプログラム tesmera-plot の出力が画像ではありません。出力ファイルはそのままです。");
  }
  // Reached only by a value that is none of the enumerators, such as a cast integer, since each
  // enumerator returns inside the switch.
  return TESMERA_TR_NOOP("tesmera", "グラフを描けません。");
}

}  // namespace tesmera
