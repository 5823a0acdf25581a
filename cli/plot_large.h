/*
 * Turns a LargePlot into one flat byte string and back. Each put function has a get function that
 * reads the same layout, and the get functions consume the view from its front, so
 * encode_large_plot and decode_large_plot must name the fields in the same order. The decoder also
 * checks ranges and matching list lengths, so that drawing code can index the lists together.
 */
#pragma once
// What tesmera-cli hands tesmera-plot for a chart of a large table: this magic, the image
// format, then the chart's numbers and texts (large/large_chart.h) as counts, doubles and
// strings in the sender's byte order. Both programs come from the same build.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/chart_kind.h"
#include "large/large_chart.h"

namespace tesmera::cli {

// Eight characters without a terminator, so sizeof is the length to use. The fourth differs from
// kPlotRequestMagic, which lets the helper choose the decoder before it reads a header.
inline constexpr char kLargePlotMagic[8] = {'T', 'S', 'M', 'L', 'P', 'L', 'T', '1'};
/// Far more than 5000 points and 500 variables need.
inline constexpr std::size_t kMaxLargePlotSize = 64u << 20;

namespace large_plot_detail {

// Copies the object's own bytes, so T must be a plain number type without pointers.
template <typename T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
// Length first, then the bytes, so a text may hold any character: "ab" takes 4 + 2 = 6 bytes.
inline void put_text(std::string& out, const std::string& s) {
  put<std::uint32_t>(out, static_cast<std::uint32_t>(s.size()));
  out += s;
}
// A count, then the items: two doubles take 4 + 16 = 20 bytes.
template <typename T>
void put_list(std::string& out, const std::vector<T>& list) {
  put<std::uint32_t>(out, static_cast<std::uint32_t>(list.size()));
  for (const T& x : list) {
    if constexpr (std::is_same_v<T, std::string>) {
      put_text(out, x);
    } else {
      put<T>(out, x);
    }
  }
}
template <typename T>
bool get(std::string_view& in, T& value) {
  if (in.size() < sizeof value) return false;
  // memcpy because the number may start at any offset, where a cast pointer could be misaligned.
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return true;
}
inline bool get_text(std::string_view& in, std::string& s) {
  std::uint32_t size = 0;
  if (!get(in, size) || size > in.size()) return false;
  s.assign(in.substr(0, size));
  in.remove_prefix(size);
  return true;
}
template <typename T>
bool get_list(std::string_view& in, std::vector<T>& list) {
  std::uint32_t count = 0;
  // Every item takes at least one byte, so a count above the bytes left cannot be true. This stops
  // a damaged count of four billion before resize tries to allocate it.
  if (!get(in, count) || count > in.size()) return false;
  list.resize(count);
  for (T& x : list) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (!get_text(in, x)) return false;
    } else {
      if (!get(in, x)) return false;
    }
  }
  return true;
}

}  // namespace large_plot_detail

inline std::string encode_large_plot(const large::LargePlot& plot, ImageFormat format) {
  using namespace large_plot_detail;
  std::string out(kLargePlotMagic, sizeof kLargePlotMagic);
  put<std::int32_t>(out, static_cast<std::int32_t>(format));
  put<std::int32_t>(out, static_cast<std::int32_t>(plot.kind));
  put_text(out, plot.title);
  put_text(out, plot.x_title);
  put_text(out, plot.y_title);
  put_list(out, plot.bars);
  put_list(out, plot.line);
  put_list(out, plot.x);
  put_list(out, plot.y);
  put_list(out, plot.group);
  put_list(out, plot.groups);
  put_list(out, plot.arrow_x);
  put_list(out, plot.arrow_y);
  put_list(out, plot.arrow_names);
  return out;
}

inline bool is_large_plot(std::string_view in) {
  // The size test comes first, so that memcmp never reads past a short input.
  return in.size() >= sizeof kLargePlotMagic &&
         std::memcmp(in.data(), kLargePlotMagic, sizeof kLargePlotMagic) == 0;
}

/// The chart back from encode_large_plot; nullopt when the bytes are cut short, hold more, or
/// do not fit together.
inline std::optional<large::LargePlot> decode_large_plot(std::string_view in, ImageFormat& format) {
  using namespace large_plot_detail;
  if (!is_large_plot(in)) return std::nullopt;
  in.remove_prefix(sizeof kLargePlotMagic);
  large::LargePlot plot;
  std::int32_t f = 0;
  std::int32_t kind = 0;
  // Both numbers are checked before they are cast to enumerations. The caller's format is set once
  // they pass, even if a later field then fails.
  if (!get(in, f) || !get(in, kind) || f < 0 || f > 1 || kind < 0 || kind > 2) return std::nullopt;
  format = static_cast<ImageFormat>(f);
  plot.kind = static_cast<ChartKind>(kind);
  // Evaluated left to right and stopped at the first failure; bytes left at the end are refused
  // too.
  if (!get_text(in, plot.title) || !get_text(in, plot.x_title) || !get_text(in, plot.y_title) ||
      !get_list(in, plot.bars) || !get_list(in, plot.line) || !get_list(in, plot.x) ||
      !get_list(in, plot.y) || !get_list(in, plot.group) || !get_list(in, plot.groups) ||
      !get_list(in, plot.arrow_x) || !get_list(in, plot.arrow_y) ||
      !get_list(in, plot.arrow_names) || !in.empty()) {
    return std::nullopt;
  }
  // Only group may be empty beside filled x and y; line needs one value for each bar.
  if (plot.x.size() != plot.y.size() || plot.line.size() != plot.bars.size() ||
      (!plot.group.empty() && plot.group.size() != plot.x.size()) ||
      plot.arrow_x.size() != plot.arrow_y.size() ||
      plot.arrow_names.size() != plot.arrow_x.size()) {
    return std::nullopt;
  }
  for (std::uint32_t g : plot.group) {
    // A group value is an index from 0: with three groups, 2 passes and 3 is refused.
    if (g >= plot.groups.size()) return std::nullopt;
  }
  return plot;
}

}  // namespace tesmera::cli
