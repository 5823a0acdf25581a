#pragma once
// tesmera-plot's drawing of a large table's chart (plot_large.h), with Qt Charts in the look
// of the program's other charts (chart/qt_charts.h). Needs a QApplication.

#include <QByteArray>

#include "analysis/chart_kind.h"
#include "large/large_chart.h"

namespace tesmera::cli {

/// The chart at 800 x 600 logical pixels; empty when it cannot be drawn.
QByteArray draw_large_plot(const large::LargePlot& plot, ImageFormat format);

}  // namespace tesmera::cli
