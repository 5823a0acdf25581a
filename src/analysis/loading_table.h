#pragma once
// What the chart window's loading tab shows, as plain data: the table of loadings (unrotated,
// every component; or the K varimax-rotated ones), in the variables' units or as correlations
// of variable and component, with the communalities of the first K and each column's sum of
// squares and share; the text the table copies as; the diverging colour of a cell and the text
// colour that stays readable on it; and the points of the loading plot of two columns.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/plot_point.h"
#include "analysis/interpretation.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "core/texts.h"

namespace tesmera {

/// The row of the mean squared correlations: "相関の二乗平均".
inline constexpr const char* kMeanSquaredCorrelationText = TESMERA_TR_NOOP("tesmera", "相関の二乗平均");

struct LoadingTableRequest {
  bool rotated = false;       ///< the varimax solution (when the interpretation has one)
  bool correlations = false;  ///< loading / sd(v); always so for the correlation kind
};

struct LoadingTable {
  bool rotated = false;
  bool correlations = false;  ///< the values are correlations (-1..1)
  int components = 0;         ///< K, of which the communalities are
  Message title;               ///< "負荷量 (相関行列, K = 2)", "バリマックス回転後の負荷量 (...)"
  std::vector<std::string> variable_names;  ///< one per row
  std::vector<Message> column_headings;     ///< "主成分1" or "回転後の主成分1", one per column
  std::vector<Message> axis_titles;         ///< the same with the share: "主成分1 (45.2%)"
  std::vector<std::vector<double>> values;   ///< [row][column]
  std::vector<double> communalities;         ///< [row]: Σ over the first K columns of value²
  std::vector<double> sums_of_squares;       ///< [column]: Σ over the rows of value²
  /// [column]: the component's share of the variance, the same on every tab: its sum of
  /// squared loadings in the variables' units over the total variance, whichever values the
  /// table shows.
  std::vector<double> shares;
  /// [column]: the mean over the variables of the squared correlations with the component;
  /// only for correlations shown on a covariance run (for the correlation kind it is the share).
  std::vector<double> mean_squared_correlations;
  /// The |value| that takes the strongest colour: 1 for correlations, else the largest |value|.
  double colour_scale = 1.0;
  std::vector<Message> notes;  ///< a zeroed component, a rotation stopped at its cap
};

/// The table of `interpretation` (its K, and its rotation when `request.rotated` and it has
/// one), rows named from `names`.
LoadingTable loading_table(const AnalysisState& results, const Interpretation& interpretation,
                           const DataNames& names, const LoadingTableRequest& request);
/// The same for either engine: the kind is the interpretation's.
LoadingTable loading_table(const Interpretation& interpretation, const DataNames& names,
                           const LoadingTableRequest& request);

/// The table as tab-separated text, UTF-8, in the language of `texts`: the title, a header row
/// (変数, the columns, 共通性), one row per variable, the rows 二乗和 and 寄与率 (the latter's
/// 共通性 field empty), 相関の二乗平均 where the table has them, then the notes; numbers with up to 15 significant digits, every line
/// ending in "\n".
std::string loading_table_text(const LoadingTable& table, const Texts& texts);

/// A cell's number as the window shows it: fixed decimals, three for a scale below 10, one
/// fewer for each further power of ten (none from 1000 on).
std::string loading_cell_text(double value, double scale);

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kNegativeEnd{0x21, 0x66, 0xac};  ///< blue, for -scale
inline constexpr Rgb kPositiveEnd{0xb2, 0x18, 0x2b};  ///< red, for +scale

/// The colour of `value` on a scale symmetric about 0: white at 0, blending to kPositiveEnd at
/// +scale and to kNegativeEnd at -scale, clamped beyond; white for a value or scale that is
/// not a finite number, or a scale not above 0.
Rgb diverging_colour(double value, double scale);

/// The relative luminance of an sRGB colour (0 black .. 1 white).
double relative_luminance(Rgb colour);

/// The contrast ratio of two colours, 1..21: (lighter + 0.05) / (darker + 0.05).
double contrast_ratio(Rgb a, Rgb b);

/// Black or white, whichever contrasts more with `background`: on any colour one of them
/// reaches a ratio above 4.5.
Rgb text_colour_on(Rgb background);

struct LoadingPlotData {
  int column_x = 1;  ///< 1-based columns of the table
  int column_y = 2;
  bool unit_circle = false;  ///< correlations: every point lies within the unit circle
  /// How far the axes reach on both sides: 1 for correlations, else the longest coordinate
  /// (1 when all are 0).
  double reach = 1.0;
  std::vector<PlotPoint> points;  ///< one per variable
};

/// The loading plot of columns `column_x` and `column_y` of `table` (1-based); no points for a
/// column outside the table.
LoadingPlotData loading_plot_data(const LoadingTable& table, int column_x, int column_y);

}  // namespace tesmera
