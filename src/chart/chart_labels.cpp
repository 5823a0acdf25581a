// Labels placed clear of one another, of the arrows and of the points, again whenever the plot
// moves; and the variables' arrows with their heads, shared by the biplot and the loading plot.
#include "chart/qt_charts.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>

#include "analysis/label_placement.h"
#include "chart/chart_internal.h"

namespace tesmera {

using namespace charts::detail;

namespace {

// Runs `update` whenever the pixel position of data points can change: a new plot area or a
// new range of any value axis the chart has now.
void follow_plot(QChart* chart, const std::function<void()>& update) {
  // The chart is the context object, so the connections end with it. The lambda holds its own copy
  // of update, which therefore outlives the caller's.
  QObject::connect(chart, &QChart::plotAreaChanged, chart, [update](const QRectF&) { update(); });
  for (QAbstractAxis* axis : chart->axes()) {
    if (auto* value = qobject_cast<QValueAxis*>(axis)) {
      // Axes are looked up once, when this function runs, so the chart must have its axes before
      // follow_plot is called. An axis added later moves the points without an update.
      QObject::connect(value, &QValueAxis::rangeChanged, chart, [update](qreal, qreal) { update(); });
    }
  }
}

// In pixels, whatever the axes' units. The size serves both the drawn head and the box that labels
// keep clear of, so the two change together.
constexpr double kArrowHeadSize = 11.0;

}  // namespace

namespace charts::detail {

// The items are made once, as children of the chart, which deletes them. Nothing is placed here:
// the lambda given to follow_plot does that on the first change of the plot area and repeats it on
// later ones. It keeps copies of the lists but only pointers to the series, so those must stay
// alive as long as the chart does.
void attach_labels(QChart* chart, const QList<ChartLabel>& labels, const LabelObstacles& obstacles) {
  QList<QGraphicsSimpleTextItem*> items;
  QList<QGraphicsLineItem*> leaders;
  for (const ChartLabel& label : labels) {
    auto* item = new QGraphicsSimpleTextItem(label.text, chart);
    item->setFont(label.arrow ? chart_font(10.5) : chart_font(8));
    item->setBrush(label.arrow ? kArrowColor.darker(130) : QColor(0x30, 0x30, 0x30));
    // Names lie above the arrowheads (10), leader lines below them (9).
    item->setZValue(11.0);
    // Hidden until the first placement, since before that the item has no position of its own.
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
  // Half the side, in pixels, of the square that the mark at the anchor fills. An arrow gives 0.5
  // * 11 + 1 = 6.5, a marker of size 10 gives 5.5, and a series that is no scatter series counts
  // as size 7 and gives 4.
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
      // Without a second point there is no tip, and at(1) would read past the end.
      if (arrow->count() < 2) continue;
      const QPointF from = chart->mapToPosition(arrow->at(0), arrow);
      const QPointF to = chart->mapToPosition(arrow->at(1), arrow);
      const double half = 0.5 * kArrowHeadSize + 1.0;  // as half_size of an arrow's label
      // The head's box is 13 pixels square around the tip. The shaft goes in separately as a line,
      // because a box around a slanting shaft would block far more room than the shaft covers.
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
    // Two passes keep the given order within each kind. Labels sample, arrow, sample give the
    // order 1, 0, 2; these indices lead from a placed label back to its items.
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
        // The direction is taken in pixels, where y grows downwards, so it matches the arrow as
        // drawn even when the axes have different scales.
        const QPointF d = p - chart->mapToPosition(label.series->at(0), label.series);
        request.direction = {d.x(), d.y()};
      }
      requests.push_back(request);
    }
    const std::vector<PlacedLabel> placed = place_labels(requests, scene);
    // Results are read by position: placed[k] answers requests[k], which was made for label
    // order[k].
    for (size_t k = 0; k < order.size(); ++k) {
      const qsizetype i = order[k];
      const PlacedLabel& at = placed[k];
      items[i]->setVisible(at.shown);
      leaders[i]->setVisible(at.shown && at.leader);
      if (!at.shown) continue;
      // A text item's bounding rectangle need not start at (0, 0), so its corner is subtracted to
      // bring the visible box onto the placed one.
      items[i]->setPos(QPointF(at.box.left, at.box.top) - items[i]->boundingRect().topLeft());
      if (at.leader) {
        leaders[i]->setLine(at.leader_from.x, at.leader_from.y, at.leader_to.x, at.leader_to.y);
      }
    }
  });
}

// Two lookups lead from a point to its row: part.points gives the position among the drawn rows,
// and rows.rows turns that into the held row. The label's index is the point's place in its
// series, so the series must hold its points in the order of part.points.
QList<ChartLabel> sample_labels(const std::vector<ScoreSeries>& drawn, const Results& results,
                                const PlottedRows& rows) {
  const ScoreRows& scores = results.scores;
  QList<ChartLabel> labels;
  for (const ScoreSeries& part : drawn) {
    for (size_t i = 0; i < part.points.size(); ++i) {
      const size_t row = rows.rows[part.points[i]];
      // Row numbers are stored from 0 and shown from 1: without a label, stored row 41 reads "42".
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

VariableArrows add_variable_arrows(QChart* chart, QValueAxis* ax, QValueAxis* ay,
                                   const std::vector<PlotPoint>& tips,
                                   const std::vector<std::string>& names, double reach) {
  VariableArrows out;
  QList<QGraphicsPolygonItem*> heads;
  for (int v = 1; v <= static_cast<int>(tips.size()); ++v) {
    auto* arrow = new QLineSeries;
    arrow->setObjectName(QStringLiteral("serLoading%1").arg(v));
    // A variable beyond the end of names is called by its number, such as "x3".
    arrow->setName(ix(v) <= names.size() ? QString::fromStdString(names[ix(v - 1)])
                                          : QStringLiteral("x%1").arg(v));
    arrow->append(0.0, 0.0);
    arrow->append(tips[ix(v - 1)].x, tips[ix(v - 1)].y);
    QPen pen(kArrowColor);
    pen.setWidthF(2.0);
    arrow->setPen(pen);
    // The series has to be in the chart before axes can be attached to it and before it has legend
    // markers to hide.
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
  // Runs parallel to out.tip_labels: ends[g] is the tip of the first arrow in bunch g. Later tips
  // are compared with that first one, not with an average. With reach 5 the limit is 0.2, so tips
  // at (1, 1) and (1.1, 1.1), 0.14 apart, share a label.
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
      // An arrow shorter than a pixel has no usable direction, and the division below could be by
      // zero; its head is emptied instead.
      if (length < 1.0) {
        heads[i]->setPolygon(QPolygonF());
        continue;
      }
      const QPointF u = d / length;
      const QPointF normal(-u.y(), u.x());
      // Short arrows get smaller heads so that some shaft stays visible: 100 pixels give the full
      // 11, 20 pixels give 8. The base is 0.9 times as wide as the head is long.
      const double size = std::min(kArrowHeadSize, 0.4 * length);
      const QPointF base = to - u * size;
      heads[i]->setPolygon(QPolygonF({to, base + normal * (size * 0.45),
                                      base - normal * (size * 0.45)}));
    }
  });
  return out;
}

}  // namespace charts::detail

}  // namespace tesmera
