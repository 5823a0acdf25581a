#include "chart/qt_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QBuffer>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "analysis/component_text.h"
#include "analysis/label_placement.h"
#include "analysis/loading_table.h"
#include "analysis/retention.h"
#include "files/atomic_file.h"
#include "files/file_errors.h"
#include "qt_common/qt_texts.h"
#include "qt_common/qt_look.h"
#include "results/chart_data.h"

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
const QColor kSuggestedColor(0x2e, 0x8b, 0x57);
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
constexpr const char* kSquarePlotProperty = "tesmeraSquarePlot";
constexpr const char* kTitleBreak = "<br>";
// The title a chart was built with, and the one fit_title last made of it.
constexpr const char* kGivenTitleProperty = "tesmeraGivenTitle";
constexpr const char* kBrokenTitleProperty = "tesmeraBrokenTitle";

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

QString kind_name(const Results& results) {
  return results.correlation
             ? QCoreApplication::translate("tesmera::Charts", "相関行列")
             : QCoreApplication::translate("tesmera::Charts", "分散共分散行列");
}

QString axis_title(const Results& results, int k) {
  return core_text(component_title(results, k));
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

// The points of one scatter series: all of them (serScores), or one group (serGroup<g>).
struct SampleSet {
  QString object_name;
  QString name;
  std::vector<size_t> points;  ///< positions among the drawn rows, ascending
};

// One set of every drawn row, or one per group in the order the groups first appear among
// them, when the results give each held row a group.
std::vector<SampleSet> sample_sets(const Results& results, const PlottedRows& drawn) {
  std::vector<SampleSet> sets;
  const ScoreRows& scores = results.scores;
  if (!results.has_groups || scores.groups.size() != scores.size()) {
    SampleSet all{QStringLiteral("serScores"), QCoreApplication::translate("tesmera::Charts", "主成分得点"), {}};
    for (size_t i = 0; i < drawn.rows.size(); ++i) all.points.push_back(i);
    sets.push_back(std::move(all));
    return sets;
  }
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < drawn.rows.size(); ++i) {
    const std::string& group = scores.groups[drawn.rows[i]];
    const auto [at, added] = seen.emplace(group, sets.size());
    if (added) {
      sets.push_back({QStringLiteral("serGroup%1").arg(sets.size() + 1), QString::fromStdString(group),
                      {}});
    }
    sets[at->second].points.push_back(i);
  }
  return sets;
}

struct ScoreSeries {
  QScatterSeries* series;
  std::vector<size_t> points;  ///< the position among the drawn rows of each point
};

// The scatter series of the points `at` (one per drawn row), one per set; with more than one
// set each gets a colour of the palette and a legend entry.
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
    points.reserve(static_cast<qsizetype>(sets[g].points.size()));
    for (size_t i : sets[g].points) points.append(QPointF(at[i].x, at[i].y));
    series->replace(points);
    chart->addSeries(series);
    series->attachAxis(ax);
    series->attachAxis(ay);
    if (!grouped) hide_from_legend(chart, series);
    added.push_back({series, sets[g].points});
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

// A label of a chart: a sample's name beside its point, or a variable's name at its arrow's tip.
struct ChartLabel {
  QXYSeries* series;
  int index;  ///< the anchor: point `index` of `series`
  QString text;
  bool arrow = false;
};

// What labels must keep clear of and avoid: the arrows (shaft and head) and the points.
struct LabelObstacles {
  QList<QLineSeries*> arrows;  ///< from the origin (point 0) to the tip (point 1)
  QList<QScatterSeries*> points;
};

constexpr double kArrowHeadSize = 11.0;

// Text at points of series, in pixels, placed again whenever the plot moves (place_labels:
// the arrows' names first, then the samples'), each joined to its point by a thin leader line
// when it had to go further out. A label that finds no room is hidden, as are all sample
// labels when there are too many to read.
void attach_labels(QChart* chart, const QList<ChartLabel>& labels, const LabelObstacles& obstacles) {
  QList<QGraphicsSimpleTextItem*> items;
  QList<QGraphicsLineItem*> leaders;
  for (const ChartLabel& label : labels) {
    auto* item = new QGraphicsSimpleTextItem(label.text, chart);
    item->setFont(label.arrow ? chart_font(10.5) : chart_font(8));
    item->setBrush(label.arrow ? kArrowColor.darker(130) : QColor(0x30, 0x30, 0x30));
    item->setZValue(11.0);
    item->setVisible(false);
    items.append(item);
    auto* leader = new QGraphicsLineItem(chart);
    QPen pen(label.arrow ? kArrowColor : kGuideColor);
    pen.setWidthF(0.8);
    leader->setPen(pen);
    leader->setZValue(9.0);
    leader->setVisible(false);
    leaders.append(leader);
  }
  const auto half_size = [](const ChartLabel& label) {
    if (label.arrow) return 0.5 * kArrowHeadSize + 1.0;
    const auto* scatter = qobject_cast<const QScatterSeries*>(label.series);
    return 0.5 * (scatter != nullptr ? scatter->markerSize() : 7.0) + 0.5;
  };
  follow_plot(chart, [chart, labels, obstacles, items, leaders, half_size] {
    const QRectF area = chart->plotArea();
    LabelScene scene;
    scene.area = {area.left(), area.top(), area.right(), area.bottom()};
    for (QLineSeries* arrow : obstacles.arrows) {
      if (arrow->count() < 2) continue;
      const QPointF from = chart->mapToPosition(arrow->at(0), arrow);
      const QPointF to = chart->mapToPosition(arrow->at(1), arrow);
      const double half = 0.5 * kArrowHeadSize + 1.0;  // as half_size of an arrow's label
      scene.keep_clear.push_back({to.x() - half, to.y() - half, to.x() + half, to.y() + half});
      scene.avoid_lines.push_back({{from.x(), from.y()}, {to.x(), to.y()}});
    }
    for (QScatterSeries* series : obstacles.points) {
      const double half = 0.5 * series->markerSize() + 0.5;
      for (const QPointF& point : series->points()) {
        const QPointF p = chart->mapToPosition(point, series);
        scene.avoid.push_back({p.x() - half, p.y() - half, p.x() + half, p.y() + half});
      }
    }
    // Arrows' names first: they are few and always shown.
    std::vector<qsizetype> order;
    for (qsizetype i = 0; i < labels.size(); ++i) {
      if (labels[i].arrow) order.push_back(i);
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
      if (!labels[i].arrow) order.push_back(i);
    }
    std::vector<LabelRequest> requests;
    for (qsizetype i : order) {
      const ChartLabel& label = labels[i];
      const QPointF p = chart->mapToPosition(label.series->at(label.index), label.series);
      const QRectF box = items[i]->boundingRect();
      LabelRequest request{{p.x(), p.y()}, box.width(), box.height(), {}, label.arrow};
      // Clear of the corner of the marker or the arrowhead around the anchor, and a little more.
      request.clearance = std::sqrt(2.0) * half_size(label) + 1.5;
      if (label.arrow) {
        const QPointF d = p - chart->mapToPosition(label.series->at(0), label.series);
        request.direction = {d.x(), d.y()};
      }
      requests.push_back(request);
    }
    const std::vector<PlacedLabel> placed = place_labels(requests, scene);
    for (size_t k = 0; k < order.size(); ++k) {
      const qsizetype i = order[k];
      const PlacedLabel& at = placed[k];
      items[i]->setVisible(at.shown);
      leaders[i]->setVisible(at.shown && at.leader);
      if (!at.shown) continue;
      items[i]->setPos(QPointF(at.box.left, at.box.top) - items[i]->boundingRect().topLeft());
      if (at.leader) {
        leaders[i]->setLine(at.leader_from.x, at.leader_from.y, at.leader_to.x, at.leader_to.y);
      }
    }
  });
}

// Each drawn point's label: its held row's label, else its row number.
QList<ChartLabel> sample_labels(const std::vector<ScoreSeries>& drawn, const Results& results,
                                const PlottedRows& rows) {
  const ScoreRows& scores = results.scores;
  QList<ChartLabel> labels;
  for (const ScoreSeries& part : drawn) {
    for (size_t i = 0; i < part.points.size(); ++i) {
      const size_t row = rows.rows[part.points[i]];
      labels.append({part.series, static_cast<int>(i),
                     row < scores.labels.size() ? QString::fromStdString(scores.labels[row])
                                                : QString::number(scores.rows[row] + 1),
                     false});
    }
  }
  return labels;
}

QList<QScatterSeries*> scatter_of(const std::vector<ScoreSeries>& drawn) {
  QList<QScatterSeries*> series;
  for (const ScoreSeries& part : drawn) series.append(part.series);
  return series;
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

// How wide Qt lays out one line of a title: as rich text, with a document margin each side
// (the default one, no narrower than the title's own).
qreal title_line_width(const QFont& font, const QString& line) {
  QGraphicsTextItem item;
  item.setFont(font);
  item.setHtml(line);
  return item.boundingRect().width();
}

// Qt cuts a title line wider than the chart's room short, dropping the lines after it; the
// margins that keep a plot area square narrow that room. So the title the chart was built
// with is broken at its spaces into lines that fit `room`; a break takes a space's place, so
// that chart_title_text reads the same. A "×" stays with the number after it.
void fit_title(QChart* chart, qreal room) {
  const QString shown = chart->title();
  const QString given = shown == chart->property(kBrokenTitleProperty).toString()
                            ? chart->property(kGivenTitleProperty).toString()
                            : shown;
  const QFont font = chart->titleFont();
  QStringList lines;
  for (const QString& line : given.split(QLatin1String(kTitleBreak))) {
    QStringList words;
    for (const QString& word : line.split(u' ')) {
      if (!words.isEmpty() && words.last() == QStringLiteral("\u00D7")) {
        words.last() += u' ' + word;
      } else {
        words << word;
      }
    }
    QString current;
    for (qsizetype i = 0; i < words.size(); ++i) {
      const QString longer = i == 0 ? words[i] : current + u' ' + words[i];
      if (i > 0 && title_line_width(font, longer) > room) {
        lines << current;
        current = words[i];
      } else {
        current = longer;
      }
    }
    lines << current;
  }
  const QString broken = lines.join(QLatin1String(kTitleBreak));
  chart->setProperty(kGivenTitleProperty, given);
  chart->setProperty(kBrokenTitleProperty, broken);
  if (broken != shown) chart->setTitle(broken);
}

}  // namespace

void fit_plot_area(QChart* chart, const QSizeF& size) {
  if (chart == nullptr || !chart->property(kSquarePlotProperty).toBool()) return;
  if (!(size.width() > 0.0) || !(size.height() > 0.0) || chart->layout() == nullptr) return;
  // The ranges are fixed, so the room the titles and tick labels take does not depend on the
  // margins, except when the title, narrowed by them, is broken into more lines: a few passes
  // of "widen the margins across the longer side by the difference" end with a square.
  chart->resize(size);
  QMargins margins = kChartMargins;
  chart->setMargins(margins);
  qreal left = 0.0;
  qreal top = 0.0;
  qreal right = 0.0;
  qreal bottom = 0.0;
  chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
  const auto title_room = [&] { return size.width() - left - right - margins.left() - margins.right(); };
  for (int pass = 0; pass < 6; ++pass) {
    fit_title(chart, title_room());
    chart->layout()->activate();
    const QRectF area = chart->plotArea();
    const int excess = static_cast<int>(std::lround(area.width() - area.height()));
    if (excess == 0 || !(area.width() > 10.0) || !(area.height() > 10.0)) return;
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
  fit_title(chart, title_room());  // whole, should the passes have run out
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
  return QCoreApplication::translate("tesmera::Charts", "平行分析 (%1パーセンタイル, 乱数 %2組, 種 %3)")
      .arg(line.percent)
      .arg(line.draws)
      .arg(line.seed);
}

QString kaiser_line_caption(bool correlation, double level) {
  return correlation ? QCoreApplication::translate("tesmera::Charts", "カイザー基準 (固有値 1)")
                     : QCoreApplication::translate("tesmera::Charts", "カイザー基準 (固有値の平均 %1)")
                           .arg(level, 0, 'g', 4);
}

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
  top = std::max(top, kaiser);
  auto* ay = value_axis(QCoreApplication::translate("tesmera::Charts", "固有値"), 0.0, top * 1.08);
  ay->setObjectName(QStringLiteral("axisEigenvalue"));
  chart->addAxis(ay, Qt::AlignLeft);
  bars->attachAxis(ay);

  auto* cum_axis = new QValueAxis;
  cum_axis->setObjectName(QStringLiteral("axisCumContrib"));
  style_axis(cum_axis, QCoreApplication::translate("tesmera::Charts", "累積寄与率"));
  cum_axis->setRange(0.0, 1.0);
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

void set_suggested_components(QChart* scree, int components, const QString& caption) {
  for (QAbstractSeries* old : scree->series()) {
    if (old->objectName() == QLatin1String("serSuggestedK")) {
      scree->removeSeries(old);
      delete old;
    }
  }
  for (QGraphicsItem* item : scree->childItems()) {
    if (item->data(0).toString() == QLatin1String("txtSuggestedK")) delete item;
  }
  if (components < 1) return;
  const auto [ax, ay] = scree_axes(scree);
  if (ax == nullptr || ay == nullptr) return;
  // Halfway between component K and the next: the bars left of it are the components kept.
  auto* marker = new QLineSeries;
  marker->setObjectName(QStringLiteral("serSuggestedK"));
  marker->setName(caption);
  const double x = components - 0.5;
  marker->append(x, ay->min());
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
    marker->replace({QPointF(x, low), QPointF(x, high)});
    place();
  });
  QObject::connect(scree, &QChart::plotAreaChanged, marker, [place](const QRectF&) { place(); });
  place();
}

QString plotted_rows_note(const PlottedRows& drawn) {
  if (!drawn.sampled()) return QString();
  return QCoreApplication::translate("tesmera::Charts", "(%1 行から無作為に選んだ %2 行)")
      .arg(drawn.kept)
      .arg(drawn.rows.size());
}

namespace {

// A chart of a sample of the rows says so under its own title: on one line the two would not
// fit the width, and Qt would cut the line short.
QString title_with_note(const QString& title, const PlottedRows& drawn) {
  const QString note = plotted_rows_note(drawn);
  return note.isEmpty() ? title : title + QLatin1String(kTitleBreak) + note;
}

}  // namespace

QChart* build_score_chart(const Results& results, int pc_x, int pc_y, bool labels,
                          const ScoreChartOptions& options) {
  // Only the covariance kind's scores sit away from the origin; the correlation kind's are
  // centred already, and subtracting their rounding-sized means would only move them by it.
  const bool centre = options.centred && !results.correlation;
  const ScorePlotData data = score_plot_data(results, pc_x, pc_y, centre);
  QChart* chart = new_chart(title_with_note(
      core_text(score_chart_title(static_cast<int16_t>(results.matrix_kind()), centre)), data.drawn));
  double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
  for (size_t i = 0; i < data.points.size(); ++i) {
    const PlotPoint p = data.points[i];
    if (i == 0) {
      xmin = xmax = p.x;
      ymin = ymax = p.y;
    }
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  auto [x0, x1] = padded(xmin, xmax, 0.08);
  auto [y0, y1] = padded(ymin, ymax, 0.08);
  if (options.equal_scale) make_ranges_equal(chart, x0, x1, y0, y1);
  auto* ax = value_axis(axis_title(results, pc_x), x0, x1);
  auto* ay = value_axis(axis_title(results, pc_y), y0, y1);
  chart->addAxis(ax, Qt::AlignBottom);
  chart->addAxis(ay, Qt::AlignLeft);
  add_origin_lines(chart, ax, ay);

  const std::vector<ScoreSeries> drawn =
      add_score_series(chart, ax, ay, data.points, sample_sets(results, data.drawn), 255);
  if (labels) {
    attach_labels(chart, sample_labels(drawn, results, data.drawn), {{}, scatter_of(drawn)});
  }
  return chart;
}

namespace {

struct VariableArrows {
  QList<QLineSeries*> arrows;
  QList<ChartLabel> tip_labels;  ///< one per arrow, or per bunch of arrows ending together
};

// One arrow per variable from the origin to its tip (serLoading1..n, named for the variable),
// with an arrowhead that follows the plot area; the arrows that end at nearly the same spot
// (within 4 % of `reach`) share one label ("x1, x4").
VariableArrows add_variable_arrows(QChart* chart, QValueAxis* ax, QValueAxis* ay,
                                   const std::vector<PlotPoint>& tips,
                                   const std::vector<std::string>& names, double reach) {
  VariableArrows out;
  QList<QGraphicsPolygonItem*> heads;
  for (int v = 1; v <= static_cast<int>(tips.size()); ++v) {
    auto* arrow = new QLineSeries;
    arrow->setObjectName(QStringLiteral("serLoading%1").arg(v));
    arrow->setName(ix(v) <= names.size() ? QString::fromStdString(names[ix(v - 1)])
                                          : QStringLiteral("x%1").arg(v));
    arrow->append(0.0, 0.0);
    arrow->append(tips[ix(v - 1)].x, tips[ix(v - 1)].y);
    QPen pen(kArrowColor);
    pen.setWidthF(2.0);
    arrow->setPen(pen);
    chart->addSeries(arrow);
    arrow->attachAxis(ax);
    arrow->attachAxis(ay);
    hide_from_legend(chart, arrow);
    out.arrows.append(arrow);

    auto* head = new QGraphicsPolygonItem(chart);
    head->setBrush(kArrowColor);
    head->setPen(Qt::NoPen);
    head->setZValue(10.0);
    heads.append(head);
  }
  QList<QPointF> ends;
  for (QLineSeries* arrow : out.arrows) {
    const QPointF end = arrow->at(1);
    qsizetype group = -1;
    for (qsizetype g = 0; g < ends.size(); ++g) {
      if (std::hypot(end.x() - ends[g].x(), end.y() - ends[g].y()) < 0.04 * reach) group = g;
    }
    if (group >= 0) {
      out.tip_labels[group].text += QStringLiteral(", ") + arrow->name();
    } else {
      out.tip_labels.append({arrow, 1, arrow->name(), true});
      ends.append(end);
    }
  }
  // Arrowheads are drawn in pixels, so they follow the plot area.
  const QList<QLineSeries*> arrows = out.arrows;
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
      const double size = std::min(kArrowHeadSize, 0.4 * length);
      const QPointF base = to - u * size;
      heads[i]->setPolygon(QPolygonF({to, base + normal * (size * 0.45),
                                      base - normal * (size * 0.45)}));
    }
  });
  return out;
}

}  // namespace

QString chart_title_text(const QChart* chart) {
  QString title = chart->title();
  return title.replace(QLatin1String(kTitleBreak), QLatin1String(" "));
}

void ask_square_plot(QChart* chart) { chart->setProperty(kSquarePlotProperty, true); }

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

std::pair<QAbstractAxis*, QValueAxis*> scree_axes(QChart* scree) {
  QAbstractAxis* ax = nullptr;
  QValueAxis* ay = nullptr;
  for (QAbstractAxis* axis : scree->axes()) {
    if (axis->orientation() == Qt::Horizontal) ax = axis;
    if (axis->objectName() == QLatin1String("axisEigenvalue")) ay = qobject_cast<QValueAxis*>(axis);
  }
  return {ax, ay};
}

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

namespace {

// The families an SVG names for its text: the face the text was measured with first, then the
// program's other faces and a generic one, for a renderer that lacks the first.
QString svg_font_families(const QString& measured) {
  QStringList names{measured};
  for (const QString& face : font_families()) {
    if (face != measured) names << face;
  }
  for (QString& name : names) {
    if (name.contains(QLatin1Char(' ')) || !name.isSimpleText() ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x7f; })) {
      name = QLatin1Char('\'') + name + QLatin1Char('\'');
    }
  }
  return names.join(QStringLiteral(", ")) + QStringLiteral(", sans-serif");
}

struct SvgTextRun {
  qsizetype start = 0;  ///< offset of "<text"
  qsizetype end = 0;    ///< offset just after "</text>"
  QString start_tag;    ///< "<text ...>"
  QString key;          ///< what must agree for two runs to be one line: y and the look
  double x = 0.0;
  double size = 0.0;
  QString family;
  QString text;
};

}  // namespace

// Qt writes a line that mixes scripts (katakana, kanji, Latin) as one <text> per script, each
// at the position its own layout gave it. Another renderer measures each run again, with its
// own rounding and spacing, and draws gaps or overlaps where the runs meet. The runs of one
// line, abutting one another, become one <text> at the first run's place, so the renderer lays
// the line out as a whole; and each names the program's faces after the one it was measured in.
QByteArray svg_with_whole_text_runs(const QByteArray& svg, int dpi) {
  const QString source = QString::fromUtf8(svg);
  QXmlStreamReader xml(source);
  std::vector<SvgTextRun> runs;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
      SvgTextRun run;
      // The reader stands just past the start tag (it may have looked a character ahead).
      run.start = source.lastIndexOf(QLatin1String("<text"), xml.characterOffset() - 1);
      const qsizetype tag_end = source.indexOf(QLatin1Char('>'), run.start);
      if (run.start < 0 || tag_end < 0) return svg;
      run.start_tag = source.mid(run.start, tag_end - run.start + 1);
      const QXmlStreamAttributes a = xml.attributes();
      run.x = a.value(QLatin1String("x")).toDouble();
      run.size = a.value(QLatin1String("font-size")).toDouble();
      run.family = a.value(QLatin1String("font-family")).toString();
      for (const char* name : {"y", "fill", "fill-opacity", "font-family", "font-size",
                               "font-weight", "font-style"}) {
        run.key += a.value(QLatin1String(name)).toString() + QLatin1Char('|');
      }
      run.text = xml.readElementText();
      run.end = xml.characterOffset();
      runs.push_back(run);
    }
  }
  if (xml.hasError() || runs.empty()) return svg;

  QImage device(1, 1, QImage::Format_ARGB32);  // measures at the resolution the text was set in
  const int dots_per_metre = static_cast<int>(std::lround(dpi / 0.0254));
  device.setDotsPerMeterX(dots_per_metre);
  device.setDotsPerMeterY(dots_per_metre);
  const auto advance = [&](const SvgTextRun& run) {
    QFont font(run.family);
    font.setPointSizeF(run.size * 72.0 / dpi);
    return QFontMetricsF(font, &device).horizontalAdvance(run.text);
  };
  QString out;
  out.reserve(source.size());
  qsizetype copied = 0;
  for (size_t i = 0; i < runs.size();) {
    // Runs i..j-1 make one line: nothing but white space between them, the same line and look,
    // each starting where the one before ends (within half a character).
    size_t j = i + 1;
    QString text = runs[i].text;
    double end = runs[i].x + advance(runs[i]);
    while (j < runs.size() && runs[j].key == runs[i].key &&
           source.mid(runs[j - 1].end, runs[j].start - runs[j - 1].end).trimmed().isEmpty() &&
           std::abs(runs[j].x - end) <= 0.5 * runs[i].size) {
      text += runs[j].text;
      end = runs[j].x + advance(runs[j]);
      ++j;
    }
    QString tag = runs[i].start_tag;
    const QString family_attribute = QStringLiteral("font-family=\"%1\"");
    tag.replace(family_attribute.arg(runs[i].family),
                family_attribute.arg(svg_font_families(runs[i].family).toHtmlEscaped()));
    out += QStringView(source).mid(copied, runs[i].start - copied);
    out += tag + text.toHtmlEscaped() + QStringLiteral("</text>");
    copied = runs[j - 1].end;
    i = j;
  }
  out += QStringView(source).mid(copied);
  return out.toUtf8();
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
    return svg_with_whole_text_runs(bytes, widget->logicalDpiY());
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

QByteArray offscreen_chart_image(QChart* chart, ImageFormat format) {
  QChartView view(chart);  // owns the chart
  style_chart_view(&view);
  // Never shown: the resize event that showing would deliver is sent by hand, and the chart
  // lays itself out from it.
  view.resize(800, 600);
  QResizeEvent resize(view.size(), QSize());
  QCoreApplication::sendEvent(&view, &resize);
  QCoreApplication::processEvents();
  return widget_image(&view, format, chart_title_text(chart));
}

bool save_widget_image(QWidget* widget, const QString& path, const QString& title,
                       QString* error) {
  const std::string name = path.toStdString();
  const std::optional<ImageFormat> format = image_format_for_name(name);
  if (!format) {
    if (error) *error = QCoreApplication::translate("tesmera::Charts", "ファイル名の拡張子は .png か .svg にしてください: %1").arg(path);
    return false;
  }
  const QByteArray bytes = widget_image(widget, *format, title);
  if (bytes.isEmpty()) {
    if (error) *error = core_text(render_result_text(RenderResult::draw_failed));
    return false;
  }
  // Drawn in memory first, then saved as the report is: a failure keeps the former file.
  const int code = save_file(name, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (code != 0) {
    if (error) *error = core_text(file_error_message(code));
    return false;
  }
  return true;
}

}  // namespace tesmera
