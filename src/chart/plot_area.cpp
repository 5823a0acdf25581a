// The square plot area of the charts with equal units, kept at every resize of the view, and
// the title broken into lines that fit beside it.
#include "chart/qt_charts.h"

#include <QBrush>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>

#include <cmath>
#include <cstdlib>

#include "chart/chart_internal.h"

namespace tesmera {

using namespace charts::detail;

namespace {

// The title a chart was built with, and the one fit_title last made of it.
constexpr const char* kGivenTitleProperty = "tesmeraGivenTitle";
constexpr const char* kBrokenTitleProperty = "tesmeraBrokenTitle";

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

QString chart_title_text(const QChart* chart) {
  QString title = chart->title();
  return title.replace(QLatin1String(kTitleBreak), QLatin1String(" "));
}

void ask_square_plot(QChart* chart) { chart->setProperty(kSquarePlotProperty, true); }

}  // namespace tesmera
