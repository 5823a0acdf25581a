// The charts' fonts and the look of their titles, axes and legends.
#include "chart/qt_charts.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QLegendMarker>

#include "analysis/component_text.h"
#include "chart/chart_internal.h"
#include "qt_common/qt_look.h"
#include "qt_common/qt_texts.h"

namespace tesmera {

using namespace charts::detail;
namespace charts::detail {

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

}  // namespace charts::detail

QFont chart_font(qreal point_size, bool bold) {
  const QStringList faces = font_families();
  QFont font = program_font(point_size, bold);
  // The face this machine has goes first: an SVG names only the first family.
  const QString found = QFontInfo(font).family();
  if (!found.isEmpty() && found != faces.first()) font.setFamilies(QStringList{found} + faces);
  return font;
}

}  // namespace tesmera
