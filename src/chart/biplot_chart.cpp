// The biplot: the scores scaled into the range of the loadings, with the variables' arrows.
#include "chart/qt_charts.h"

#include <QCoreApplication>

#include "chart/chart_internal.h"

namespace tesmera {

using namespace charts::detail;

QChart* build_biplot_chart(const Results& results, int pc_x, int pc_y, bool labels,
                           bool equal_scale) {
  const BiplotData data = biplot_data(results, pc_x, pc_y);
  QChart* chart = new_chart(title_with_note(
      QCoreApplication::translate("tesmera::Charts", "バイプロット (%1, %2 × %3)")
          .arg(kind_name(results),
               data.centred ? QCoreApplication::translate("tesmera::Charts", "平均を引いた得点") : QCoreApplication::translate("tesmera::Charts", "得点"),
               QString::number(data.scale, 'g', 3)),
      data.drawn));
  const double reach = data.reach;
  auto* ax = value_axis(axis_title(results, pc_x), -1.12 * reach, 1.12 * reach);
  auto* ay = value_axis(axis_title(results, pc_y), -1.12 * reach, 1.12 * reach);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  // One unit as long across as up, so the angles between arrows mean something: the ranges
  // are equal and the plot area is kept square (fit_plot_area), rather than the ranges widened
  // after each layout, which would lay the chart out again from its own layout handler.
  chart->setProperty(kSquarePlotProperty, equal_scale);
  add_origin_lines(chart, ax, ay);

  const std::vector<ScoreSeries> drawn = add_score_series(
      chart, ax, ay, data.scores, sample_sets(results, data.drawn), 170);
  for (const ScoreSeries& part : drawn) part.series->setMarkerSize(6.0);

  const VariableArrows arrows =
      add_variable_arrows(chart, ax, ay, data.arrows, results.variable_names, reach);
  QList<ChartLabel> all_labels = arrows.tip_labels;
  if (labels) all_labels += sample_labels(drawn, results, data.drawn);
  attach_labels(chart, all_labels, {arrows.arrows, scatter_of(drawn)});
  return chart;
}

}  // namespace tesmera
