// The score plot, and the scatter series of the rows (one per group) that the biplot draws too.
#include "chart/qt_charts.h"

#include <QCoreApplication>
#include <QLegend>

#include <algorithm>
#include <map>

#include "analysis/component_text.h"
#include "chart/chart_internal.h"
#include "qt_common/qt_texts.h"

namespace tesmera {

using namespace charts::detail;

namespace charts::detail {

// Each set's points hold positions in drawn.rows, not row numbers of the results, so the same
// number finds the row in drawn.rows and its point in the list that score_plot_data returns beside
// it. Without groups, or when the group list does not match the scores in length, all the
// positions go into the one set serScores.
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
    // The map remembers where each group's set stands in `sets`; emplace leaves an existing entry
    // alone, so sets.size() becomes the index just when the group is new. Drawn rows of groups B,
    // A, B give serGroup1 for B with positions 0 and 2, and serGroup2 for A with position 1.
    const auto [at, added] = seen.emplace(group, sets.size());
    if (added) {
      sets.push_back({QStringLiteral("serGroup%1").arg(sets.size() + 1), QString::fromStdString(group),
                      {}});
    }
    sets[at->second].points.push_back(i);
  }
  return sets;
}

// `at` must be in the order of the drawn rows, since the positions in the sets index it unchecked.
// Both axes must already belong to the chart, because a series can be attached just to axes of its
// own chart. The returned entries keep the positions next to the series, so that labels can be
// matched to points.
std::vector<ScoreSeries> add_score_series(QChart* chart, QValueAxis* ax, QValueAxis* ay,
                                          const std::vector<PlotPoint>& at,
                                          const std::vector<SampleSet>& sets, int alpha) {
  std::vector<ScoreSeries> added;
  // Groups but no rows drawn give no sets at all: nothing to add.
  if (sets.empty()) return added;
  // A single group still counts as grouped, told by its object name, so it keeps its group colour
  // and its legend entry.
  const bool grouped = sets.size() > 1 || sets.front().object_name != QLatin1String("serScores");
  for (size_t g = 0; g < sets.size(); ++g) {
    auto* series = new QScatterSeries;
    series->setObjectName(sets[g].object_name);
    series->setName(sets[g].name);
    const size_t colours = std::size(kGroupColors);
    QColor colour = grouped ? kGroupColors[g % colours] : kScoreColor;
    // The shape changes after each full round of colours: with c colours, groups 0 to c-1 share
    // the first shape and group c takes the first colour again with the second shape.
    series->setMarkerShape(grouped ? kGroupShapes[(g / colours) % std::size(kGroupShapes)]
                                   : QScatterSeries::MarkerShapeCircle);
    series->setMarkerSize(7.0);
    // Taken before the alpha is set, so the border stays opaque when the fill is translucent.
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

QString title_with_note(const QString& title, const PlottedRows& drawn) {
  const QString note = plotted_rows_note(drawn);
  return note.isEmpty() ? title : title + QLatin1String(kTitleBreak) + note;
}

}  // namespace charts::detail

QString plotted_rows_note(const PlottedRows& drawn) {
  if (!drawn.sampled()) return QString();
  return QCoreApplication::translate("tesmera::Charts", "(%1 行から無作為に選んだ %2 行)")
      .arg(drawn.kept)
      .arg(drawn.rows.size());
}

QChart* build_score_chart(const Results& results, int pc_x, int pc_y, bool labels,
                          const ScoreChartOptions& options) {
  // Only the covariance kind's scores sit away from the origin; the correlation kind's are
  // centred already, and subtracting their rounding-sized means would only move them by it.
  const bool centre = options.centred && !results.correlation;
  const ScorePlotData data = score_plot_data(results, pc_x, pc_y, centre);
  QChart* chart = new_chart(title_with_note(
      core_text(score_chart_title(static_cast<int16_t>(results.matrix_kind()), centre)), data.drawn));
  // With no points the range stays 0 to 0 and is left to padded. Otherwise the first point
  // replaces the zeros, so that the origin is not forced into the range of scores lying far from
  // it.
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
  // Changes the four limits in place, so it has to run before the axes are built from them.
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

}  // namespace tesmera
