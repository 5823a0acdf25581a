// The value axes: padded ranges, round ticks and their labels, equal units across and up, and
// the lines through the origin.
#include "chart/qt_charts.h"

#include <QLineSeries>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/chart_internal.h"

namespace tesmera {

using namespace charts::detail;

namespace {

// The printf format of the tick labels for ticks `step` apart up to `reach` from zero: fixed
// decimals as the step needs, or significant digits with an exponent where fixed notation would
// make labels too long to lay out (values near 1e150 or steps near 1e-150).
QString tick_label_format(double step, double reach) {
  int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  const double digits = step * std::pow(10.0, decimals);
  if (std::abs(digits - std::round(digits)) > 1e-6) ++decimals;  // 2.5, 0.25, ...
  if (decimals <= 6 && reach < 1e7) return QStringLiteral("%.%1f").arg(decimals);
  const int significant = std::clamp(static_cast<int>(std::ceil(std::log10(reach / step))) + 2, 2, 15);
  return QStringLiteral("%.%1g").arg(significant);
}

}  // namespace

namespace charts::detail {

std::pair<double, double> padded(double low, double high, double fraction) {
  if (!std::isfinite(low) || !std::isfinite(high)) return {-1.0, 1.0};
  double span = high - low;
  if (!(span > 0.0)) span = std::max(std::abs(high), 1.0);
  return {low - fraction * span, high + fraction * span};
}

void set_nice_range(QValueAxis* axis, double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high)) {
    low = -1.0;
    high = 1.0;
  }
  const double reach = std::max(std::abs(low), std::abs(high));
  const double narrowest = std::max(1e-12 * reach, 1e-300);
  if (!(high - low >= narrowest)) {
    const double middle = 0.5 * low + 0.5 * high;
    const double half = std::max(0.5 * narrowest, middle == 0.0 ? 1.0 : 1e-9 * std::abs(middle));
    low = middle - half;
    high = middle + half;
  }
  if (!std::isfinite(high - low)) {  // ends near the largest double: halve before subtracting
    low = std::max(low, -0.25 * std::numeric_limits<double>::max());
    high = std::min(high, 0.25 * std::numeric_limits<double>::max());
  }
  const double raw = (high - low) / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10.0 * power;
  for (double factor : {1.0, 2.0, 2.5, 5.0}) {
    if (factor * power >= raw * 0.999) {
      step = factor * power;
      break;
    }
  }
  axis->setRange(low, high);
  axis->setTickType(QValueAxis::TicksDynamic);
  // Ticks counted from the low end, not from zero: far from zero the count would be too large
  // to step through exactly.
  axis->setTickAnchor(std::abs(low) > 1e6 * (high - low) ? low : 0.0);
  axis->setTickInterval(step);
  axis->setLabelFormat(tick_label_format(step, std::max({reach, std::abs(low), std::abs(high)})));
}

QValueAxis* value_axis(const QString& title, double low, double high) {
  auto* axis = new QValueAxis;
  style_axis(axis, title);
  set_nice_range(axis, low, high);
  return axis;
}

void add_origin_lines(QChart* chart, QValueAxis* ax, QValueAxis* ay) {
  for (int i = 0; i < 2; ++i) {
    auto* line = new QLineSeries;
    line->setObjectName(i == 0 ? QStringLiteral("serOriginX") : QStringLiteral("serOriginY"));
    const auto span = [line, ax, ay, i] {
      const QValueAxis* along = i == 0 ? ax : ay;
      const QValueAxis* across = i == 0 ? ay : ax;
      if (!(across->min() <= 0.0 && 0.0 <= across->max())) {
        line->clear();
      } else if (i == 0) {
        line->replace({QPointF(along->min(), 0.0), QPointF(along->max(), 0.0)});
      } else {
        line->replace({QPointF(0.0, along->min()), QPointF(0.0, along->max())});
      }
    };
    span();
    for (QValueAxis* axis : {ax, ay}) {
      QObject::connect(axis, &QValueAxis::rangeChanged, line, [span](qreal, qreal) { span(); });
    }
    QPen pen(kGuideColor);
    pen.setWidthF(1.0);
    line->setPen(pen);
    chart->addSeries(line);
    line->attachAxis(ax);
    line->attachAxis(ay);
    hide_from_legend(chart, line);
  }
}

}  // namespace charts::detail

void make_ranges_equal(QChart* chart, double& x0, double& x1, double& y0, double& y1) {
  const double span = std::max(x1 - x0, y1 - y0);
  if (!std::isfinite(span)) return;
  const double cx = 0.5 * x0 + 0.5 * x1;
  const double cy = 0.5 * y0 + 0.5 * y1;
  x0 = cx - 0.5 * span;
  x1 = cx + 0.5 * span;
  y0 = cy - 0.5 * span;
  y1 = cy + 0.5 * span;
  ask_square_plot(chart);
}

}  // namespace tesmera
