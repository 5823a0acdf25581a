/*
 * Builds the loading table once, as numbers and untranslated messages, from which the copied text
 * and the points of the loading plot are then made. Both loading_table overloads go through
 * loading_table_for and differ only in where the matrix kind comes from. Loadings are indexed from
 * 1 while the vectors of the finished table are indexed from 0, so ix(j - 1) marks the crossing.
 * The colour functions below work on plain values, and colour_scale is kept above 0 because
 * diverging_colour returns white for a scale of 0.
 */
#include "analysis/loading_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "core/texts.h"

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

// The percent sign is left to the caller's template, so a share of 0.452 becomes "45.2". The
// buffer has room for the longest double in fixed notation (309 digits before the point), and
// to_chars ignores the locale, so the decimal mark is a point everywhere.
std::string percent_text(double share) {
  char buffer[400];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, 100.0 * share, std::chars_format::fixed, 1);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

LoadingTable loading_table_for(int kind, const Interpretation& interpretation,
                               const DataNames& names, const LoadingTableRequest& request) {
  LoadingTable table;
  const Loadings& unrotated = interpretation.loadings;
  const int n = unrotated.var_count;
  // A rotation that was asked for but is absent, or had no data, falls back to the unrotated
  // loadings. table.rotated therefore tells what the table holds, not what was requested.
  const bool rotated = request.rotated && interpretation.rotation.has_value() &&
                       interpretation.rotation->status != VarimaxStatus::no_data;
  // compute_loadings divides by a standard deviation of 1 for the correlation kind, so both
  // readings agree there and the flag is forced on, which also fixes the colour scale at 1.
  const bool correlations = request.correlations || kind == kCorrelation;
  const Loadings& source = rotated ? interpretation.rotation->rotated : unrotated;
  const int columns = source.component_count;
  // K is held to the columns of the chosen source, since a rotated source can have fewer than the
  // unrotated one.
  const int kept = std::clamp(interpretation.components, 0, columns);
  table.rotated = rotated;
  table.correlations = correlations;
  table.components = kept;

  // One whole template per wording, so that the window can show each in the user's language.
  const char* title = kind == kCorrelation
                          ? (rotated ? TESMERA_TR_NOOP("tesmera", "バリマックス回転後の負荷量 (相関行列, K = %1)")
                                     : TESMERA_TR_NOOP("tesmera", "負荷量 (相関行列, K = %1)"))
                      : correlations
                          ? (rotated ? TESMERA_TR_NOOP("tesmera", "バリマックス回転後の負荷量 (分散共分散行列, 変数との相関, K = %1)")
                                     : TESMERA_TR_NOOP("tesmera", "負荷量 (分散共分散行列, 変数との相関, K = %1)"))
                          : (rotated ? TESMERA_TR_NOOP("tesmera", "バリマックス回転後の負荷量 (分散共分散行列, 変数の単位, K = %1)")
                                     : TESMERA_TR_NOOP("tesmera", "負荷量 (分散共分散行列, 変数の単位, K = %1)"));
  table.title = message(title, {integer_to_text(kept)});

  // A component's share of the variance is the same whichever values are shown: its sum of
  // squared loadings in the variables' units over the total variance (for the correlation
  // kind the units are the standardised ones). The squared correlations of a covariance run
  // average to another number, shown under its own name.
  const double total = unrotated.total_variance;
  // With two variables whose correlations with a component are 0.6 and 0.8, the mean is (0.36 +
  // 0.64) / 2 = 0.5, which need not equal that component's share of the variance.
  const bool mean_squares = correlations && kind != kCorrelation;
  std::vector<double> units_squares(ix(columns), 0.0);
  double largest = 0.0;
  table.sums_of_squares.assign(ix(columns), 0.0);
  for (int v = 1; v <= n; ++v) {
    table.variable_names.push_back(variable_name(names, v));
    std::vector<double> row;
    double h2 = 0.0;
    for (int j = 1; j <= columns; ++j) {
      const double value = correlations ? source.correlation[ix(v)][ix(j)] : source.at(v, j);
      row.push_back(value);
      // The communality follows the values shown, so it matches its row: with K = 2 and a row of
      // 0.6, 0.5, 0.3 it is 0.36 + 0.25 = 0.61, and the third column is shown but not added.
      if (j <= kept) h2 += value * value;
      table.sums_of_squares[ix(j - 1)] += value * value;
      // Summed from the loadings in units even when correlations are shown, because the shares
      // below must not change with the view.
      units_squares[ix(j - 1)] += source.at(v, j) * source.at(v, j);
      // A NaN or infinity stays in its row but is kept out of the maximum, where it would spoil
      // the colours of the other cells.
      if (std::isfinite(value)) largest = std::max(largest, std::abs(value));
    }
    table.values.push_back(std::move(row));
    table.communalities.push_back(h2);
  }
  for (int j = 1; j <= columns; ++j) {
    // Squares summing to 3 with a total variance of 4 give 0.75. Rotated columns are divided by
    // the same total, and a total of 0 gives shares of 0 instead of a division by zero.
    const double share = total > 0.0 ? units_squares[ix(j - 1)] / total : 0.0;
    table.shares.push_back(share);
    if (mean_squares) {
      table.mean_squared_correlations.push_back(n > 0 ? table.sums_of_squares[ix(j - 1)] / n : 0.0);
    }
    const std::string number = integer_to_text(j);
    table.column_headings.push_back(rotated ? rotated_heading(j) : component_heading(j));
    table.axis_titles.push_back(
        message(rotated ? TESMERA_TR_NOOP("tesmera", "回転後の主成分%1 (%2%)") : TESMERA_TR_NOOP("tesmera", "主成分%1 (%2%)"),
                  {number, percent_text(share)}));
  }
  table.colour_scale = correlations ? 1.0 : (largest > 0.0 ? largest : 1.0);

  // The zeroed marks are numbered by unrotated component, which rotated columns no longer
  // correspond to, so a rotated table can carry only the convergence note.
  if (!rotated) {
    for (int k = 1; k <= columns; ++k) {
      if (unrotated.zeroed[ix(k)]) {
        table.notes.push_back(message(
            TESMERA_TR_NOOP("tesmera", "主成分%1 の固有値は丸めの誤差で負になったため、負荷量を 0 としました。"),
            {integer_to_text(k)}));
      }
    }
  } else if (interpretation.rotation->status == VarimaxStatus::iteration_cap) {
    table.notes.push_back(
        message(TESMERA_TR_NOOP("tesmera", "バリマックス回転は反復の上限 (%1 回) に達し、収束していません。"),
                  {integer_to_text(interpretation.rotation->iterations)}));
  }
  return table;
}

}  // namespace

LoadingTable loading_table(const AnalysisState& results, const Interpretation& interpretation,
                           const DataNames& names, const LoadingTableRequest& request) {
  return loading_table_for(results.matrix_kind, interpretation, names, request);
}

LoadingTable loading_table(const Interpretation& interpretation, const DataNames& names,
                           const LoadingTableRequest& request) {
  return loading_table_for(interpretation.matrix_kind, interpretation, names, request);
}

std::string loading_table_text(const LoadingTable& table, const Texts& texts) {
  // Appended piece by piece: GCC 12 takes "\t" + a returned string for an overlapping copy.
  std::string text = texts.rendered(table.title);
  text += '\n';
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "変数"));
  // The tab goes before the value, so a row starts with its bare label and ends without a stray
  // tab.
  const auto field = [&text](const std::string& value) {
    text += '\t';
    text += value;
  };
  for (const Message& heading : table.column_headings) field(texts.rendered(heading));
  field(texts.translated(TESMERA_TR_NOOP("tesmera", "共通性")));
  text += '\n';
  for (size_t r = 0; r < table.values.size(); ++r) {
    text += table_field(table.variable_names[r]);
    for (double value : table.values[r]) field(real_to_text(value));
    field(real_to_text(table.communalities[r]));
    text += '\n';
  }
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "二乗和"));
  for (double ss : table.sums_of_squares) field(real_to_text(ss));
  // The lone tab stands for the empty communality field and keeps this row as wide as the header.
  text += "\t\n";
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "寄与率"));
  for (double share : table.shares) field(real_to_text(share));
  text += "\t\n";
  if (!table.mean_squared_correlations.empty()) {
    text += texts.translated(kMeanSquaredCorrelationText);
    for (double mean : table.mean_squared_correlations) field(real_to_text(mean));
    text += "\t\n";
  }
  for (const Message& note : table.notes) {
    text += texts.rendered(note);
    text += '\n';
  }
  return text;
}

std::string loading_cell_text(double value, double scale) {
  if (!std::isfinite(value)) return real_to_text(value);
  int decimals = 3;
  if (std::isfinite(scale) && scale >= 10.0) {
    // A scale of 10 gives 3 - 1 = 2 decimals, 250 gives 3 - 2 = 1, and from 1000 on the maximum
    // holds the count at 0. A scale below 10 or not finite keeps three.
    decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(scale))));
  }
  char buffer[400];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text = ec == std::errc() ? std::string(buffer, end) : real_to_text(value);
  // "-0.000" says a sign the shown digits do not have.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

Rgb diverging_colour(double value, double scale) {
  const Rgb white{0xff, 0xff, 0xff};
  if (!std::isfinite(value) || !std::isfinite(scale) || !(scale > 0.0)) return white;
  const double t = std::clamp(value / scale, -1.0, 1.0);
  const Rgb end = t < 0.0 ? kNegativeEnd : kPositiveEnd;
  const double w = std::abs(t);
  const auto blend = [w](uint8_t to) {
    // Each channel moves from 255 towards the end colour by the weight w. For value -0.5 on scale
    // 1, kNegativeEnd (33, 102, 172) gives 144, 178.5 and 213.5, rounded to (144, 179, 214).
    return static_cast<uint8_t>(std::lround(255.0 + w * (static_cast<double>(to) - 255.0)));
  };
  return {blend(end.r), blend(end.g), blend(end.b)};
}

// Undoes the sRGB transfer curve for each channel before weighting, since luminance adds up only
// in linear light. The weights sum to 1, so white gives 1 and black 0.
double relative_luminance(Rgb colour) {
  const auto linear = [](uint8_t c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double contrast_ratio(Rgb a, Rgb b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  // Taking the larger luminance on top makes the order of the arguments irrelevant. The 0.05 keeps
  // the divisor above 0: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb text_colour_on(Rgb background) {
  const Rgb black{0, 0, 0};
  const Rgb white{0xff, 0xff, 0xff};
  // White wins while the background's luminance is below about 0.179, where both ratios are equal;
  // a tie goes to black.
  return contrast_ratio(background, white) > contrast_ratio(background, black) ? white : black;
}

LoadingPlotData loading_plot_data(const LoadingTable& table, int column_x, int column_y) {
  LoadingPlotData data;
  data.column_x = column_x;
  data.column_y = column_y;
  data.unit_circle = table.correlations;
  const int columns = static_cast<int>(table.column_headings.size());
  // The early return leaves no points and a reach of 1, with the requested columns already
  // recorded. Choosing the same column for both axes is accepted.
  if (column_x < 1 || column_x > columns || column_y < 1 || column_y > columns) return data;
  double longest = 0.0;
  for (const std::vector<double>& row : table.values) {
    const PlotPoint p{row[ix(column_x - 1)], row[ix(column_y - 1)]};
    data.points.push_back(p);
    for (double c : {p.x, p.y}) {
      if (std::isfinite(c)) longest = std::max(longest, std::abs(c));
    }
  }
  // Falls back to 1 when no finite coordinate differs from 0, so the axes never have zero length.
  data.reach = table.correlations ? 1.0 : (longest > 0.0 ? longest : 1.0);
  return data;
}

}  // namespace tesmera
