// A chart or any widget drawn in memory as SVG or PNG, and saved to a file.
#include "chart/qt_charts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QSvgGenerator>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/xml_text.h"
#include "files/atomic_file.h"
#include "files/file_errors.h"
#include "qt_common/qt_look.h"
#include "qt_common/qt_texts.h"

namespace tesmera {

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
    // Labels and names come from the data: a control character in one would leave a document
    // that no XML reader takes (the runs below could not be read either).
    const std::string allowed = xml_allowed_text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return svg_with_whole_text_runs(QByteArray(allowed.data(), static_cast<qsizetype>(allowed.size())),
                                    widget->logicalDpiY());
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
