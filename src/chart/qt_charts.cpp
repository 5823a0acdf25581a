#include "chart/qt_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QBuffer>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGraphicsLayout>
#include <QGraphicsPolygonItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "analysis/biplot_data.h"
#include "analysis/component_text.h"
#include "analysis/retention.h"
#include "files/atomic_file.h"
#include "files/file_errors.h"
#include "files/qt_look.h"

namespace tesmera {

namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

const QColor kBarColor(0x4a, 0x7e, 0xbb);
const QColor kCumColor(0xe0, 0x8a, 0x1e);
const QColor kKaiserColor(0x7f, 0x7f, 0x7f);
const QColor kParallelColor(0xc0, 0x39, 0x2b);
const QColor kScoreColor(0x2c, 0x6f, 0xb0);
const QColor kArrowColor(0xb0, 0x2a, 0x1e);
const QColor kGuideColor(0xa0, 0xa0, 0xa0);
// Groups of samples: the Okabe-Ito colours, told apart with the common kinds of colour
// blindness, without its yellow, which is too pale on white. Beyond them the colours repeat with
// another marker shape.
const QColor kGroupColors[] = {QColor(0x00, 0x72, 0xb2), QColor(0xe6, 0x9f, 0x00),
                               QColor(0x00, 0x9e, 0x73), QColor(0xcc, 0x79, 0xa7),
                               QColor(0x56, 0xb4, 0xe9), QColor(0xd5, 0x5e, 0x00),
                               QColor(0x00, 0x00, 0x00)};
const QScatterSeries::MarkerShape kGroupShapes[] = {
    QScatterSeries::MarkerShapeCircle, QScatterSeries::MarkerShapeRectangle,
    QScatterSeries::MarkerShapeTriangle, QScatterSeries::MarkerShapeRotatedRectangle};
const QMargins kChartMargins(8, 8, 8, 8);

void style_axis(QAbstractAxis* axis, const QString& title) {
  axis->setTitleText(title);
  axis->setTitleFont(chart_font(10));
  axis->setLabelsFont(chart_font(9));
}

QChart* new_chart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  // Not bold: the Japanese faces have no bold, and the bold Qt makes up is drawn as runs that
  // other SVG renderers, measuring the text themselves, space apart.
  chart->setTitleFont(chart_font(14));
  chart->legend()->setFont(chart_font(9));
  chart->setBackgroundRoundness(0);
  chart->setMargins(kChartMargins);
  return chart;
}

void hide_from_legend(QChart* chart, QAbstractSeries* series) {
  for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
}

QString kind_name(const AnalysisState& results) {
  return QString::fromStdString(matrix_kind_name(results.matrix_kind));
}

QString axis_title(const AnalysisState& results, int k) {
  return QString::fromStdString(component_title(results, k));
}

// Padded range around [low, high] that still shows something when they are equal, or when
// they are not finite numbers (an overflowed result): then a unit range around zero.
std::pair<double, double> padded(double low, double high, double fraction) {
  if (!std::isfinite(low) || !std::isfinite(high)) return {-1.0, 1.0};
  double span = high - low;
  if (!(span > 0.0)) span = std::max(std::abs(high), 1.0);
  return {low - fraction * span, high + fraction * span};
}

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

// The range as given, with ticks at multiples of a round step (1, 2, 2.5 or 5 times a power
// of ten) that gives about five intervals, labelled with as many decimals as the step needs.
// Set once from the data: Qt steps from tick to tick, so a range that is not finite, or narrower
// than the rounding of its ends, would give ticks that never advance.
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

// The samples of one scatter series: all of them (serScores), or one group (serGroup<g>).
struct SampleSet {
  QString object_name;
  QString name;
  std::vector<int> samples;  ///< 1-based, ascending
};

// One set of every sample, or one per group in the order the groups first appear, when the
// names give each sample a group.
std::vector<SampleSet> sample_sets(const DataNames& names, int m) {
  std::vector<SampleSet> sets;
  if (!names.groups || names.groups->size() != ix(m)) {
    SampleSet all{QStringLiteral("serScores"), QStringLiteral("主成分得点"), {}};
    for (int s = 1; s <= m; ++s) all.samples.push_back(s);
    sets.push_back(std::move(all));
    return sets;
  }
  std::vector<std::string> seen;
  for (int s = 1; s <= m; ++s) {
    const std::string& group = (*names.groups)[ix(s - 1)];
    const auto at = std::find(seen.begin(), seen.end(), group);
    if (at == seen.end()) {
      seen.push_back(group);
      sets.push_back({QStringLiteral("serGroup%1").arg(seen.size()), QString::fromStdString(group),
                      {}});
      sets.back().samples.push_back(s);
    } else {
      sets[static_cast<size_t>(at - seen.begin())].samples.push_back(s);
    }
  }
  return sets;
}

struct ScoreSeries {
  QScatterSeries* series;
  std::vector<int> samples;  ///< the sample of each point
};

// The scatter series of the points `at` (one per sample), one per set; with more than one set
// each gets a colour of the palette and a legend entry.
std::vector<ScoreSeries> add_score_series(QChart* chart, QValueAxis* ax, QValueAxis* ay,
                                          const std::vector<PlotPoint>& at,
                                          const std::vector<SampleSet>& sets, int alpha) {
  std::vector<ScoreSeries> added;
  const bool grouped = sets.size() > 1 || sets.front().object_name != QLatin1String("serScores");
  for (size_t g = 0; g < sets.size(); ++g) {
    auto* series = new QScatterSeries;
    series->setObjectName(sets[g].object_name);
    series->setName(sets[g].name);
    const size_t colours = std::size(kGroupColors);
    QColor colour = grouped ? kGroupColors[g % colours] : kScoreColor;
    series->setMarkerShape(grouped ? kGroupShapes[(g / colours) % std::size(kGroupShapes)]
                                   : QScatterSeries::MarkerShapeCircle);
    series->setMarkerSize(7.0);
    series->setBorderColor(colour.darker(130));
    colour.setAlpha(alpha);
    series->setColor(colour);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(sets[g].samples.size()));
    for (int s : sets[g].samples) points.append(QPointF(at[ix(s - 1)].x, at[ix(s - 1)].y));
    series->replace(points);
    chart->addSeries(series);
    series->attachAxis(ax);
    series->attachAxis(ay);
    if (!grouped) hide_from_legend(chart, series);
    added.push_back({series, sets[g].samples});
  }
  // A legend only to tell the groups apart.
  chart->legend()->setVisible(grouped);
  chart->legend()->setAlignment(Qt::AlignBottom);
  return added;
}

// Runs `update` whenever the pixel position of data points can change: a new plot area or a
// new range of any value axis the chart has now.
void follow_plot(QChart* chart, const std::function<void()>& update) {
  QObject::connect(chart, &QChart::plotAreaChanged, chart, [update](const QRectF&) { update(); });
  for (QAbstractAxis* axis : chart->axes()) {
    if (auto* value = qobject_cast<QValueAxis*>(axis)) {
      QObject::connect(value, &QValueAxis::rangeChanged, chart, [update](qreal, qreal) { update(); });
    }
  }
}

// Where a label goes relative to its point.
enum class LabelPlace {
  beside,   ///< a sample number next to its point
  outward,  ///< a variable's name beyond its arrow's tip, away from the origin
};

struct LabelAnchor {
  QXYSeries* series;
  int index;
};

// Text at points of series, in pixels, following the plot area. Each label takes the first of a
// few candidate spots that stays inside the plot area and overlaps no label placed before it
// (else the first spot); a label whose point lies outside the plot area is hidden.
void attach_labels(QChart* chart, const QList<LabelAnchor>& anchors, const QStringList& texts,
                   const QFont& font, const QColor& color, LabelPlace place) {
  QList<QGraphicsSimpleTextItem*> items;
  for (const QString& text : texts) {
    auto* item = new QGraphicsSimpleTextItem(text, chart);
    item->setFont(font);
    item->setBrush(color);
    item->setZValue(11.0);
    items.append(item);
  }
  follow_plot(chart, [chart, anchors, items, place] {
    const QRectF area = chart->plotArea();
    QList<QRectF> placed;
    for (qsizetype i = 0; i < items.size(); ++i) {
      QXYSeries* series = anchors[i].series;
      const QPointF p = chart->mapToPosition(series->at(anchors[i].index), series);
      if (!area.contains(p)) {
        items[i]->setVisible(false);
        continue;
      }
      const QRectF box = items[i]->boundingRect();
      const double w = box.width();
      const double h = box.height();
      QList<QPointF> centres;
      if (place == LabelPlace::outward) {
        const QPointF d = p - chart->mapToPosition(QPointF(0.0, 0.0), series);
        const double length = std::hypot(d.x(), d.y());
        const QPointF u = length > 0.0 ? d / length : QPointF(1.0, 0.0);
        const QPointF across(-u.y(), u.x());
        const QPointF base = p + u * (5.0 + 0.5 * std::abs(u.x()) * w + 0.5 * std::abs(u.y()) * h);
        centres << base;
        for (int k = 1; k <= 4; ++k) centres << base + across * (k * h) << base - across * (k * h);
      } else {
        const double dx = 3.0 + 0.5 * w;
        const double dy = 1.0 + 0.5 * h;
        centres << p + QPointF(dx, -dy) << p + QPointF(-dx, -dy) << p + QPointF(dx, dy)
                << p + QPointF(-dx, dy);
      }
      QRectF chosen;
      for (const QPointF& c : centres) {
        const QRectF rect(c.x() - 0.5 * w, c.y() - 0.5 * h, w, h);
        const bool free = area.contains(rect) &&
                          std::none_of(placed.begin(), placed.end(),
                                       [&](const QRectF& other) { return other.intersects(rect); });
        if (free) {
          chosen = rect;
          break;
        }
      }
      if (chosen.isNull()) chosen = QRectF(centres[0].x() - 0.5 * w, centres[0].y() - 0.5 * h, w, h);
      placed.append(chosen);
      items[i]->setPos(chosen.topLeft() - box.topLeft());
      items[i]->setVisible(true);
    }
  });
}

void label_samples(QChart* chart, const std::vector<ScoreSeries>& drawn, const DataNames& names) {
  QList<LabelAnchor> anchors;
  QStringList texts;
  for (const ScoreSeries& part : drawn) {
    for (size_t i = 0; i < part.samples.size(); ++i) {
      anchors.append({part.series, static_cast<int>(i)});
      texts.append(QString::fromStdString(sample_label(names, part.samples[i])));
    }
  }
  attach_labels(chart, anchors, texts, chart_font(8), QColor(0x30, 0x30, 0x30),
                LabelPlace::beside);
}

// Thin lines through the origin, drawn under the data. They end exactly at the axes' ends, and
// a line through a zero that lies outside the other axis's range is left empty; both follow the
// ranges when they change: an SVG file keeps no clipping of the plot area, so a longer line, or
// one beside the plot (uncentred covariance scores), would be drawn across the picture there.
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

constexpr const char* kSquarePlotProperty = "tesmeraSquarePlot";

// Keeps a chart's plot area square whenever its view is resized: the view's resize comes before
// the chart's layout, so setting the area here never re-enters the layout.
class SquarePlotFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      if (auto* view = qobject_cast<QChartView*>(watched); view != nullptr && view->chart()) {
        fit_plot_area(view->chart(), static_cast<QResizeEvent*>(event)->size());
      }
    }
    return false;
  }
};

}  // namespace

void fit_plot_area(QChart* chart, const QSizeF& size) {
  if (chart == nullptr || !chart->property(kSquarePlotProperty).toBool()) return;
  if (!(size.width() > 0.0) || !(size.height() > 0.0) || chart->layout() == nullptr) return;
  // The ranges are fixed, so the room the titles and tick labels take does not depend on the
  // margins, except when a narrower title wraps: a few passes of "widen the margins across
  // the longer side by the difference" end with a square.
  chart->resize(size);
  QMargins margins = kChartMargins;
  chart->setMargins(margins);
  for (int pass = 0; pass < 4; ++pass) {
    chart->layout()->activate();
    const QRectF area = chart->plotArea();
    const int excess = static_cast<int>(std::lround(area.width() - area.height()));
    if (excess == 0 || !(area.width() > 10.0) || !(area.height() > 10.0)) break;
    const int half = std::abs(excess) / 2;
    const int rest = std::abs(excess) - half;
    if (excess > 0) {
      margins.setLeft(margins.left() + half);
      margins.setRight(margins.right() + rest);
    } else {
      margins.setTop(margins.top() + half);
      margins.setBottom(margins.bottom() + rest);
    }
    chart->setMargins(margins);
  }
}

void style_chart_view(QChartView* view) {
  view->setRenderHint(QPainter::Antialiasing);
  view->setBackgroundBrush(Qt::white);
  view->installEventFilter(new SquarePlotFilter(view));
}

QFont chart_font(qreal point_size, bool bold) {
  const QStringList faces = font_families();
  QFont font = program_font(point_size, bold);
  // The face this machine has goes first: an SVG names only the first family.
  const QString found = QFontInfo(font).family();
  if (!found.isEmpty() && found != faces.first()) font.setFamilies(QStringList{found} + faces);
  return font;
}

QString parallel_line_caption(const ParallelAnalysisResult& line) {
  return QString::fromStdString(parallel_caption(line));
}

QChart* build_scree_chart(const AnalysisState& results, const ParallelAnalysisResult* line) {
  const int n = results.var_count;
  QChart* chart = new_chart(QStringLiteral("スクリープロット (%1)").arg(kind_name(results)));

  auto* bars = new QBarSeries;
  bars->setObjectName(QStringLiteral("serEigenvalues"));
  auto* set = new QBarSet(QStringLiteral("固有値"));
  set->setColor(kBarColor);
  set->setBorderColor(kBarColor.darker(120));
  QStringList categories;
  double top = 0.0;
  for (int k = 1; k <= n; ++k) {
    *set << results.eig_val[ix(k)];
    categories << QString::number(k);
    top = std::max(top, results.eig_val[ix(k)]);
  }
  bars->append(set);
  bars->setBarWidth(0.6);
  chart->addSeries(bars);

  auto* ax = new QBarCategoryAxis;
  ax->append(categories);
  style_axis(ax, QStringLiteral("主成分"));
  chart->addAxis(ax, Qt::AlignBottom);
  bars->attachAxis(ax);

  const double kaiser = kaiser_level(results);
  top = std::max(top, kaiser);
  auto* ay = value_axis(QStringLiteral("固有値"), 0.0, top * 1.08);
  ay->setObjectName(QStringLiteral("axisEigenvalue"));
  chart->addAxis(ay, Qt::AlignLeft);
  bars->attachAxis(ay);

  auto* cum_axis = new QValueAxis;
  cum_axis->setObjectName(QStringLiteral("axisCumContrib"));
  style_axis(cum_axis, QStringLiteral("累積寄与率"));
  cum_axis->setRange(0.0, 1.0);
  cum_axis->setTickCount(6);
  cum_axis->setLabelFormat(QStringLiteral("%.1f"));
  cum_axis->setGridLineVisible(false);
  chart->addAxis(cum_axis, Qt::AlignRight);

  auto* cum = new QLineSeries;
  cum->setObjectName(QStringLiteral("serCumContrib"));
  cum->setName(QStringLiteral("累積寄与率"));
  for (int k = 1; k <= n; ++k) cum->append(k - 1, results.cum_contrib[ix(k)]);
  QPen cum_pen(kCumColor);
  cum_pen.setWidthF(2.0);
  cum->setPen(cum_pen);
  cum->setPointsVisible(true);
  chart->addSeries(cum);
  cum->attachAxis(ax);
  cum->attachAxis(cum_axis);

  auto* kaiser_line = new QLineSeries;
  kaiser_line->setObjectName(QStringLiteral("serKaiser"));
  kaiser_line->setName(QString::fromStdString(kaiser_caption(results)));
  kaiser_line->append(-0.5, kaiser);
  kaiser_line->append(n - 0.5, kaiser);
  QPen kaiser_pen(kKaiserColor);
  kaiser_pen.setWidthF(1.5);
  kaiser_pen.setStyle(Qt::DashLine);
  kaiser_line->setPen(kaiser_pen);
  chart->addSeries(kaiser_line);
  kaiser_line->attachAxis(ax);
  kaiser_line->attachAxis(ay);

  chart->legend()->setAlignment(Qt::AlignBottom);
  if (line != nullptr) set_parallel_line(chart, *line);
  return chart;
}

void set_parallel_line(QChart* scree, const ParallelAnalysisResult& line) {
  for (QAbstractSeries* old : scree->series()) {
    if (old->objectName() == QLatin1String("serParallel")) {
      scree->removeSeries(old);
      delete old;
    }
  }
  if (line.status != AnalysisOutcome::done) return;
  QAbstractAxis* ax = nullptr;
  QValueAxis* ay = nullptr;
  for (QAbstractAxis* axis : scree->axes()) {
    if (axis->orientation() == Qt::Horizontal) ax = axis;
    if (axis->objectName() == QLatin1String("axisEigenvalue")) ay = qobject_cast<QValueAxis*>(axis);
  }
  if (ax == nullptr || ay == nullptr) return;

  auto* series = new QLineSeries;
  series->setObjectName(QStringLiteral("serParallel"));
  series->setName(parallel_line_caption(line));
  double top = 0.0;
  for (int k = 1; k <= line.var_count; ++k) {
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
  if (top * 1.05 > ay->max()) set_nice_range(ay, 0.0, top * 1.08);
}

QChart* build_score_chart(const AnalysisState& results, const DataNames& names, int pc_x,
                          int pc_y, bool labels) {
  QChart* chart = new_chart(
      QStringLiteral("主成分得点 (%1)").arg(kind_name(results)));
  const int m = results.sample_count;
  double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
  for (int s = 1; s <= m; ++s) {
    const double x = results.pc_score[ix(s)][ix(pc_x)];
    const double y = results.pc_score[ix(s)][ix(pc_y)];
    if (s == 1) {
      xmin = xmax = x;
      ymin = ymax = y;
    }
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  }
  const auto [x0, x1] = padded(xmin, xmax, 0.08);
  const auto [y0, y1] = padded(ymin, ymax, 0.08);
  auto* ax = value_axis(axis_title(results, pc_x), x0, x1);
  auto* ay = value_axis(axis_title(results, pc_y), y0, y1);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  add_origin_lines(chart, ax, ay);

  std::vector<PlotPoint> points;
  points.reserve(ix(m));
  for (int s = 1; s <= m; ++s) {
    points.push_back({results.pc_score[ix(s)][ix(pc_x)], results.pc_score[ix(s)][ix(pc_y)]});
  }
  const std::vector<ScoreSeries> drawn =
      add_score_series(chart, ax, ay, points, sample_sets(names, m), 255);
  if (labels) label_samples(chart, drawn, names);
  return chart;
}

QChart* build_biplot_chart(const AnalysisState& results, const DataNames& names, int pc_x,
                           int pc_y, bool labels) {
  const BiplotData data = biplot_data(results, pc_x, pc_y);
  QChart* chart = new_chart(
      QStringLiteral("バイプロット (%1, %2 × %3)")
          .arg(kind_name(results),
               data.centred ? QStringLiteral("平均を引いた得点") : QStringLiteral("得点"),
               QString::number(data.scale, 'g', 3)));
  const double reach = data.reach;
  auto* ax = value_axis(axis_title(results, pc_x), -1.12 * reach, 1.12 * reach);
  auto* ay = value_axis(axis_title(results, pc_y), -1.12 * reach, 1.12 * reach);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  // One unit is as long across as up, so the angles between arrows mean something: the plot
  // area is kept square (fit_plot_area) rather than the ranges widened after each layout, which
  // would lay the chart out again from its own layout handler.
  chart->setProperty(kSquarePlotProperty, true);
  add_origin_lines(chart, ax, ay);

  const std::vector<ScoreSeries> drawn = add_score_series(
      chart, ax, ay, data.scores, sample_sets(names, results.sample_count), 170);
  for (const ScoreSeries& part : drawn) part.series->setMarkerSize(6.0);
  if (labels) label_samples(chart, drawn, names);

  QList<QLineSeries*> arrows;
  QList<QGraphicsPolygonItem*> heads;
  for (int v = 1; v <= static_cast<int>(data.arrows.size()); ++v) {
    auto* arrow = new QLineSeries;
    arrow->setObjectName(QStringLiteral("serLoading%1").arg(v));
    arrow->setName(QString::fromStdString(variable_name(names, v)));
    arrow->append(0.0, 0.0);
    arrow->append(data.arrows[ix(v - 1)].x, data.arrows[ix(v - 1)].y);
    QPen pen(kArrowColor);
    pen.setWidthF(2.0);
    arrow->setPen(pen);
    chart->addSeries(arrow);
    arrow->attachAxis(ax);
    arrow->attachAxis(ay);
    hide_from_legend(chart, arrow);
    arrows.append(arrow);

    auto* head = new QGraphicsPolygonItem(chart);
    head->setBrush(kArrowColor);
    head->setPen(Qt::NoPen);
    head->setZValue(10.0);
    heads.append(head);
  }
  // Arrows that end at nearly the same spot share one label ("x1, x4").
  QList<LabelAnchor> tips;
  QStringList tip_texts;
  QList<QPointF> ends;
  for (QLineSeries* arrow : arrows) {
    const QPointF end = arrow->at(1);
    qsizetype group = -1;
    for (qsizetype g = 0; g < ends.size(); ++g) {
      if (std::hypot(end.x() - ends[g].x(), end.y() - ends[g].y()) < 0.04 * reach) group = g;
    }
    if (group >= 0) {
      tip_texts[group] += QStringLiteral(", ") + arrow->name();
    } else {
      tips.append({arrow, 1});
      tip_texts.append(arrow->name());
      ends.append(end);
    }
  }
  attach_labels(chart, tips, tip_texts, chart_font(10.5), kArrowColor.darker(130),
                LabelPlace::outward);
  // Arrowheads are drawn in pixels, so they follow the plot area.
  follow_plot(chart, [chart, arrows, heads] {
    for (qsizetype i = 0; i < arrows.size(); ++i) {
      const QPointF from = chart->mapToPosition(arrows[i]->at(0), arrows[i]);
      const QPointF to = chart->mapToPosition(arrows[i]->at(1), arrows[i]);
      const QPointF d = to - from;
      const double length = std::hypot(d.x(), d.y());
      if (length < 1.0) {
        heads[i]->setPolygon(QPolygonF());
        continue;
      }
      const QPointF u = d / length;
      const QPointF normal(-u.y(), u.x());
      const double size = std::min(11.0, 0.4 * length);
      const QPointF base = to - u * size;
      heads[i]->setPolygon(QPolygonF({to, base + normal * (size * 0.45),
                                      base - normal * (size * 0.45)}));
    }
  });
  return chart;
}

QByteArray widget_image(QWidget* widget, ImageFormat format, const QString& title) {
  // A series added just now (the parallel-analysis line) has its legend marker laid out by a
  // posted layout request: settle the layouts first, so the drawing shows what is there.
  if (auto* view = qobject_cast<QChartView*>(widget); view != nullptr && view->chart() != nullptr) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QChart* chart = view->chart();
    if (chart->legend() != nullptr && chart->legend()->layout() != nullptr) {
      chart->legend()->layout()->activate();
    }
    if (chart->layout() != nullptr) chart->layout()->activate();
  }
  const QSize size = widget->size();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  if (format == ImageFormat::svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The text was laid out at the widget's resolution; at the generator's own (72 dpi) a
    // font of p points would be written p units high, 3/4 of what the layout measured, and a
    // renderer that measures the text itself would draw every run short of the next.
    generator.setResolution(widget->logicalDpiY());
    generator.setTitle(title);
    generator.setDescription(QStringLiteral("Tesmera"));
    QPainter painter;
    if (!painter.begin(&generator)) return {};
    widget->render(&painter);
    painter.end();
    return bytes;
  }
  // Twice the screen size, for a sharp picture in documents.
  const qreal ratio = 2.0;
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    widget->render(&painter);
  }
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

bool save_widget_image(QWidget* widget, const QString& path, const QString& title,
                       QString* error) {
  const std::string name = path.toStdString();
  const std::optional<ImageFormat> format = image_format_for_name(name);
  if (!format) {
    if (error) *error = QStringLiteral("ファイル名の拡張子は .png か .svg にしてください: %1").arg(path);
    return false;
  }
  const QByteArray bytes = widget_image(widget, *format, title);
  if (bytes.isEmpty()) {
    if (error) *error = QString::fromStdString(render_result_text(RenderResult::draw_failed));
    return false;
  }
  // Drawn in memory first, then saved as the report is: a failure keeps the former file.
  const int code = save_file(name, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (code != 0) {
    if (error) *error = QString::fromStdString(file_error_message(code));
    return false;
  }
  return true;
}

}  // namespace tesmera
