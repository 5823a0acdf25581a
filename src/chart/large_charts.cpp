/*
 * Turns the plain numbers of one LargePlot into a new QChart that the caller takes over. The
 * plot's kind picks the path: a scree plot gets bars with a cumulative line on a second axis, and
 * other kinds get scatter points plus arrows where the plot has them. The largest arrow coordinate
 * is worked out first, because it sets both axis ranges and is passed on to the arrow labelling.
 * Nothing is kept between calls.
 */
#include "chart/large_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "chart/qt_charts.h"

namespace tesmera {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QValueAxis* value_axis(const QString& title, double low, double high) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setTitleFont(chart_font(10));
  axis->setLabelsFont(chart_font(9));
  axis->setRange(low, high);
  return axis;
}

// Adds 8 % of the span at each end, so 0 to 10 becomes -0.8 to 10.8. Equal ends take their own
// size, at least 1, as the span: 5 and 5 give 4.6 to 5.4. A non-finite end gives -1 to 1.
std::pair<double, double> padded(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high)) return {-1.0, 1.0};
  double span = high - low;
  if (!(span > 0.0)) span = std::max(std::abs(high), 1.0);
  return {low - 0.08 * span, high + 0.08 * span};
}

void add_scree(QChart* chart, const large::LargePlot& plot) {
  auto* set = new QBarSet(QStringLiteral("固有値"));
  QStringList categories;
  for (std::size_t k = 0; k < plot.bars.size(); ++k) {
    *set << plot.bars[k];
    categories << QString::number(k + 1);
  }
  auto* bars = new QBarSeries;
  bars->append(set);
  chart->addSeries(bars);
  auto* ax = new QBarCategoryAxis;
  ax->append(categories);
  ax->setTitleText(text(plot.x_title));
  ax->setTitleFont(chart_font(10));
  ax->setLabelsFont(chart_font(categories.size() > 40 ? 6 : 9));
  // The tiny floor keeps the axis from having zero height when no eigenvalue is positive.
  const double top = plot.bars.empty()
                         ? 1.0
                         : std::max(1e-300, *std::max_element(plot.bars.begin(), plot.bars.end()));
  auto* ay = value_axis(text(plot.y_title), 0.0, top * 1.08);
  ay->setObjectName(QStringLiteral("axisEigenvalue"));  // the chart window's marks find it
  auto* ay2 = value_axis(QStringLiteral("累積寄与率"), 0.0, 1.0);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  chart->addAxis(ay2, Qt::AlignRight);
  bars->attachAxis(ax);
  bars->attachAxis(ay);
  auto* line = new QLineSeries;
  line->setName(QStringLiteral("累積寄与率"));
  // A category axis centres its first category at 0, so component k + 1 is plotted at x = k, over
  // its bar.
  for (std::size_t k = 0; k < plot.line.size(); ++k)
    line->append(static_cast<double>(k), plot.line[k]);
  chart->addSeries(line);
  line->attachAxis(ax);
  line->attachAxis(ay2);
  chart->legend()->setVisible(true);
  chart->legend()->setFont(chart_font(9));
}

void add_points(QChart* chart, const large::LargePlot& plot, double reach) {
  double xmin = plot.x.empty() ? 0.0 : plot.x.front();
  double xmax = xmin;
  double ymin = plot.y.empty() ? 0.0 : plot.y.front();
  double ymax = ymin;
  for (std::size_t i = 0; i < plot.x.size(); ++i) {
    xmin = std::min(xmin, plot.x[i]);
    xmax = std::max(xmax, plot.x[i]);
    ymin = std::min(ymin, plot.y[i]);
    ymax = std::max(ymax, plot.y[i]);
  }
  // With arrows the range is symmetric about the origin and replaces the extent of the points:
  // reach 2 is padded to -2.32 to 2.32.
  if (reach > 0.0) {
    xmin = ymin = -reach;
    xmax = ymax = reach;
  }
  auto [x0, x1] = padded(xmin, xmax);
  auto [y0, y1] = padded(ymin, ymax);
  // One unit as long across as up, as the exact engine's charts draw by default.
  make_ranges_equal(chart, x0, x1, y0, y1);
  auto* ax = value_axis(text(plot.x_title), x0, x1);
  auto* ay = value_axis(text(plot.y_title), y0, y1);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  const std::size_t sets = plot.groups.empty() ? 1 : plot.groups.size();
  std::vector<QScatterSeries*> series(sets);
  for (std::size_t g = 0; g < sets; ++g) {
    series[g] = new QScatterSeries;
    series[g]->setMarkerSize(5.0);
    series[g]->setBorderColor(Qt::transparent);
    series[g]->setName(plot.groups.empty() ? QStringLiteral("得点") : text(plot.groups[g]));
  }
  for (std::size_t i = 0; i < plot.x.size(); ++i) {
    // Group numbers count from 0 and must be below the number of series, since the index is not
    // checked here.
    series[plot.group.empty() ? 0 : plot.group[i]]->append(plot.x[i], plot.y[i]);
  }
  for (QScatterSeries* s : series) {
    chart->addSeries(s);
    s->attachAxis(ax);
    s->attachAxis(ay);
  }
  chart->legend()->setVisible(!plot.groups.empty());
  chart->legend()->setFont(chart_font(9));
  // Arrows of the biplot, named clear of one another, of the arrowheads and of the points.
  if (!plot.arrow_x.empty()) {
    std::vector<PlotPoint> tips;
    DataNames names;
    for (std::size_t v = 0; v < plot.arrow_x.size(); ++v) {
      tips.push_back({plot.arrow_x[v], plot.arrow_y[v]});
      names.variable_names.push_back(plot.arrow_names[v]);
    }
    // The axes must already be on the chart: the arrowheads and labels are repositioned through
    // signals of the axes it has at this moment.
    add_named_arrows(chart, ax, ay, tips, names, reach,
                     QList<QScatterSeries*>(series.begin(), series.end()));
  }
}

}  // namespace

QChart* build_large_chart(const large::LargePlot& plot) {
  auto* chart = new QChart;
  chart->setTitle(text(plot.title));
  chart->setTitleFont(chart_font(14));
  chart->legend()->setVisible(false);
  if (plot.kind == ChartKind::scree) {
    add_scree(chart, plot);
  } else {
    // Stays 0 without arrows, which tells add_points to use the extent of the points. Arrows (0.5,
    // -2) and (1, 1) give 2.
    double reach = 0.0;
    for (std::size_t v = 0; v < plot.arrow_x.size(); ++v) {
      reach = std::max({reach, std::fabs(plot.arrow_x[v]), std::fabs(plot.arrow_y[v])});
    }
    add_points(chart, plot, reach);
  }
  return chart;
}

}  // namespace tesmera
