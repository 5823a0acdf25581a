// The scree plot: eigenvalue bars, cumulative contribution, the Kaiser and parallel-analysis
// lines and the marker of the suggested number of components.
#include "chart/qt_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPen>

#include <algorithm>

#include "analysis/retention.h"
#include "chart/chart_internal.h"

namespace tesmera {

using namespace charts::detail;

QString parallel_line_caption(const ParallelAnalysisResult& line) {
  return QCoreApplication::translate("tesmera::Charts", "平行分析 (%1パーセンタイル, 乱数 %2組, 種 %3)")
      .arg(line.percent)
      .arg(line.draws)
      .arg(line.seed);
}

// The mean is written with four significant digits, so 1.23456 reads 1.235.
QString kaiser_line_caption(bool correlation, double level) {
  return correlation ? QCoreApplication::translate("tesmera::Charts", "カイザー基準 (固有値 1)")
                     : QCoreApplication::translate("tesmera::Charts", "カイザー基準 (固有値の平均 %1)")
                           .arg(level, 0, 'g', 4);
}

// The category axis puts bar k at x = k - 1 with half a unit on either side, so the line runs from
// -0.5 to components - 0.5: for 5 components from -0.5 to 4.5, the full width of the axis. Both
// axes must have been added to the chart before.
void add_kaiser_line(QChart* scree, QAbstractAxis* ax, QAbstractAxis* ay, int components,
                     double level, const QString& caption) {
  auto* kaiser_line = new QLineSeries;
  kaiser_line->setObjectName(QStringLiteral("serKaiser"));
  kaiser_line->setName(caption);
  kaiser_line->append(-0.5, level);
  kaiser_line->append(components - 0.5, level);
  QPen kaiser_pen(kKaiserColor);
  kaiser_pen.setWidthF(1.5);
  kaiser_pen.setStyle(Qt::DashLine);
  kaiser_line->setPen(kaiser_pen);
  scree->addSeries(kaiser_line);
  kaiser_line->attachAxis(ax);
  kaiser_line->attachAxis(ay);
}

// The axes are added before the lines because set_parallel_line and set_suggested_components look
// them up in the chart through scree_axes, and add nothing when one is not found. The parallel
// line goes in before the marker, as it may still widen the eigenvalue axis whose range the marker
// spans.
QChart* build_scree_chart(const Results& results, const ParallelAnalysisResult* line) {
  const int n = static_cast<int>(results.n);
  const EigenSummary summary = eigen_summary(results);
  QChart* chart = new_chart(QCoreApplication::translate("tesmera::Charts", "スクリープロット (%1)").arg(kind_name(results)));

  auto* bars = new QBarSeries;
  bars->setObjectName(QStringLiteral("serEigenvalues"));
  auto* set = new QBarSet(QCoreApplication::translate("tesmera::Charts", "固有値"));
  set->setColor(kBarColor);
  set->setBorderColor(kBarColor.darker(120));
  QStringList categories;
  double top = 0.0;
  for (int k = 1; k <= n; ++k) {
    *set << results.eigenvalues[ix(k - 1)];
    categories << QString::number(k);
    top = std::max(top, results.eigenvalues[ix(k - 1)]);
  }
  bars->append(set);
  bars->setBarWidth(0.6);
  chart->addSeries(bars);

  auto* ax = new QBarCategoryAxis;
  ax->append(categories);
  style_axis(ax, QCoreApplication::translate("tesmera::Charts", "主成分"));
  // Hundreds of components: smaller numbers, which the axis leaves out where they would touch.
  if (n > 40) ax->setLabelsFont(chart_font(6));
  chart->addAxis(ax, Qt::AlignBottom);
  bars->attachAxis(ax);

  const double kaiser = kaiser_level(summary);
  // The Kaiser level counts towards the top as well, so its line lies within the axis; a top of
  // 4.0 asks for a range up to 4.32.
  top = std::max(top, kaiser);
  auto* ay = value_axis(QCoreApplication::translate("tesmera::Charts", "固有値"), 0.0, top * 1.08);
  ay->setObjectName(QStringLiteral("axisEigenvalue"));
  chart->addAxis(ay, Qt::AlignLeft);
  bars->attachAxis(ay);

  auto* cum_axis = new QValueAxis;
  cum_axis->setObjectName(QStringLiteral("axisCumContrib"));
  style_axis(cum_axis, QCoreApplication::translate("tesmera::Charts", "累積寄与率"));
  cum_axis->setRange(0.0, 1.0);
  // Six ticks over 0 to 1 fall at steps of 0.2, which the one-decimal labels show exactly. The
  // grid is left to the eigenvalue axis, so that two sets of lines do not cross the plot.
  cum_axis->setTickCount(6);
  cum_axis->setLabelFormat(QStringLiteral("%.1f"));
  cum_axis->setGridLineVisible(false);
  chart->addAxis(cum_axis, Qt::AlignRight);

  auto* cum = new QLineSeries;
  cum->setObjectName(QStringLiteral("serCumContrib"));
  cum->setName(QCoreApplication::translate("tesmera::Charts", "累積寄与率"));
  for (int k = 1; k <= n; ++k) cum->append(k - 1, results.cumulative[ix(k - 1)]);
  QPen cum_pen(kCumColor);
  cum_pen.setWidthF(2.0);
  cum->setPen(cum_pen);
  cum->setPointsVisible(true);
  chart->addSeries(cum);
  cum->attachAxis(ax);
  cum->attachAxis(cum_axis);

  add_kaiser_line(chart, ax, ay, n, kaiser, kaiser_line_caption(results.correlation, kaiser));

  chart->legend()->setAlignment(Qt::AlignBottom);
  if (line != nullptr) set_parallel_line(chart, *line);
  mark_suggested_components(chart, results, line);
  return chart;
}

namespace {

// Without a line, as with one that was not drawn: the Kaiser count.
RetentionCounts scree_counts(const Results& results, const ParallelAnalysisResult* line) {
  const ParallelAnalysisResult none;
  return retention_counts(eigen_summary(results), line != nullptr ? line : &none);
}

}  // namespace

// Works out K from the same counts and arguments as mark_suggested_components, so the number in
// the caption agrees with the marker's place; the two calls must be kept alike.
QString suggested_components_caption(const Results& results, const ParallelAnalysisResult* line) {
  const RetentionCounts counts = scree_counts(results, line);
  const int k = default_components(counts, static_cast<int>(results.n), false);
  return QCoreApplication::translate("tesmera::Charts", "目安 K = %1 (%2)")
      .arg(k)
      .arg(counts.parallel ? QCoreApplication::translate("tesmera::Charts", "平行分析") : QCoreApplication::translate("tesmera::Charts", "カイザー基準"));
}

void mark_suggested_components(QChart* scree, const Results& results,
                               const ParallelAnalysisResult* line) {
  const RetentionCounts counts = scree_counts(results, line);
  set_suggested_components(scree, default_components(counts, static_cast<int>(results.n), false),
                           suggested_components_caption(results, line));
}

// The former line goes first, so a result that is not done clears the chart's line instead of
// leaving an outdated one. removeSeries hands the series back to the caller, hence the delete; the
// loop runs over a list returned by value, which the removal does not disturb.
void set_parallel_line(QChart* scree, const ParallelAnalysisResult& line) {
  for (QAbstractSeries* old : scree->series()) {
    if (old->objectName() == QLatin1String("serParallel")) {
      scree->removeSeries(old);
      delete old;
    }
  }
  if (line.status != AnalysisOutcome::done) return;
  const auto [ax, ay] = scree_axes(scree);
  if (ax == nullptr || ay == nullptr) return;

  auto* series = new QLineSeries;
  series->setObjectName(QStringLiteral("serParallel"));
  series->setName(parallel_line_caption(line));
  double top = 0.0;
  for (int k = 1; k <= line.var_count; ++k) {
    // The thresholds are read from index 1, while the first bar stands at x = 0.
    series->append(k - 1, line.threshold[ix(k)]);
    top = std::max(top, line.threshold[ix(k)]);
  }
  QPen pen(kParallelColor);
  pen.setWidthF(2.0);
  pen.setStyle(Qt::DashLine);
  series->setPen(pen);
  series->setPointsVisible(true);
  scree->addSeries(series);
  series->attachAxis(ax);
  series->attachAxis(ay);
  // The axis is widened but never narrowed here: a line reaching 4.0 needs 4.2, so an axis ending
  // at 4.1 is set anew up to 4.32, while one ending at 4.5 stays. The change of range also moves a
  // marker that is already there.
  if (top * 1.05 > ay->max()) set_nice_range(ay, 0.0, top * 1.08);
}

// Marker and caption are two objects, a series and a graphics item, and are replaced together. The
// old marker is deleted first: its connections hold a bare pointer to the old caption and end with
// the marker, so none can run once the caption is gone.
void set_suggested_components(QChart* scree, int components, const QString& caption) {
  for (QAbstractSeries* old : scree->series()) {
    if (old->objectName() == QLatin1String("serSuggestedK")) {
      scree->removeSeries(old);
      delete old;
    }
  }
  for (QGraphicsItem* item : scree->childItems()) {
    // The caption is no series, so it is found among the chart's child items by the tag stored
    // under data key 0.
    if (item->data(0).toString() == QLatin1String("txtSuggestedK")) delete item;
  }
  if (components < 1) return;
  const auto [ax, ay] = scree_axes(scree);
  if (ax == nullptr || ay == nullptr) return;
  // Halfway between component K and the next: the bars left of it are the components kept.
  auto* marker = new QLineSeries;
  marker->setObjectName(QStringLiteral("serSuggestedK"));
  marker->setName(caption);
  // For K = 2 this is 1.5, between the second bar at 1 and the third at 2; when every component is
  // kept it falls on the right edge of the axis.
  const double x = components - 0.5;
  marker->append(x, ay->min());
  // The top must be the second point, as the caption is placed from at(1).
  marker->append(x, ay->max());
  QPen pen(kSuggestedColor);
  pen.setWidthF(2.0);
  pen.setStyle(Qt::DashDotLine);
  marker->setPen(pen);
  scree->addSeries(marker);
  marker->attachAxis(ax);
  marker->attachAxis(ay);
  // Captioned at its top rather than in the legend, which has no room left for it.
  hide_from_legend(scree, marker);
  // As a child of the chart, the caption is owned by it and positioned in the chart's coordinates,
  // the same that mapToPosition and plotArea give.
  auto* text = new QGraphicsSimpleTextItem(caption, scree);
  text->setData(0, QStringLiteral("txtSuggestedK"));
  text->setFont(chart_font(9));
  text->setBrush(kSuggestedColor.darker(130));
  text->setZValue(11.0);
  const auto place = [scree, marker, text] {
    if (marker->count() < 2) return;
    const QPointF top = scree->mapToPosition(marker->at(1), marker);
    const QRectF area = scree->plotArea();
    const QRectF box = text->boundingRect();
    // Right of the line, unless it would run out of the plot area.
    double left = top.x() + 4.0;
    if (left + box.width() > area.right()) left = top.x() - 4.0 - box.width();
    text->setPos(left, top.y() + 2.0);
  };
  // The eigenvalue axis widens when the parallel-analysis line comes: the marker follows.
  QObject::connect(ay, &QValueAxis::rangeChanged, marker, [marker, x, place](qreal low, qreal high) {
    // The points are replaced before the caption is placed, because place reads the marker's new
    // top.
    marker->replace({QPointF(x, low), QPointF(x, high)});
    place();
  });
  // The caption is placed in pixels and does not follow the layout by itself, so each new plot
  // area, as after a resize, places it again. With the marker as context, the connection ends when
  // the marker is deleted.
  QObject::connect(scree, &QChart::plotAreaChanged, marker, [place](const QRectF&) { place(); });
  place();
}

// The two vertical axes are told apart by object name, since the cumulative contribution has one
// too; the category axis is known by being horizontal. Either pointer stays null when no axis
// matches, so callers check both.
std::pair<QAbstractAxis*, QValueAxis*> scree_axes(QChart* scree) {
  QAbstractAxis* ax = nullptr;
  QValueAxis* ay = nullptr;
  for (QAbstractAxis* axis : scree->axes()) {
    if (axis->orientation() == Qt::Horizontal) ax = axis;
    if (axis->objectName() == QLatin1String("axisEigenvalue")) ay = qobject_cast<QValueAxis*>(axis);
  }
  return {ax, ay};
}

}  // namespace tesmera
