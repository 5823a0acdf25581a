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

// `line` whole when it fits `room`, else its longest start that fits with "…" after it.
QString cut_to_fit(const QFont& font, const QString& line, qreal room) {
  if (title_line_width(font, line) <= room) return line;
  const QString mark = QStringLiteral("\u2026");
  qsizetype low = 0;
  qsizetype high = line.size();
  while (low < high) {
    const qsizetype mid = (low + high + 1) / 2;
    if (title_line_width(font, line.left(mid) + mark) <= room) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  if (low > 0 && line[low - 1].isHighSurrogate()) --low;  // never half a character
  return line.left(low) + mark;
}

// `word` in pieces that each fit `room` (at least one character each): Japanese text breaks
// between any two characters.
QStringList split_to_fit(const QFont& font, const QString& word, qreal room) {
  QStringList pieces;
  QString piece;
  for (qsizetype i = 0; i < word.size(); ++i) {
    QString character(word[i]);
    if (word[i].isHighSurrogate() && i + 1 < word.size()) character += word[++i];
    if (!piece.isEmpty() && title_line_width(font, piece + character) > room) {
      pieces << piece;
      piece.clear();
    }
    piece += character;
  }
  if (!piece.isEmpty()) pieces << piece;
  return pieces;
}

// Qt cuts a title wider than the chart's room from its end, so a sample note on the last line
// would go first and the lines after a too-wide one with it; the margins that keep a plot area
// square narrow that room further. So the title the chart was built with is broken at its
// spaces into lines that fit `room` (a break takes a space's place, so that chart_title_text
// reads the same; a "×" stays with the number after it). A line of the main title that still
// does not fit is cut with "…"; one of the lines after it (a sample's note) is broken between
// characters instead, so that the note is always shown whole.
void fit_title(QChart* chart, qreal room) {
  const QString shown = chart->title();
  const QString given = shown == chart->property(kBrokenTitleProperty).toString()
                            ? chart->property(kGivenTitleProperty).toString()
                            : shown;
  const QFont font = chart->titleFont();
  QStringList lines;
  const QStringList given_lines = given.split(QLatin1String(kTitleBreak));
  for (qsizetype g = 0; g < given_lines.size(); ++g) {
    const QString& line = given_lines[g];
    const qsizetype first = lines.size();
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
    if (g == 0) {
      for (qsizetype i = first; i < lines.size(); ++i) lines[i] = cut_to_fit(font, lines[i], room);
    } else {
      for (qsizetype i = first; i < lines.size(); ++i) {
        if (title_line_width(font, lines[i]) <= room) continue;
        const QStringList pieces = split_to_fit(font, lines[i], room);
        lines.removeAt(i);
        for (qsizetype p = 0; p < pieces.size(); ++p) lines.insert(i + p, pieces[p]);
        i += pieces.size() - 1;
      }
    }
  }
  const QString broken = lines.join(QLatin1String(kTitleBreak));
  chart->setProperty(kGivenTitleProperty, given);
  chart->setProperty(kBrokenTitleProperty, broken);
  if (broken != shown) chart->setTitle(broken);
}

}  // namespace

void fit_plot_area(QChart* chart, const QSizeF& size) {
  if (chart == nullptr) return;
  if (!(size.width() > 0.0) || !(size.height() > 0.0) || chart->layout() == nullptr) return;
  if (!chart->property(kSquarePlotProperty).toBool()) {
    // Only the title to fit, in the room the chart's margins leave it.
    chart->resize(size);
    qreal left = 0.0;
    qreal top = 0.0;
    qreal right = 0.0;
    qreal bottom = 0.0;
    chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
    const QMargins margins = chart->margins();
    fit_title(chart, size.width() - left - right - margins.left() - margins.right());
    return;
  }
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
  // The title as built, not as fit_title broke and cut it for the room it had.
  QString title = chart->title();
  if (title == chart->property(kBrokenTitleProperty).toString()) {
    title = chart->property(kGivenTitleProperty).toString();
  }
  return title.replace(QLatin1String(kTitleBreak), QLatin1String(" "));
}

void ask_square_plot(QChart* chart) { chart->setProperty(kSquarePlotProperty, true); }

}  // namespace tesmera
