#include "chart/chart_render.h"

#include <QApplication>
#include <QChartView>
#include <QFileInfo>
#include <QResizeEvent>

#include <memory>

#include "analysis/parallel_analysis.h"
#include "app/refusals.h"
#include "chart/qt_charts.h"

namespace tesmera {

int render_chart(ChartKind kind, const AnalysisState& results, int pc_x, int pc_y,
                 const std::string& path) {
  const int n = results.var_count;
  if (results.data_state < kHasResults || !counts_are_usable(results.sample_count, n)) {
    return kRenderNoResults;
  }
  if (kind != ChartKind::scree && (pc_x < 1 || pc_x > n || pc_y < 1 || pc_y > n)) {
    return kRenderBadComponents;
  }
  const QString file = QString::fromStdString(path);
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) return kRenderBadFileName;

  // Charts are widgets: they need a QApplication, and a batch run has no screen.
  std::unique_ptr<QApplication> own_app;
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tesmera-cli";
    static char* argv[] = {name, nullptr};
    own_app = std::make_unique<QApplication>(argc, argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return kRenderNoGui;
  }

  QChart* chart = nullptr;
  switch (kind) {
    case ChartKind::scree: {
      const ParallelAnalysisResult line = parallel_analysis(results);
      chart = build_scree_chart(results, &line);
      break;
    }
    case ChartKind::scores:
      chart = build_score_chart(results, pc_x, pc_y, true);
      break;
    case ChartKind::biplot:
      chart = build_biplot_chart(results, pc_x, pc_y, true);
      break;
  }
  int code = kRenderOk;
  {
    QChartView view(chart);  // owns the chart
    style_chart_view(&view);
    // Never shown: the resize event that showing would deliver is sent by hand, and the
    // chart lays itself out from it.
    view.resize(800, 600);
    QResizeEvent resize(view.size(), QSize());
    QCoreApplication::sendEvent(&view, &resize);
    QCoreApplication::processEvents();
    QString error;
    if (!save_widget_image(&view, file, chart->title(), &error)) code = kRenderWriteFailed;
  }
  return code;
}

std::string render_chart_error_text(int code) {
  switch (code) {
    case kRenderOk: return "";
    case kRenderNoResults: return kNoResultsText;
    case kRenderBadComponents: return "主成分の番号が不正です。";
    case kRenderBadFileName: return "出力ファイル名の拡張子は .png か .svg にしてください。";
    case kRenderWriteFailed: return "グラフのファイルに書き込めません。";
    case kRenderNoGui: return "グラフを描けません (GUI のないアプリケーションです)。";
    default: return "グラフを描けません。";
  }
}

}  // namespace tesmera
