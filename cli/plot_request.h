#pragma once
// What tesmera-cli hands its drawing helper, tesmera-plot, on the helper's standard input: this
// header, then the results as the bytes of one AnalysisState, then the names (names_size bytes,
// encoded by encode_plot_names). Both programs come from the same build, so the state's layout
// is the same; the magic and the size catch a helper from another build. The helper answers
// with the image on its standard output and a RenderResult as exit status.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/chart_kind.h"
#include "core/analysis_state.h"
#include "core/data_names.h"

namespace tesmera::cli {

inline constexpr char kPlotRequestMagic[8] = {'T', 'S', 'M', 'P', 'L', 'O', 'T', '2'};

/// More than any table the reader accepts can name (1000 samples, 10 variables): a larger
/// size in a request is refused before anything is read into memory.
inline constexpr uint32_t kMaxPlotNamesSize = 16u << 20;

struct PlotRequest {
  char magic[8];
  uint32_t state_size;  ///< sizeof(AnalysisState) of the sender
  int32_t kind;         ///< ChartKind
  int32_t format;       ///< ImageFormat
  int32_t pc_x;
  int32_t pc_y;
  uint32_t names_size;  ///< bytes of the encoded names after the state
};

namespace plot_names_detail {

inline void put_count(std::string& out, size_t count) {
  const auto value = static_cast<uint32_t>(count);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void put_list(std::string& out, const std::vector<std::string>& list) {
  put_count(out, list.size());
  for (const std::string& item : list) {
    put_count(out, item.size());
    out += item;
  }
}

inline bool get_count(std::string_view& in, size_t& count) {
  uint32_t value = 0;
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  count = value;
  return true;
}

inline bool get_list(std::string_view& in, std::vector<std::string>& list) {
  size_t count = 0;
  if (!get_count(in, count) || count > in.size() / sizeof(uint32_t)) return false;
  list.clear();
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    size_t length = 0;
    if (!get_count(in, length) || length > in.size()) return false;
    list.emplace_back(in.substr(0, length));
    in.remove_prefix(length);
  }
  return true;
}

}  // namespace plot_names_detail

/// The variable names, sample labels and groups (the left-out rows are not drawn): each list as
/// a count and then each string as its length and bytes, counts as the sender's uint32; a flag
/// byte before the groups says whether there are any.
inline std::string encode_plot_names(const DataNames& names) {
  std::string out;
  plot_names_detail::put_list(out, names.variable_names);
  plot_names_detail::put_list(out, names.sample_labels);
  out += names.groups ? '\1' : '\0';
  if (names.groups) plot_names_detail::put_list(out, *names.groups);
  return out;
}

/// The names back from encode_plot_names; nullopt when the bytes are cut short or hold more.
inline std::optional<DataNames> decode_plot_names(std::string_view in) {
  DataNames names;
  if (!plot_names_detail::get_list(in, names.variable_names) ||
      !plot_names_detail::get_list(in, names.sample_labels) || in.empty()) {
    return std::nullopt;
  }
  const char has_groups = in.front();
  in.remove_prefix(1);
  if (has_groups == '\1') {
    std::vector<std::string> groups;
    if (!plot_names_detail::get_list(in, groups)) return std::nullopt;
    names.groups = std::move(groups);
  } else if (has_groups != '\0') {
    return std::nullopt;
  }
  if (!in.empty()) return std::nullopt;
  return names;
}

}  // namespace tesmera::cli
