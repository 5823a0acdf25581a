// The chart window's side of the large engine's results: the same tabs, drawn from the plain
// chart data of large/large_chart.h by chart/large_charts.h.

#include <QChartView>
#include <QCheckBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QLabel>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValueAxis>

#include "chart/frm_chart.h"
#include "chart/large_charts.h"
#include "chart/qt_charts.h"
#include "large/large_chart.h"
#include "analysis/retention.h"
#include "results/accuracy_check.h"

namespace tesmera {

namespace {

void replace_large_chart(QChartView* view, QChart* chart) {
  QChart* old = view->chart();
  view->setChart(chart);
  fit_plot_area(chart, view->size());
  delete old;
}

}  // namespace

void FrmChart::show_large_results(const Results& results) {
  // A line still being computed belongs to the former results.
  for (PendingLine& line : pending_) line.cancel->store(true);
  line_pending_ = false;
  results_.reset();
  large_ = std::make_unique<const LargeShown>(LargeShown{results});
  fill_pair_choices(static_cast<int>(results.n), false);

  names_ = results_names(results);
  const int n = static_cast<int>(results.n);
  const EigenSummary summary = eigen_summary(results);
  const RetentionCounts counts = retention_counts(summary, nullptr);
  const int suggested = default_components(counts, n, false);

  // The scree plot with the Kaiser line and the suggested K, as the exact one: no
  // parallel-analysis line (it would need the rows), so K is the Kaiser count.
  QChart* scree = build_large_chart(large::large_plot(results, ChartKind::scree, 1, 2));
  if (const auto [ax, ay] = scree_axes(scree); ax != nullptr && ay != nullptr) {
    const double level = kaiser_level(summary);
    if (level * 1.05 > ay->max()) ay->setMax(level * 1.08);
    add_kaiser_line(scree, ax, ay, n, level,
                    kaiser_line_caption(summary.matrix_kind == kCorrelation, level));
  }
  set_suggested_components(scree, suggested, tr("目安 K = %1 (カイザー基準)").arg(suggested));
  replace_large_chart(chvScree_, scree);
  rebuild_large_pair_charts();

  // The loadings tab: K back to the suggested count, the scale as for the exact results.
  line_ = ParallelAnalysisResult{};
  components_chosen_ = false;
  {
    const QSignalBlocker block_k(spnComponents_);
    const QSignalBlocker block_scale(cboLoadingScale_);
    spnComponents_->setRange(1, n);
    spnComponents_->setValue(suggested);
    cboLoadingScale_->setCurrentIndex(results.correlation || correlations_chosen_ ? 1 : 0);
  }
  rebuild_loadings();

  // The accuracy table: the check listing's "item: value" lines.
  const std::string check = format_accuracy_table(check_accuracy(results));
  std::vector<std::pair<QString, QString>> rows;
  std::size_t begin = 0;
  while (begin < check.size()) {
    std::size_t end = check.find('\n', begin);
    if (end == std::string::npos) end = check.size();
    const std::string line = check.substr(begin, end - begin);
    begin = end + 1;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;  // the heading
    rows.emplace_back(QString::fromStdString(line.substr(0, colon)),
                      QString::fromStdString(line.substr(colon + 2)));
  }
  tblAccuracy_->setRowCount(static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    tblAccuracy_->setItem(static_cast<int>(r), 0, new QTableWidgetItem(rows[r].first));
    tblAccuracy_->setItem(static_cast<int>(r), 1, new QTableWidgetItem(rows[r].second));
  }
  tblAccuracy_->resizeColumnToContents(0);

  lblStatus_->setText(tr("大きな表: %1 サンプル、変数 %2").arg(results.sample_count).arg(results.n));
  cmdSave_->setEnabled(true);
  stkChart_->setCurrentWidget(tabChart_);
  tabChart_Change(tabChart_->currentIndex());
}

std::optional<Interpretation> FrmChart::interpret_large_results(
    const InterpretationRequest& request) const {
  if (!large_) return std::nullopt;
  return interpret(large_->results, request);
}

void FrmChart::rebuild_large_pair_charts() {
  if (!large_) return;
  const int pc_x = cboPcX_->currentIndex() + 1;
  const int pc_y = cboPcY_->currentIndex() + 1;
  if (pc_x < 1 || pc_y < 1) return;
  replace_large_chart(chvScores_, build_large_chart(large::large_plot(
                                      large_->results, ChartKind::scores, pc_x, pc_y,
                                      chkCentre_->isChecked())));
  replace_large_chart(chvBiplot_, build_large_chart(large::large_plot(
                                      large_->results, ChartKind::biplot, pc_x, pc_y)));
}

}  // namespace tesmera
