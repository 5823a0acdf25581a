/*
 * Turns analysis results into the numbers and texts of one chart, without drawing anything. A
 * scree plot copies the eigenvalues and cumulative contributions and is done. The other two kinds
 * look up the scores of the sampled rows on two components, number their groups, and then shift
 * the points by the mean row's scores where centring applies. A biplot also gathers the loadings
 * as arrows and shrinks or stretches the points to match them.
 */
#include "large/large_chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace tesmera::large {

namespace {

std::string kind_name(const Results& r) {
  return r.correlation ? "相関行列" : "分散共分散行列";
}

// "主成分1 (93.8%)", as the exact engine's axis titles.
std::string axis_title(const Results& r, int k) {
  std::array<char, 32> buf{};
  const double percent = 100.0 * r.contributions[static_cast<std::size_t>(k - 1)];
  // Contributions are fractions, so 0.938 becomes 93.8 and prints as "93.8". to_chars writes no
  // terminating zero, hence the append up to `end`.
  const auto end =
      std::to_chars(buf.data(), buf.data() + buf.size(), percent, std::chars_format::fixed, 1).ptr;
  std::string title = "主成分";
  title += std::to_string(k);
  title += " (";
  title.append(buf.data(), end);
  title += "%)";
  return title;
}

std::string sample_note(const Results& r, std::size_t drawn) {
  if (r.sample_count <= kMaxPlotPoints) return {};
  std::string note = "、";
  note += std::to_string(r.sample_count);
  note += " 行から無作為に選んだ ";
  note += std::to_string(drawn);
  note += " 行";
  return note;
}

// The scores of the mean row on components kx and ky (0-based): what centring takes off.
std::pair<double, double> mean_scores(const Results& r, std::size_t kx, std::size_t ky) {
  return {r.score_means[kx], r.score_means[ky]};
}

}  // namespace

LargePlot large_plot(const Results& r, ChartKind kind, int pc_x, int pc_y, bool centred) {
  const std::vector<std::size_t> sample = plotted_rows(r);
  LargePlot plot;
  plot.kind = kind;
  const std::size_t n = r.n;
  if (kind == ChartKind::scree) {
    plot.title = "スクリープロット (" + kind_name(r) + ")";
    plot.x_title = "主成分";
    plot.y_title = "固有値";
    plot.bars = r.eigenvalues;
    plot.line = r.cumulative;
    return plot;
  }
  // Zero is not above n, so without the test against 1 it would pass and pc_x - 1 would wrap to a
  // huge index. The plot returned here has its kind but no titles.
  if (pc_x < 1 || pc_y < 1 || static_cast<std::size_t>(pc_x) > n ||
      static_cast<std::size_t>(pc_y) > n) {
    return plot;
  }
  const auto kx = static_cast<std::size_t>(pc_x - 1);
  const auto ky = static_cast<std::size_t>(pc_y - 1);
  // Covariance scores are of the raw values; the score plot says whether the mean's score was
  // taken off, as the exact engine's does (correlation scores are centred already).
  std::string centring;
  if (kind == ChartKind::scores && !r.correlation) {
    centring = centred ? ", 平均を引いた得点" : ", 平均を引かない得点";
  }
  plot.title = (kind == ChartKind::scores ? "主成分得点 (" : "バイプロット (") + kind_name(r) +
               centring + sample_note(r, sample.size()) + ")";
  plot.x_title = axis_title(r, pc_x);
  plot.y_title = axis_title(r, pc_y);
  std::map<std::string, std::uint32_t> group_index;
  for (std::size_t row : sample) {
    plot.x.push_back(r.score(row, kx));
    plot.y.push_back(r.score(row, ky));
    if (r.has_groups) {
      const std::string& group = r.scores.groups[row];
      // A new name gets the current size of `groups` as its index, which is where the push below
      // puts it. Rows in groups b, a, b give groups {b, a} and indices 0, 1, 0.
      const auto [it, added] =
          group_index.emplace(group, static_cast<std::uint32_t>(plot.groups.size()));
      if (added) plot.groups.push_back(group);
      plot.group.push_back(it->second);
    }
  }
  // The biplot branch does its own shift, so it is kept out here or the mean would come off twice.
  if (kind == ChartKind::scores && centred && !r.correlation) {
    const auto [shift_x, shift_y] = mean_scores(r, kx, ky);
    for (std::size_t i = 0; i < plot.x.size(); ++i) {
      plot.x[i] -= shift_x;
      plot.y[i] -= shift_y;
    }
  }
  if (kind == ChartKind::biplot) {
    double reach = 0.0;
    for (std::size_t v = 0; v < n; ++v) {
      plot.arrow_x.push_back(r.loading(v, kx));
      plot.arrow_y.push_back(r.loading(v, ky));
      plot.arrow_names.push_back(r.variable_names[v]);
      reach = std::max({reach, std::fabs(plot.arrow_x.back()), std::fabs(plot.arrow_y.back())});
    }
    // The biplot is of centred scores, as the exact engine's.
    const auto [shift_x, shift_y] =
        r.correlation ? std::pair<double, double>{0.0, 0.0} : mean_scores(r, kx, ky);
    double far = 0.0;
    for (std::size_t i = 0; i < plot.x.size(); ++i) {
      plot.x[i] -= shift_x;
      plot.y[i] -= shift_y;
      far = std::max({far, std::fabs(plot.x[i]), std::fabs(plot.y[i])});
    }
    // Measured after centring, so the farthest point coordinate lands on the largest loading:
    // reach 0.9 and far 4.5 give 0.2. One factor for both axes keeps the cloud's shape; with no
    // points, or all at zero, 1.0 avoids dividing by zero.
    const double scale = far > 0.0 && reach > 0.0 ? reach / far : 1.0;
    for (std::size_t i = 0; i < plot.x.size(); ++i) {
      plot.x[i] *= scale;
      plot.y[i] *= scale;
    }
  }
  return plot;
}

}  // namespace tesmera::large
