/*
 * Passes the chart from build_large_chart straight to offscreen_chart_image and returns its bytes
 * unchanged.
 */
#include "cli/plot_large_draw.h"

#include <QChart>

#include "chart/large_charts.h"
#include "chart/qt_charts.h"

namespace tesmera::cli {

QByteArray draw_large_plot(const large::LargePlot& plot, ImageFormat format) {
  return offscreen_chart_image(build_large_chart(plot), format);
}

}  // namespace tesmera::cli
