#pragma once
// What the chart files (qt_charts.h is their public face) share and nothing else uses: the
// palette, the chart's margins and property names, and the helpers that more than one chart's
// builder calls. Not for use outside src/chart.

#include <QChart>
#include <QColor>
#include <QLineSeries>
#include <QList>
#include <QMargins>
#include <QScatterSeries>
#include <QString>
#include <QValueAxis>
#include <QXYSeries>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "results/chart_data.h"
#include "results/results.h"

// A namespace of its own: tesmera::ix (core/table_index.h) asserts, this one never did.
namespace tesmera::charts::detail {

inline size_t ix(int i) { return static_cast<size_t>(i); }

// One palette for every chart, so the window and the files look alike.
inline const QColor kBarColor(0x4a, 0x7e, 0xbb);
inline const QColor kCumColor(0xe0, 0x8a, 0x1e);
inline const QColor kKaiserColor(0x7f, 0x7f, 0x7f);
inline const QColor kParallelColor(0xc0, 0x39, 0x2b);
inline const QColor kScoreColor(0x2c, 0x6f, 0xb0);
inline const QColor kArrowColor(0xb0, 0x2a, 0x1e);
inline const QColor kGuideColor(0xa0, 0xa0, 0xa0);
inline const QColor kSuggestedColor(0x2e, 0x8b, 0x57);
// Groups of samples: the Okabe-Ito colours, told apart with the common kinds of colour
// blindness, without its yellow, which is too pale on white. Beyond them the colours repeat with
// another marker shape.
inline const QColor kGroupColors[] = {QColor(0x00, 0x72, 0xb2), QColor(0xe6, 0x9f, 0x00),
                                      QColor(0x00, 0x9e, 0x73), QColor(0xcc, 0x79, 0xa7),
                                      QColor(0x56, 0xb4, 0xe9), QColor(0xd5, 0x5e, 0x00),
                                      QColor(0x00, 0x00, 0x00)};
inline const QScatterSeries::MarkerShape kGroupShapes[] = {
    QScatterSeries::MarkerShapeCircle, QScatterSeries::MarkerShapeRectangle,
    QScatterSeries::MarkerShapeTriangle, QScatterSeries::MarkerShapeRotatedRectangle};
inline const QMargins kChartMargins(8, 8, 8, 8);
// Asked for by ask_square_plot and the builders of the charts with equal units; read by
// fit_plot_area.
inline constexpr const char* kSquarePlotProperty = "tesmeraSquarePlot";
// Between the lines of a title (Qt lays titles out as rich text).
inline constexpr const char* kTitleBreak = "<br>";

/// The axis's title and the fonts of it and of its labels.
void style_axis(QAbstractAxis* axis, const QString& title);

/// A chart titled `title` in the charts' fonts and margins, with square corners.
QChart* new_chart(const QString& title);

void hide_from_legend(QChart* chart, QAbstractSeries* series);

/// The matrix the results were analysed from, as a title names it.
QString kind_name(const Results& results);

/// The title of the axis of component `k` (1..n).
QString axis_title(const Results& results, int k);

// Padded range around [low, high] that still shows something when they are equal, or when
// they are not finite numbers (an overflowed result): then a unit range around zero.
std::pair<double, double> padded(double low, double high, double fraction);

// The range as given, with ticks at multiples of a round step (1, 2, 2.5 or 5 times a power
// of ten) that gives about five intervals, labelled with as many decimals as the step needs.
// Set once from the data: Qt steps from tick to tick, so a range that is not finite, or narrower
// than the rounding of its ends, would give ticks that never advance.
void set_nice_range(QValueAxis* axis, double low, double high);

/// A styled value axis from `low` to `high` (set_nice_range).
QValueAxis* value_axis(const QString& title, double low, double high);

// Thin lines through the origin, drawn under the data. They end exactly at the axes' ends, and
// a line through a zero that lies outside the other axis's range is left empty; both follow the
// ranges when they change: an SVG file keeps no clipping of the plot area, so a longer line, or
// one beside the plot (uncentred covariance scores), would be drawn across the picture there.
void add_origin_lines(QChart* chart, QValueAxis* ax, QValueAxis* ay);

// The points of one scatter series: all of them (serScores), or one group (serGroup<g>).
struct SampleSet {
  QString object_name;
  QString name;
  std::vector<size_t> points;  ///< positions among the drawn rows, ascending
};

// One set of every drawn row, or one per group in the order the groups first appear among
// them, when the results give each held row a group.
std::vector<SampleSet> sample_sets(const Results& results, const PlottedRows& drawn);

struct ScoreSeries {
  QScatterSeries* series;
  std::vector<size_t> points;  ///< the position among the drawn rows of each point
};

// The scatter series of the points `at` (one per drawn row), one per set; with more than one
// set each gets a colour of the palette and a legend entry.
std::vector<ScoreSeries> add_score_series(QChart* chart, QValueAxis* ax, QValueAxis* ay,
                                          const std::vector<PlotPoint>& at,
                                          const std::vector<SampleSet>& sets, int alpha);

// A chart of a sample of the rows says so under its own title: on one line the two would not
// fit the width, and Qt would cut the line short.
QString title_with_note(const QString& title, const PlottedRows& drawn);

// A label of a chart: a sample's name beside its point, or a variable's name at its arrow's tip.
struct ChartLabel {
  QXYSeries* series;
  int index;  ///< the anchor: point `index` of `series`
  QString text;
  bool arrow = false;
};

// What labels must keep clear of and avoid: the arrows (shaft and head) and the points.
struct LabelObstacles {
  QList<QLineSeries*> arrows;  ///< from the origin (point 0) to the tip (point 1)
  QList<QScatterSeries*> points;
};

// Text at points of series, in pixels, placed again whenever the plot moves (place_labels:
// the arrows' names first, then the samples'), each joined to its point by a thin leader line
// when it had to go further out. A label that finds no room is hidden, as are all sample
// labels when there are too many to read.
void attach_labels(QChart* chart, const QList<ChartLabel>& labels, const LabelObstacles& obstacles);

// Each drawn point's label: its held row's label, else its row number.
QList<ChartLabel> sample_labels(const std::vector<ScoreSeries>& drawn, const Results& results,
                                const PlottedRows& rows);

/// The scatter series of the drawn points, for labels to keep clear of.
QList<QScatterSeries*> scatter_of(const std::vector<ScoreSeries>& drawn);

struct VariableArrows {
  QList<QLineSeries*> arrows;
  QList<ChartLabel> tip_labels;  ///< one per arrow, or per bunch of arrows ending together
};

// One arrow per variable from the origin to its tip (serLoading1..n, named for the variable),
// with an arrowhead that follows the plot area; the arrows that end at nearly the same spot
// (within 4 % of `reach`) share one label ("x1, x4").
VariableArrows add_variable_arrows(QChart* chart, QValueAxis* ax, QValueAxis* ay,
                                   const std::vector<PlotPoint>& tips,
                                   const std::vector<std::string>& names, double reach);

}  // namespace tesmera::charts::detail
