#include "cli/plot_large_draw.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QResizeEvent>

#include "chart/large_charts.h"
#include "chart/qt_charts.h"

namespace tesmera::cli {

QByteArray draw_large_plot(const large::LargePlot& plot, ImageFormat format) {
  QChart* chart = build_large_chart(plot);
  QChartView view(chart);  // owns the chart
  style_chart_view(&view);
  view.resize(800, 600);
  QResizeEvent resize(view.size(), QSize());
  QCoreApplication::sendEvent(&view, &resize);
  QCoreApplication::processEvents();
  return widget_image(&view, format, chart->title());
}

}  // namespace tesmera::cli
