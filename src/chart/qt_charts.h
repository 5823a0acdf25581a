#pragma once
// The charts of a run's results, built with Qt Charts from the results record of either analysis
// and of any size: shared by the chart window and by the offscreen renderer, so a saved file and
// the batch program's file show the same chart. A score plot or biplot of more rows than
// kMaxPlotPoints draws a fixed-seed sample of them, and its title says so.
// Series carry object names (serEigenvalues, serCumContrib, serKaiser, serParallel, serScores
// or, with groups, serGroup1..k, serLoading1..n, serOriginX, serOriginY, serUnitCircle and serSuggestedK) so that tests and
// callers can find them.

#include <QChart>
#include <QChartView>
#include <QList>
#include <QScatterSeries>
#include <QString>
#include <QValueAxis>
#include <QWidget>
#include <utility>

#include "analysis/chart_kind.h"
#include "analysis/loading_table.h"
#include "analysis/parallel_analysis.h"
#include "results/chart_data.h"
#include "results/results.h"

namespace tesmera {

/// Antialiasing and a white surround, the same in the window and in files; a chart that asks for
/// a square plot area (the biplot) gets it at every resize of the view.
void style_chart_view(QChartView* view);

/// Lays a chart that asks for a square plot area (the biplot) out at `size` with the margins
/// that make its plot area square; every chart's title broken at spaces into lines that fit
/// between its margins, a line that still does not fit cut with "…" so that the lines after it
/// (a sample's note) stay whole (chart_title_text reads the title as built); other charts are
/// otherwise left to lay themselves out. Called from the
/// view's resize, never from the chart's own layout; and for a chart put into a view that
/// already has its size.
void fit_plot_area(QChart* chart, const QSizeF& size);

/// The chart's font: the program's Japanese face (the one this machine has named first), the
/// given size in points.
QFont chart_font(qreal point_size, bool bold = false);

/// Bars of the eigenvalues, the cumulative contribution line on a second axis from 0 to 1, the
/// Kaiser line, when `line` is given and done, the parallel-analysis line, and the marker of
/// the suggested number of components (set_suggested_components).
QChart* build_scree_chart(const Results& results, const ParallelAnalysisResult* line);

/// Adds (or replaces) the parallel-analysis line of a chart from build_scree_chart, widening
/// the eigenvalue axis when the line reaches above it.
void set_parallel_line(QChart* scree, const ParallelAnalysisResult& line);

/// The Kaiser line's caption: eigenvalue 1 for the correlation kind, else the mean `level`.
QString kaiser_line_caption(bool correlation, double level);

/// Adds the dashed Kaiser line (serKaiser, named `caption`) at eigenvalue `level` across the
/// `components` bars of a scree plot, on its category axis `ax` and eigenvalue axis `ay`.
void add_kaiser_line(QChart* scree, QAbstractAxis* ax, QAbstractAxis* ay, int components,
                     double level, const QString& caption);

/// Adds (or replaces) the vertical marker of a chart from build_scree_chart (serSuggestedK,
/// named `caption` in the legend) between component `components` and the next, so that the
/// bars left of it are the components kept; none for a count below 1.
void set_suggested_components(QChart* scree, int components, const QString& caption);

/// The marker's caption: "目安 K = 2 (平行分析)", or "(カイザー基準)" without a done line.
QString suggested_components_caption(const Results& results, const ParallelAnalysisResult* line);

/// Marks the suggested K of the results (default_components of the retention counts with
/// `line`, none: without it) on a chart from build_scree_chart, which does so itself.
void mark_suggested_components(QChart* scree, const Results& results,
                               const ParallelAnalysisResult* line);

/// The caption of the parallel-analysis line: percentile, draws and seed.
QString parallel_line_caption(const ParallelAnalysisResult& line);

struct ScoreChartOptions {
  /// Subtract each component's mean score (the covariance kind's scores come from the raw
  /// values; the correlation kind's are centred already and are left as they are).
  bool centred = false;
  /// One unit as long across as up: both ranges equally long, on a square plot area.
  bool equal_scale = true;
};

/// The note a chart of a sample of the rows adds under its title: "(20000 行から無作為に選んだ
/// 5000 行)"; empty when every kept row is drawn.
QString plotted_rows_note(const PlottedRows& drawn);

/// Scores of components `pc_x` and `pc_y` (1..n) of the rows plotted_rows gives, each point
/// labelled with its row's label when `labels` is true (placed clear of one another, left out
/// when there are too many to read: see analysis/label_placement.h). The title says whether the
/// covariance kind's means were subtracted, and when the rows are a sample, of how many. When
/// the results give every held row a group, one series per group (serGroup1.., in the order
/// the groups first appear, named for the group), each in its own colour, with a legend;
/// otherwise one series, serScores, and no legend.
QChart* build_score_chart(const Results& results, int pc_x, int pc_y, bool labels,
                          const ScoreChartOptions& options = {});

/// The score plot scaled into the range of the loadings, with one arrow per variable labelled
/// with its name: what biplot_data gives for the pair. Rows, labels, groups and the title's
/// note of a sample as in the score plot; the names of the variables never cover one another
/// or an arrowhead (those that find no room are left out). With `equal_scale` the plot area is
/// square, so one unit is as long across as up.
QChart* build_biplot_chart(const Results& results, int pc_x, int pc_y, bool labels,
                           bool equal_scale = true);

/// The loading plot of two columns of a loading table: one arrow per variable (serLoading1..n)
/// named as the table's rows, the names placed clear of one another and of the arrowheads,
/// equal units across and up, and for correlations the unit circle (serUnitCircle). Titled
/// 負荷量プロット, with (バリマックス回転) for a rotated table.
QChart* build_loading_chart(const LoadingTable& table, const LoadingPlotData& data);

/// The chart's title as one line of plain text (a note under it after a space): what a saved
/// image is titled.
QString chart_title_text(const QChart* chart);

/// Asks that `chart`'s plot area be kept square (see fit_plot_area), so that with equal ranges
/// one unit is as long across as up.
void ask_square_plot(QChart* chart);

/// Widens the shorter of the ranges [x0, x1] and [y0, y1] about its middle to the longer one's
/// span and asks for a square plot area (ask_square_plot): one unit as long across as up.
/// Ranges that are not finite are left as they are.
void make_ranges_equal(QChart* chart, double& x0, double& x1, double& y0, double& y1);

/// A scree plot's category axis and eigenvalue axis (axisEigenvalue); null where missing.
std::pair<QAbstractAxis*, QValueAxis*> scree_axes(QChart* scree);

/// An SVG from QSvgGenerator with the runs of each line of text joined into one <text> (Qt
/// writes one per script), each naming the program's faces after the one it was measured in:
/// text laid out at `dpi`. The bytes as they were when they cannot be read.
QByteArray svg_with_whole_text_runs(const QByteArray& svg, int dpi);

/// `widget` as it looks now, drawn in memory as SVG (with `title`) or as PNG at twice its size;
/// empty when it cannot be drawn.
QByteArray widget_image(QWidget* widget, ImageFormat format, const QString& title);

/// `chart` (taken over) in a view of 800 x 600 logical pixels that is never shown, drawn in
/// memory as by widget_image with the chart's title; empty when it cannot be drawn.
QByteArray offscreen_chart_image(QChart* chart, ImageFormat format);

/// Writes `widget` as it looks now to `path`: SVG when the name ends in .svg, PNG when it ends
/// in .png (any case), drawn in memory first and then saved atomically (save_file), so that a
/// failure leaves a former file as it was. False with a Japanese message in `error` (the file
/// error's message when the file could not be written).
bool save_widget_image(QWidget* widget, const QString& path, const QString& title,
                       QString* error);

}  // namespace tesmera
