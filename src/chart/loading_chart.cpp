// The loading plot of two columns of a loading table.
#include "chart/qt_charts.h"

#include <QCoreApplication>
#include <QLegend>
#include <QPen>

#include <cmath>

#include "analysis/loading_table.h"
#include "chart/chart_internal.h"
#include "qt_common/qt_texts.h"

namespace tesmera {

using namespace charts::detail;

QChart* build_loading_chart(const LoadingTable& table, const LoadingPlotData& data) {
  const int columns = static_cast<int>(table.axis_titles.size());
  const auto title_of = [&](int column) {
    return column >= 1 && column <= columns ? core_text(table.axis_titles[ix(column - 1)])
                                            : QString();
  };
  // Short: the table's title, beside it, says the rest.
  QChart* chart = new_chart(table.rotated ? QCoreApplication::translate("tesmera::Charts", "負荷量プロット (バリマックス回転)")
                                          : QCoreApplication::translate("tesmera::Charts", "負荷量プロット"));
  const double reach = data.reach;
  auto* ax = value_axis(title_of(data.column_x), -1.12 * reach, 1.12 * reach);
  auto* ay = value_axis(title_of(data.column_y), -1.12 * reach, 1.12 * reach);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  // Equal units, so that the angles between the arrows and their lengths can be compared.
  chart->setProperty(kSquarePlotProperty, true);
  add_origin_lines(chart, ax, ay);
  if (data.unit_circle) {
    // A correlation of variable and component lies within it; a variable on the circle is
    // wholly explained by the two components.
    auto* circle = new QLineSeries;
    circle->setObjectName(QStringLiteral("serUnitCircle"));
    constexpr int kSteps = 180;
    for (int i = 0; i <= kSteps; ++i) {
      const double a = 2.0 * 3.14159265358979323846 * i / kSteps;
      circle->append(std::cos(a), std::sin(a));
    }
    QPen pen(kGuideColor);
    pen.setWidthF(1.0);
    pen.setStyle(Qt::DashLine);
    circle->setPen(pen);
    chart->addSeries(circle);
    circle->attachAxis(ax);
    circle->attachAxis(ay);
    hide_from_legend(chart, circle);
  }
  chart->legend()->setVisible(false);
  const VariableArrows arrows =
      add_variable_arrows(chart, ax, ay, data.points, table.variable_names, reach);
  attach_labels(chart, arrows.tip_labels, {arrows.arrows, {}});
  return chart;
}

}  // namespace tesmera
