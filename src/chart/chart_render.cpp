/*
 * Turns a results record into the bytes of a chart image, and on request into a file. render_chart
 * settles the format from the file name, has render_chart_image build and draw the chart in
 * memory, and saves only once that has succeeded. A failure at one step ends the call with its own
 * code, so a chart that can't be drawn never touches the file.
 */
#include "chart/chart_render.h"

#include <QApplication>

#include <memory>

#include "chart/qt_charts.h"
#include "files/atomic_file.h"
#include "results/chart_data.h"
#include "results/parallel_line.h"

namespace tesmera {

RenderResult render_chart_image(ChartKind kind, const Results& results, int pc_x, int pc_y,
                                ImageFormat format, std::string& bytes) {
  bytes.clear();
  if (!chartable(results)) return RenderResult::no_results;
  const auto n = static_cast<int>(results.n);
  // Component numbers count from 1. The scree plot uses no pair, so its numbers go unchecked.
  if (kind != ChartKind::scree && (pc_x < 1 || pc_x > n || pc_y < 1 || pc_y > n)) {
    return RenderResult::bad_components;
  }

  // Charts are widgets: they need a QApplication, and a batch run has no screen.
  std::unique_ptr<QApplication> own_app;
  if (QCoreApplication::instance() == nullptr) {
    // The platform is read when the QApplication is constructed, so the variable must be set
    // before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, hence static
    // storage.
    static int argc = 1;
    static char name[] = "tesmera-plot";
    static char* argv[] = {name, nullptr};
    own_app = std::make_unique<QApplication>(argc, argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return RenderResult::no_gui;
  }

  QChart* chart = nullptr;
  switch (kind) {
    case ChartKind::scree: {
      const std::optional<ParallelAnalysisResult> line = parallel_line_for(results);
      chart = build_scree_chart(results, line ? &*line : nullptr);
      break;
    }
    case ChartKind::scores:
      chart = build_score_chart(results, pc_x, pc_y, true);
      break;
    case ChartKind::biplot:
      chart = build_biplot_chart(results, pc_x, pc_y, true);
      break;
  }
  const QByteArray image = offscreen_chart_image(chart, format);
  // An empty image is the sign of failure; bytes stays empty then, as cleared at the start.
  if (image.isEmpty()) return RenderResult::draw_failed;
  bytes.assign(image.constData(), static_cast<size_t>(image.size()));
  return RenderResult::ok;
}

RenderResult render_chart(ChartKind kind, const Results& results, int pc_x, int pc_y,
                          const std::string& path, int* file_code) {
  if (file_code) *file_code = 0;
  const std::optional<ImageFormat> format = image_format_for_name(path);
  if (!format) return RenderResult::bad_file_name;
  std::string bytes;
  const RenderResult result = render_chart_image(kind, results, pc_x, pc_y, *format, bytes);
  if (result != RenderResult::ok) return result;
  if (const int code = save_file(path, bytes); code != 0) {
    if (file_code) *file_code = code;
    return RenderResult::file_error;
  }
  return RenderResult::ok;
}

}  // namespace tesmera
