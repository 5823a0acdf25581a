#pragma once
// frmChart: the charts of the last successful run, of either analysis and any size, in five tabs (scree plot with the Kaiser and
// parallel-analysis lines and the suggested number of components, principal component scores,
// biplot, loadings, accuracy table), each of which can be saved as PNG or SVG; the score tab
// also copies the scores to the clipboard as tab-separated text, and the loading tab its table.
// The loading tab shows the interpretation of the results (analysis/interpretation.h) for the K
// chosen in its spin box, unrotated or varimax-rotated, as a coloured table and a loading plot. The window keeps its own copy of the results, so it can stay open and
// follow every new run: the caller hands each successful run to show_results(), and tells it
// through clear_results() when the results no longer belong to the data (data state below 2):
// the window then shows "解がありません。" instead of the charts until the next run.
// The parallel-analysis line is the one the results carry, else computed on a worker thread
// where results/parallel_line.h can (the window stays responsive and the line appears when it is
// ready: signal parallel_line_ready), else there is none. A table of more rows than
// kMaxPlotPoints has a sample of them on the score plot and the biplot, which their titles say.

#include <QFutureWatcher>
#include <QWidget>

#include "core/language.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "results/accuracy_check.h"
#include "analysis/interpretation.h"
#include "analysis/loading_table.h"
#include "analysis/parallel_analysis.h"
#include "core/data_names.h"
#include "results/results.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace tesmera {

/// Where the chart window asks the user: the file name to save to and the error box. The
/// defaults are the real dialogs; tests answer them directly.
struct ChartWindowPorts {
  /// Returns the chosen name, "" when cancelled; `selected_filter` in and out.
  std::function<QString(QWidget* parent, const QString& title, const QString& default_name,
                        const QString& filters, QString* selected_filter)>
      save_file_name;
  std::function<void(QWidget* parent, const QString& message)> show_error;
};

class FrmChart : public QWidget {
  Q_OBJECT

 public:
  /// Tab indices.
  static constexpr int kTabScree = 0;
  static constexpr int kTabScores = 1;
  static constexpr int kTabBiplot = 2;
  static constexpr int kTabLoadings = 3;
  static constexpr int kTabAccuracy = 4;

  explicit FrmChart(QWidget* parent = nullptr);
  ~FrmChart() override;

  /// Shows the results of a successful run of either analysis (for the exact one,
  /// results_from_state gives them), with the names, labels and groups they hold.
  void show_results(const Results& results);
  /// The language the copied tables are written in: the windows' own.
  void set_language(Language language) { language_ = language; }

  /// Forgets the results: every chart and the accuracy table are emptied and the window says
  /// "解がありません。" (lblNoResults) until show_results() is called again.
  void clear_results();

  /// True while the window holds results to show.
  bool has_results() const { return results_ != nullptr; }

  /// Writes tab `index` as it looks now: SVG when `path` ends in .svg, PNG when in .png.
  bool save_tab(int index, const QString& path, QString* error = nullptr);

  /// The scores of every component of the rows the results hold (every kept row while they fit
  /// in memory, else the plot sample): a header row (サンプル, 主成分1, ...) and one row per held
  /// row headed by its label, fields separated by tabs, each line ending in "\n".
  QString scores_text() const;

  /// The loading table as tab-separated text, as the loading tab shows it now (its K, rotated
  /// or not, units or correlations): see loading_table_text. Empty without results.
  QString loadings_text() const;

  /// The interpretation the loading tab shows; none without results.
  const std::optional<Interpretation>& interpretation() const { return interpretation_; }

  /// The table the loading tab shows; none without results.
  const std::optional<LoadingTable>& loading_table_shown() const { return table_; }

  /// Replaces the dialogs the window asks through.
  void set_ports(ChartWindowPorts ports);

  /// True while the parallel-analysis line of the latest results is being computed.
  bool parallel_line_pending() const;

 signals:
  void parallel_line_ready();

 private slots:
  void cmdSave_Click();
  void cmdCopyScores_Click();
  void cboPc_Change();
  void tabChart_Change(int index);
  void spnComponents_Change(int components);
  void cmdCopyLoadings_Click();

 private:
  Language language_ = Language::japanese;
  void rebuild_pair_charts();
  void rebuild_loadings();
  void mark_suggested_components();
  void fill_accuracy_table();
  /// The line the suggested K and the scree plot go by now: none when there is none to wait for.
  const ParallelAnalysisResult* line_shown() const;
  void fill_pair_choices(int n, bool labels);
  void start_parallel_line();
  void parallel_line_done();
  QWidget* tab_widget_for(int index) const;

  ChartWindowPorts ports_;
  std::unique_ptr<const Results> results_;
  DataNames names_;  ///< the variable names of the results, for the loading table
  bool line_pending_ = false;
  bool line_expected_ = false;  ///< the results carry a line or one is computed for them
  ParallelAnalysisResult line_;  ///< the latest results' line once done (else no_data)
  std::optional<Interpretation> interpretation_;
  std::optional<LoadingTable> table_;
  bool components_chosen_ = false;  ///< the user set K: a new line does not move it
  bool correlations_chosen_ = false;  ///< the user chose 変数との相関 for the covariance kind

  struct PendingLine {
    QFuture<ParallelAnalysisResult> future;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  std::vector<PendingLine> pending_;
  QFutureWatcher<ParallelAnalysisResult> watcher_;

  QStackedWidget* stkChart_ = nullptr;  ///< the tabs, or lblNoResults_ when there are no results
  QLabel* lblNoResults_ = nullptr;
  QTabWidget* tabChart_ = nullptr;
  QChartView* chvScree_ = nullptr;
  QChartView* chvScores_ = nullptr;
  QChartView* chvBiplot_ = nullptr;
  QTableWidget* tblAccuracy_ = nullptr;
  QComboBox* cboPcX_ = nullptr;
  QComboBox* cboPcY_ = nullptr;
  QCheckBox* chkLabels_ = nullptr;
  QCheckBox* chkCentre_ = nullptr;  ///< 平均を引く: centred scores on the score tab
  QCheckBox* chkEqual_ = nullptr;   ///< 等尺: equal units across and up (scores and biplot)
  QPushButton* cmdCopyScores_ = nullptr;
  QPushButton* cmdSave_ = nullptr;
  QLabel* lblStatus_ = nullptr;

  // The loading tab.
  QWidget* tabLoadings_ = nullptr;
  QWidget* wgtLoadingsPicture_ = nullptr;  ///< what is saved: title, table and plot
  QLabel* lblLoadingsTitle_ = nullptr;
  QTableWidget* tblLoadings_ = nullptr;
  QLabel* lblLoadingNotes_ = nullptr;
  QChartView* chvLoadings_ = nullptr;
  QSpinBox* spnComponents_ = nullptr;
  QLabel* lblRetention_ = nullptr;
  QCheckBox* chkVarimax_ = nullptr;
  QComboBox* cboLoadingScale_ = nullptr;  ///< units or correlations (covariance kind only)
  QComboBox* cboLoadX_ = nullptr;
  QComboBox* cboLoadY_ = nullptr;
  QPushButton* cmdCopyLoadings_ = nullptr;
};

}  // namespace tesmera
