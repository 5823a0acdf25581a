/*
 * Presents one run's results as five tabs (scree plot, scores, biplot, loadings, accuracy) and
 * saves or copies what they show. show_results keeps its own copy of the results, fills the tabs
 * from it and, when the results carry no parallel-analysis line but one can be computed, starts a
 * worker; parallel_line_done brings the worker's line into the scree plot and the loadings.
 * Changes to the controls rebuild the charts from the kept copy, and clear_results empties the
 * window again. Code that sets a control itself blocks its signals, so that the change isn't taken
 * for the user's and nothing is drawn twice.
 */
#include "chart/frm_chart.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "analysis/refusals.h"
#include "analysis/retention.h"
#include "core/analysis_state.h"
#include "files/score_table.h"
#include "core/data_names.h"
#include "core/table_index.h"
#include "chart/qt_charts.h"
#include "qt_common/qt_texts.h"
#include "results/chart_data.h"
#include "results/parallel_line.h"

namespace tesmera {

namespace {

// Sample labels on every point stop being readable beyond a couple of hundred points.
constexpr int kLabelledSamples = 200;

QChartView* new_chart_view(const char* name) {
  auto* view = new QChartView;
  view->setObjectName(QLatin1String(name));
  style_chart_view(view);
  view->setMinimumSize(480, 360);
  return view;
}

// setChart hands the former chart back to the caller, so it is deleted here, and only after the
// view has let go of it.
void replace_chart(QChartView* view, QChart* chart) {
  QChart* old = view->chart();
  view->setChart(chart);
  fit_plot_area(chart, view->size());  // the view has its size already: no resize will come
  delete old;
}

// Indexed by tab number, so the order must be that of the addTab calls in the constructor.
const char* const kDefaultNames[] = {"scree.png", "scores.png", "biplot.png", "loadings.png",
                                     "accuracy.png"};

QColor qt_colour(Rgb c) { return QColor(c.r, c.g, c.b); }

// The accuracy tab's rows, each as a heading and a value, the headings translated where they
// are marked: the one check of every results record.
std::vector<std::pair<QString, QString>> accuracy_table_rows(const Results& r) {
  std::vector<std::pair<QString, QString>> rows;
  for (const AccuracyRow& row : accuracy_rows(check_accuracy(r))) {
    rows.emplace_back(core_text(row.label), core_text(row.value));
  }
  return rows;
}

}  // namespace

// Builds the widgets with their starting values first and connects the signals afterwards, so
// setting up doesn't run the handlers. The window starts on the "no results" page, with the
// controls that need results disabled.
FrmChart::FrmChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmChart"));
  setWindowTitle(tr("グラフ"));
  setFont(chart_font(9));

  stkChart_ = new QStackedWidget(this);
  stkChart_->setObjectName(QStringLiteral("stkChart"));
  lblNoResults_ = new QLabel(core_text(kNoResultsText));
  lblNoResults_->setObjectName(QStringLiteral("lblNoResults"));
  lblNoResults_->setAlignment(Qt::AlignCenter);
  lblNoResults_->setFont(chart_font(14));
  lblNoResults_->setAutoFillBackground(true);
  lblNoResults_->setStyleSheet(QStringLiteral("background: white; color: #404044;"));
  tabChart_ = new QTabWidget;
  tabChart_->setObjectName(QStringLiteral("tabChart"));
  chvScree_ = new_chart_view("chvScree");
  chvScores_ = new_chart_view("chvScores");
  chvBiplot_ = new_chart_view("chvBiplot");

  tblAccuracy_ = new QTableWidget(0, 2);
  tblAccuracy_->setObjectName(QStringLiteral("tblAccuracy"));
  tblAccuracy_->setHorizontalHeaderLabels({tr("項目"), tr("値")});
  tblAccuracy_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblAccuracy_->verticalHeader()->hide();
  tblAccuracy_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tblAccuracy_->horizontalHeader()->setStretchLastSection(true);
  tblAccuracy_->setAlternatingRowColors(true);

  // The order in which tabs are added fixes their indices, which the kTab constants and
  // kDefaultNames rely on.
  tabChart_->addTab(chvScree_, tr("スクリープロット"));
  tabChart_->addTab(chvScores_, tr("主成分得点"));
  tabChart_->addTab(chvBiplot_, tr("バイプロット"));
  // The loading tab: K and the retention counts, rotation, units or correlations and the pair
  // of the plot above; the picture that is saved (title, table, plot) below.
  tabLoadings_ = new QWidget;
  tabLoadings_->setObjectName(QStringLiteral("tabLoadings"));
  auto* lblComponents = new QLabel(tr("主成分の数 K:"));
  spnComponents_ = new QSpinBox;
  spnComponents_->setObjectName(QStringLiteral("spnComponents"));
  // A range of one value until show_results knows the number of components.
  spnComponents_->setRange(1, 1);
  lblComponents->setBuddy(spnComponents_);
  lblRetention_ = new QLabel;
  lblRetention_->setObjectName(QStringLiteral("lblRetention"));
  lblRetention_->setToolTip(tr("残す主成分の数の目安: 固有値が 1 (分散共分散行列では固有値の平均) を"
                               "超える数、平行分析の線を超える数、累積寄与率が 80% に届く数"));
  chkVarimax_ = new QCheckBox(tr("バリマックス回転"));
  chkVarimax_->setObjectName(QStringLiteral("chkVarimax"));
  chkVarimax_->setToolTip(tr("最初の K 個の主成分の負荷量をバリマックス法で回転します (K が 2 以上のとき)"));
  auto* lblScale = new QLabel(tr("表示:"));
  cboLoadingScale_ = new QComboBox;
  cboLoadingScale_->setObjectName(QStringLiteral("cboLoadingScale"));
  cboLoadingScale_->addItem(tr("負荷量 (変数の単位)"));
  cboLoadingScale_->addItem(tr("変数との相関"));
  lblScale->setBuddy(cboLoadingScale_);
  auto* lblLoadX = new QLabel(tr("横軸:"));
  cboLoadX_ = new QComboBox;
  cboLoadX_->setObjectName(QStringLiteral("cboLoadX"));
  auto* lblLoadY = new QLabel(tr("縦軸:"));
  cboLoadY_ = new QComboBox;
  cboLoadY_->setObjectName(QStringLiteral("cboLoadY"));
  lblLoadX->setBuddy(cboLoadX_);
  lblLoadY->setBuddy(cboLoadY_);
  for (QComboBox* box : {cboLoadX_, cboLoadY_}) box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cmdCopyLoadings_ = new QPushButton(tr("表をコピー(&T)"));
  cmdCopyLoadings_->setObjectName(QStringLiteral("cmdCopyLoadings"));

  auto* k_row = new QHBoxLayout;
  k_row->addWidget(lblComponents);
  k_row->addWidget(spnComponents_);
  k_row->addSpacing(8);
  k_row->addWidget(lblRetention_, 1);
  k_row->addWidget(chkVarimax_);
  auto* view_row = new QHBoxLayout;
  view_row->addWidget(lblScale);
  view_row->addWidget(cboLoadingScale_);
  view_row->addSpacing(12);
  view_row->addWidget(lblLoadX);
  view_row->addWidget(cboLoadX_);
  view_row->addSpacing(12);
  view_row->addWidget(lblLoadY);
  view_row->addWidget(cboLoadY_);
  view_row->addStretch(1);
  view_row->addWidget(cmdCopyLoadings_);

  // The title, table, notes and plot have a widget of their own because that widget is what gets
  // saved; the controls above it stay out of the picture.
  wgtLoadingsPicture_ = new QWidget;
  wgtLoadingsPicture_->setObjectName(QStringLiteral("wgtLoadingsPicture"));
  wgtLoadingsPicture_->setAutoFillBackground(true);
  wgtLoadingsPicture_->setStyleSheet(QStringLiteral("#wgtLoadingsPicture { background: white; }"));
  lblLoadingsTitle_ = new QLabel;
  lblLoadingsTitle_->setObjectName(QStringLiteral("lblLoadingsTitle"));
  lblLoadingsTitle_->setFont(chart_font(11));
  lblLoadingsTitle_->setWordWrap(true);
  tblLoadings_ = new QTableWidget(0, 0);
  tblLoadings_->setObjectName(QStringLiteral("tblLoadings"));
  tblLoadings_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblLoadings_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tblLoadings_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lblLoadingNotes_ = new QLabel;
  lblLoadingNotes_->setObjectName(QStringLiteral("lblLoadingNotes"));
  lblLoadingNotes_->setWordWrap(true);
  chvLoadings_ = new_chart_view("chvLoadings");
  chvLoadings_->setMinimumSize(300, 300);
  auto* table_column = new QVBoxLayout;
  table_column->setContentsMargins(0, 0, 0, 0);
  table_column->addWidget(lblLoadingsTitle_);
  table_column->addWidget(tblLoadings_, 1);
  table_column->addWidget(lblLoadingNotes_);
  table_column->addStretch(0);
  auto* picture_layout = new QHBoxLayout(wgtLoadingsPicture_);
  picture_layout->setContentsMargins(6, 6, 6, 6);
  picture_layout->addLayout(table_column, 0);
  picture_layout->addWidget(chvLoadings_, 1);
  auto* loadings_layout = new QVBoxLayout(tabLoadings_);
  loadings_layout->addLayout(k_row);
  loadings_layout->addLayout(view_row);
  loadings_layout->addWidget(wgtLoadingsPicture_, 1);

  tabChart_->addTab(tabLoadings_, tr("負荷量"));
  tabChart_->addTab(tblAccuracy_, tr("精度"));

  auto* pair_row = new QHBoxLayout;
  auto* lblX = new QLabel(tr("横軸:"));
  cboPcX_ = new QComboBox;
  cboPcX_->setObjectName(QStringLiteral("cboPcX"));
  auto* lblY = new QLabel(tr("縦軸:"));
  cboPcY_ = new QComboBox;
  cboPcY_->setObjectName(QStringLiteral("cboPcY"));
  lblX->setBuddy(cboPcX_);
  lblY->setBuddy(cboPcY_);
  chkLabels_ = new QCheckBox(tr("サンプル名を表示"));
  chkLabels_->setObjectName(QStringLiteral("chkLabels"));
  chkCentre_ = new QCheckBox(tr("平均を引く"));
  chkCentre_->setObjectName(QStringLiteral("chkCentre"));
  chkCentre_->setToolTip(tr("分散共分散行列の得点から各主成分の平均を引いて描きます"));
  chkEqual_ = new QCheckBox(tr("等尺"));
  chkEqual_->setObjectName(QStringLiteral("chkEqual"));
  chkEqual_->setToolTip(tr("横軸と縦軸の 1 目盛りを同じ長さにします"));
  chkEqual_->setChecked(true);
  cmdCopyScores_ = new QPushButton(tr("得点をコピー(&C)"));
  cmdCopyScores_->setObjectName(QStringLiteral("cmdCopyScores"));
  pair_row->addWidget(lblX);
  pair_row->addWidget(cboPcX_);
  pair_row->addSpacing(12);
  pair_row->addWidget(lblY);
  pair_row->addWidget(cboPcY_);
  pair_row->addSpacing(12);
  pair_row->addWidget(chkLabels_);
  pair_row->addWidget(chkCentre_);
  pair_row->addWidget(chkEqual_);
  pair_row->addStretch(1);
  pair_row->addWidget(cmdCopyScores_);

  auto* button_row = new QHBoxLayout;
  lblStatus_ = new QLabel;
  lblStatus_->setObjectName(QStringLiteral("lblStatus"));
  cmdSave_ = new QPushButton(tr("保存(&S)..."));
  cmdSave_->setObjectName(QStringLiteral("cmdSave"));
  auto* cmdClose = new QPushButton(tr("閉じる"));
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  button_row->addWidget(lblStatus_, 1);
  button_row->addWidget(cmdSave_);
  button_row->addWidget(cmdClose);

  auto* layout = new QVBoxLayout(this);
  stkChart_->addWidget(tabChart_);
  stkChart_->addWidget(lblNoResults_);
  stkChart_->setCurrentWidget(lblNoResults_);
  layout->addWidget(stkChart_, 1);
  layout->addLayout(pair_row);
  layout->addLayout(button_row);

  connect(cmdSave_, &QPushButton::clicked, this, &FrmChart::cmdSave_Click);
  connect(cmdCopyScores_, &QPushButton::clicked, this, &FrmChart::cmdCopyScores_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
  // The pair boxes and the three check boxes share one slot, since each of them calls for the same
  // redraw of the score chart and the biplot.
  connect(cboPcX_, &QComboBox::currentIndexChanged, this, &FrmChart::cboPc_Change);
  connect(cboPcY_, &QComboBox::currentIndexChanged, this, &FrmChart::cboPc_Change);
  connect(chkLabels_, &QCheckBox::toggled, this, &FrmChart::cboPc_Change);
  connect(chkCentre_, &QCheckBox::toggled, this, &FrmChart::cboPc_Change);
  connect(chkEqual_, &QCheckBox::toggled, this, &FrmChart::cboPc_Change);
  connect(tabChart_, &QTabWidget::currentChanged, this, &FrmChart::tabChart_Change);
  connect(spnComponents_, &QSpinBox::valueChanged, this, &FrmChart::spnComponents_Change);
  connect(chkVarimax_, &QCheckBox::toggled, this, &FrmChart::rebuild_loadings);
  connect(cboLoadingScale_, &QComboBox::currentIndexChanged, this, &FrmChart::rebuild_loadings);
  // activated comes only from the user's choice, unlike currentIndexChanged. So the index that
  // show_results sets for a correlation run doesn't overwrite what the user chose for covariance
  // runs.
  connect(cboLoadingScale_, &QComboBox::activated, this,
          [this](int index) { correlations_chosen_ = index == 1; });
  connect(cboLoadX_, &QComboBox::currentIndexChanged, this, &FrmChart::rebuild_loadings);
  connect(cboLoadY_, &QComboBox::currentIndexChanged, this, &FrmChart::rebuild_loadings);
  connect(cmdCopyLoadings_, &QPushButton::clicked, this, &FrmChart::cmdCopyLoadings_Click);
  // The watcher lives in the window's thread, so parallel_line_done runs there and may touch the
  // widgets.
  connect(&watcher_, &QFutureWatcher<ParallelAnalysisResult>::finished, this,
          &FrmChart::parallel_line_done);

  // Dialogs are reached through replaceable functions; these are the defaults until set_ports puts
  // others in their place.
  ports_.save_file_name = [](QWidget* owner, const QString& title, const QString& default_name,
                             const QString& filters, QString* selected_filter) {
    return QFileDialog::getSaveFileName(owner, title, default_name, filters, selected_filter);
  };
  ports_.show_error = [](QWidget* owner, const QString& message) {
    QMessageBox::critical(owner, QStringLiteral("error"), message);
  };

  resize(860, 680);
  // Called by hand because the tab hasn't changed since the connection was made; with no results
  // it disables the controls that depend on them.
  tabChart_Change(tabChart_->currentIndex());
  cmdSave_->setEnabled(false);
  cmdCopyScores_->setEnabled(false);
}

// Two loops, so that all workers are told to stop before the first wait. Cancelling and waiting
// one at a time would let the later ones run on meanwhile.
FrmChart::~FrmChart() {
  // The worker threads copy their inputs; stop them and wait so none outlives the window.
  for (PendingLine& line : pending_) line.cancel->store(true);
  for (PendingLine& line : pending_) line.future.waitForFinished();
}

// The order matters: the kept copy, the pair boxes and the line must be in place before the charts
// are built from them, and K must be set before rebuild_loadings reads it. A worker is started
// last, once the window shows everything that doesn't depend on its line.
void FrmChart::show_results(const Results& results) {
  // A line still being computed belongs to the former results.
  for (PendingLine& line : pending_) line.cancel->store(true);
  line_pending_ = false;
  results_ = std::make_unique<const Results>(results);
  const int n = static_cast<int>(results_->n);
  names_ = DataNames{};
  names_.variable_names = results_->variable_names;
  // Labels start ticked for up to 200 plotted rows and unticked from 201, whatever the box showed
  // for the former results.
  fill_pair_choices(n, plotted_rows(*results_).size() <= static_cast<size_t>(kLabelledSamples));

  const std::optional<ParallelAnalysisResult> carried = carried_parallel_line(*results_);
  // Without a carried line, line_ is reset to a default result, so nothing of the former run's
  // line remains. line_expected_ is also true when a line can still be computed, while the scree
  // plot gets a line only if one is there already.
  line_ = carried.value_or(ParallelAnalysisResult{});
  line_expected_ = carried.has_value() || parallel_line_computable(*results_);
  replace_chart(chvScree_, build_scree_chart(*results_, carried ? &line_ : nullptr));
  rebuild_pair_charts();

  // A new run: K goes back to the suggested count, the rotation is kept when it still fits.
  components_chosen_ = false;
  {
    // Setting the range or the value would otherwise reach spnComponents_Change, which would
    // record K as the user's choice and keep the computed line from updating it.
    const QSignalBlocker block_k(spnComponents_);
    const QSignalBlocker block_scale(cboLoadingScale_);
    spnComponents_->setRange(1, n);
    const ParallelAnalysisResult none;
    spnComponents_->setValue(default_components(
        retention_counts(eigen_summary(*results_), carried ? &line_ : &none), n, false));
    // The correlation kind's loadings are correlations; the covariance kind shows what the
    // user last chose for it, units at first.
    cboLoadingScale_->setCurrentIndex(results_->correlation || correlations_chosen_ ? 1 : 0);
  }
  // Needed even if K is the same as before, because the blocked signals haven't rebuilt the tab
  // for the new results.
  rebuild_loadings();
  fill_accuracy_table();

  cmdSave_->setEnabled(true);
  stkChart_->setCurrentWidget(tabChart_);
  // The current tab is usually unchanged, so no signal would come; the call enables the controls
  // now that there are results.
  tabChart_Change(tabChart_->currentIndex());
  if (carried) {
    lblStatus_->setText(parallel_line_caption(line_));
  } else if (line_expected_) {
    start_parallel_line();
  } else {
    lblStatus_->setText(tr("%1 サンプル、変数 %2").arg(results_->sample_count).arg(results_->n));
  }
}

void FrmChart::fill_accuracy_table() {
  // The rows are computed from the kept results each time. setItem gives the table ownership of
  // the new items and deletes those they replace.
  const std::vector<std::pair<QString, QString>> rows = accuracy_table_rows(*results_);
  tblAccuracy_->setRowCount(static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    tblAccuracy_->setItem(static_cast<int>(r), 0, new QTableWidgetItem(rows[r].first));
    tblAccuracy_->setItem(static_cast<int>(r), 1, new QTableWidgetItem(rows[r].second));
  }
  tblAccuracy_->resizeColumnToContents(0);
}

// Null says that no line can be had for these results. While one is being computed the pointer is
// to the default result in line_, so callers must not take a pointer that isn't null for a
// finished line.
const ParallelAnalysisResult* FrmChart::line_shown() const {
  return line_expected_ ? &line_ : nullptr;
}

// Keep the chosen pair while the new results have those components; else 1 and 2.
void FrmChart::fill_pair_choices(int n, bool labels) {
  // The indices are read before the boxes are cleared. With the pair 3 and 4 chosen, five
  // components keep it, but three send both boxes back to 1 and 2. An empty box gives 0, which
  // would pass the comparison with n, hence the test of count. With a single component both axes
  // show it. The signals are blocked, so the caller has to redraw the pair charts itself.
  const int old_x = cboPcX_->currentIndex() + 1;
  const int old_y = cboPcY_->currentIndex() + 1;
  const bool keep = cboPcX_->count() > 0 && old_x <= n && old_y <= n;
  const QSignalBlocker block_x(cboPcX_);
  const QSignalBlocker block_y(cboPcY_);
  const QSignalBlocker block_labels(chkLabels_);
  cboPcX_->clear();
  cboPcY_->clear();
  for (int k = 1; k <= n; ++k) {
    cboPcX_->addItem(tr("主成分%1").arg(k));
    cboPcY_->addItem(tr("主成分%1").arg(k));
  }
  cboPcX_->setCurrentIndex(keep ? old_x - 1 : 0);
  cboPcY_->setCurrentIndex(keep ? old_y - 1 : std::min(1, n - 1));
  chkLabels_->setChecked(labels);
}

// Cancelled workers stay in pending_, so that the destructor can still wait for them. If one
// reports after this, parallel_line_done finds no results and leaves the window alone.
void FrmChart::clear_results() {
  // A line still being computed belongs to the results that are gone.
  for (PendingLine& line : pending_) line.cancel->store(true);
  line_pending_ = false;
  results_.reset();
  line_expected_ = false;
  for (QChartView* view : {chvScree_, chvScores_, chvBiplot_, chvLoadings_}) {
    replace_chart(view, new QChart);
  }
  tblAccuracy_->setRowCount(0);
  interpretation_.reset();
  table_.reset();
  line_ = ParallelAnalysisResult{};
  // clear removes the cells and headings but keeps the table's dimensions, so the counts are set
  // to zero as well.
  tblLoadings_->clear();
  tblLoadings_->setRowCount(0);
  tblLoadings_->setColumnCount(0);
  lblLoadingsTitle_->clear();
  lblLoadingNotes_->clear();
  lblRetention_->clear();
  {
    const QSignalBlocker block_x(cboLoadX_);
    const QSignalBlocker block_y(cboLoadY_);
    cboLoadX_->clear();
    cboLoadY_->clear();
  }
  {
    const QSignalBlocker block_x(cboPcX_);
    const QSignalBlocker block_y(cboPcY_);
    cboPcX_->clear();
    cboPcY_->clear();
  }
  // The results are gone by now, which the last call below relies on to disable the controls.
  stkChart_->setCurrentWidget(lblNoResults_);
  lblStatus_->setText(core_text(kNoResultsText));
  cmdSave_->setEnabled(false);
  tabChart_Change(tabChart_->currentIndex());
}

void FrmChart::rebuild_pair_charts() {
  if (!results_) return;
  const int pc_x = cboPcX_->currentIndex() + 1;
  const int pc_y = cboPcY_->currentIndex() + 1;
  // An empty box has index -1 and so gives component 0, which no chart can be built for.
  if (pc_x < 1 || pc_y < 1) return;
  const bool labels = chkLabels_->isChecked();
  ScoreChartOptions options;
  options.centred = chkCentre_->isChecked();
  options.equal_scale = chkEqual_->isChecked();
  // The score chart takes both options. The biplot gets only the equal scale, as the centring box
  // applies to the score tab alone.
  replace_chart(chvScores_, build_score_chart(*results_, pc_x, pc_y, labels, options));
  replace_chart(chvBiplot_, build_biplot_chart(*results_, pc_x, pc_y, labels, options.equal_scale));
}

void FrmChart::start_parallel_line() {
  for (PendingLine& line : pending_) line.cancel->store(true);
  // Only finished entries are dropped. A cancelled worker may take a while to notice its flag, and
  // the destructor must be able to wait for it.
  std::erase_if(pending_, [](const PendingLine& line) { return line.future.isFinished(); });

  // The flag is shared by the worker and its entry in pending_. The options hold a bare pointer to
  // it, which stays valid because the lambda owns a share too, even after the entry is erased.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // The worker reads its own copy: the window may take other results meanwhile.
  auto results = std::make_shared<const Results>(*results_);
  QFuture<ParallelAnalysisResult> future = QtConcurrent::run([results, cancel] {
    ParallelAnalysisOptions options;
    options.cancel = cancel.get();
    // The future carries a plain result, so a missing line is turned into a default one; its
    // status decides what parallel_line_done shows.
    return parallel_line_for(*results, options).value_or(ParallelAnalysisResult{});
  });
  pending_.push_back({future, cancel});
  // The watcher follows the latest future only; an earlier one's result is never delivered.
  watcher_.setFuture(future);
  line_pending_ = true;
  lblStatus_->setText(tr("平行分析を計算しています..."));
}

// Runs when the watched future has finished, so result returns at once. It takes over the line
// first, then updates K, the loadings, the scree plot and the status text, and tells listeners
// last, when the window is up to date.
void FrmChart::parallel_line_done() {
  const ParallelAnalysisResult line = watcher_.future().result();
  std::erase_if(pending_, [](const PendingLine& p) { return p.future.isFinished(); });
  // A cancelled line belongs to results that were replaced or cleared. line_pending_ is left
  // alone, since it may already speak for a newer computation.
  if (line.status == AnalysisOutcome::cancelled || !results_) return;
  line_pending_ = false;
  line_ = line;
  // The suggested K comes from the line now: the spin box follows it unless the user set K.
  if (!components_chosen_) {
    // Without the blocker this would count as the user's choice of K and also rebuild the loadings
    // a first time.
    const QSignalBlocker block_k(spnComponents_);
    spnComponents_->setValue(default_components(retention_counts(eigen_summary(*results_), &line_),
                                                static_cast<int>(results_->n), false));
  }
  // Called even if K stays the same, since the retention text shows the count that the new line
  // gives.
  rebuild_loadings();
  if (line.status == AnalysisOutcome::done) {
    if (chvScree_->chart() != nullptr) set_parallel_line(chvScree_->chart(), line);
    lblStatus_->setText(parallel_line_caption(line));
  } else {
    lblStatus_->setText(tr("平行分析の線は描けませんでした。"));
  }
  // After the line, so that the legend lists them in the order a saved chart does.
  mark_suggested_components();
  emit parallel_line_ready();
}

// A function left empty keeps the port in use, so a caller can replace one dialog without
// supplying the other.
void FrmChart::set_ports(ChartWindowPorts ports) {
  if (ports.save_file_name) ports_.save_file_name = std::move(ports.save_file_name);
  if (ports.show_error) ports_.show_error = std::move(ports.show_error);
}

bool FrmChart::parallel_line_pending() const { return line_pending_; }

void FrmChart::cboPc_Change() { rebuild_pair_charts(); }

// Sets which controls can be used, from the tab and from whether there are results. Besides the
// tab signal, the constructor, show_results and clear_results call it, because results come and go
// without a change of tab. The save button isn't handled here; those callers set it themselves.
void FrmChart::tabChart_Change(int index) {
  const bool shown = has_results();
  const bool pair_tab = shown && (index == kTabScores || index == kTabBiplot);
  cboPcX_->setEnabled(pair_tab);
  cboPcY_->setEnabled(pair_tab);
  chkLabels_->setEnabled(pair_tab);
  chkEqual_->setEnabled(pair_tab);
  // Only the covariance kind's scores are uncentred, and only the score tab shows them so.
  const bool correlation = shown && results_->correlation;
  chkCentre_->setEnabled(shown && index == kTabScores && !correlation);
  cmdCopyScores_->setEnabled(shown && index == kTabScores);
  spnComponents_->setEnabled(shown);
  cmdCopyLoadings_->setEnabled(shown);
  cboLoadX_->setEnabled(shown);
  cboLoadY_->setEnabled(shown);
  cboLoadingScale_->setEnabled(shown && !correlation);
  chkVarimax_->setEnabled(shown && spnComponents_->value() >= 2);
}

// Reached through the user's changes only, as the program's own are made with signals blocked.
// From here on a line that arrives later leaves K alone, until show_results clears the mark.
void FrmChart::spnComponents_Change(int) {
  components_chosen_ = true;
  rebuild_loadings();
}

// Works from the controls to the picture: K and the rotation give the interpretation, that gives
// the table with its scale of units or correlations, and the table fills the grid, the axis boxes
// and the plot. The stages run in this order because each reads what the one before it produced.
void FrmChart::rebuild_loadings() {
  if (!has_results()) return;
  const int k = spnComponents_->value();
  // One component has nothing to rotate against: the box is cleared, not left ticked in grey.
  if (k < 2 && chkVarimax_->isChecked()) {
    // Unticking would otherwise call this method again from within itself.
    const QSignalBlocker block(chkVarimax_);
    chkVarimax_->setChecked(false);
  }
  chkVarimax_->setEnabled(k >= 2);
  InterpretationRequest request;
  request.components = k;
  request.rotate = chkVarimax_->isChecked() && k >= 2;
  interpretation_ = interpret(*results_, line_shown(), request);
  if (!interpretation_) {
    // With no table, loadings_text is empty and the copy button does nothing.
    table_.reset();
    return;
  }
  LoadingTableRequest shown;
  shown.rotated = request.rotate;
  shown.correlations = cboLoadingScale_->currentIndex() == 1;
  table_ = loading_table(*interpretation_, names_, shown);
  const LoadingTable& table = *table_;

  const RetentionCounts& counts = interpretation_->retention;
  // A missing count has two readings: the line is still being computed, or there is none.
  const QString parallel = counts.parallel ? QString::number(*counts.parallel)
                           : line_pending_  ? tr("計算中")
                                            : tr("なし");
  lblRetention_->setText(tr("目安: カイザー基準 %1 ・ 平行分析 %2 ・ 累積寄与率80% %3")
                             .arg(counts.kaiser)
                             .arg(parallel)
                             .arg(counts.cumulative80));

  // The table: one row per variable, then the sums of squares and shares; one column per
  // component, then the communalities of the first K.
  const int rows = static_cast<int>(table.values.size());
  const int columns = static_cast<int>(table.column_headings.size());
  tblLoadings_->clear();
  const bool mean_squares = !table.mean_squared_correlations.empty();
  // Two rows always follow the variables and the mean squared correlations add a third when the
  // table has them. Five variables give rows 0 to 4, then 5 for the sums of squares, 6 for the
  // shares and perhaps 7.
  tblLoadings_->setRowCount(rows + (mean_squares ? 3 : 2));
  tblLoadings_->setColumnCount(columns + 1);
  QStringList headings;
  for (const Message& heading : table.column_headings) headings << core_text(heading);
  headings << tr("共通性 (K = %1)").arg(table.components);
  tblLoadings_->setHorizontalHeaderLabels(headings);
  QStringList row_names;
  for (const std::string& name : table.variable_names) row_names << QString::fromStdString(name);
  row_names << tr("二乗和") << tr("寄与率");
  if (mean_squares) row_names << core_text(message(kMeanSquaredCorrelationText));
  tblLoadings_->setVerticalHeaderLabels(row_names);
  // The table owns the item once it is set; the pointer is returned so that the caller can still
  // colour it.
  const auto cell = [this](int r, int c, const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tblLoadings_->setItem(r, c, item);
    return item;
  };
  // Communalities and sums of squares are each formatted against their own largest value, because
  // the loadings' colour scale doesn't describe them.
  double largest_h2 = 0.0;
  for (double h2 : table.communalities) largest_h2 = std::max(largest_h2, h2);
  double largest_ss = 0.0;
  for (double ss : table.sums_of_squares) largest_ss = std::max(largest_ss, ss);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double value = table.values[static_cast<size_t>(r)][static_cast<size_t>(c)];
      QTableWidgetItem* item = cell(r, c, loading_cell_text(value, table.colour_scale));
      // Background and text share one value, the text colour being chosen for the background so
      // that it stays readable on strong colours.
      const Rgb background = diverging_colour(value, table.colour_scale);
      item->setBackground(qt_colour(background));
      item->setForeground(qt_colour(text_colour_on(background)));
    }
    cell(r, columns, loading_cell_text(table.communalities[static_cast<size_t>(r)], largest_h2));
  }
  for (int c = 0; c < columns; ++c) {
    cell(rows, c, loading_cell_text(table.sums_of_squares[static_cast<size_t>(c)], largest_ss));
    // Shares are held as fractions: 0.453 is formatted as 45.3 on a scale of 100.
    cell(rows + 1, c, loading_cell_text(100.0 * table.shares[static_cast<size_t>(c)], 100.0) + "%");
  }
  if (mean_squares) {
    for (int c = 0; c < columns; ++c) {
      cell(rows + 2, c,
           loading_cell_text(100.0 * table.mean_squared_correlations[static_cast<size_t>(c)], 100.0) + "%");
    }
    cell(rows + 2, columns, "");
  }
  // The communality column has nothing to show in the summary rows, so they get empty cells.
  cell(rows, columns, "");
  cell(rows + 1, columns, "");
  // As wide and as high as its cells, up to a share of the window: the plot takes the rest.
  tblLoadings_->resizeColumnsToContents();
  tblLoadings_->resizeRowsToContents();
  // Adds up both frame edges, the row headings and the columns. The headings count with their size
  // hint, which doesn't depend on the table having been laid out on screen.
  int width = 2 * tblLoadings_->frameWidth() + tblLoadings_->verticalHeader()->sizeHint().width();
  for (int c = 0; c < tblLoadings_->columnCount(); ++c) width += tblLoadings_->columnWidth(c);
  int height = 2 * tblLoadings_->frameWidth() + tblLoadings_->horizontalHeader()->sizeHint().height();
  for (int r = 0; r < tblLoadings_->rowCount(); ++r) height += tblLoadings_->rowHeight(r);
  constexpr int kWidest = 620;
  // Contents 500 wide ask for 502 pixels; at 700 the minimum stays at 620 and the table scrolls
  // sideways. The height then includes the scroll bar, which would otherwise cover part of the
  // last row.
  tblLoadings_->setMinimumWidth(std::min(width + 2, kWidest));
  const bool scrolls = width + 2 > kWidest;
  tblLoadings_->setMaximumHeight(height + 2 +
                                 (scrolls ? tblLoadings_->horizontalScrollBar()->sizeHint().height() : 0));
  lblLoadingsTitle_->setText(core_text(table.title));
  QStringList notes;
  for (const Message& note : table.notes) notes << core_text(note);
  lblLoadingNotes_->setText(notes.join(QLatin1Char('\n')));
  lblLoadingNotes_->setVisible(!notes.isEmpty());

  // The plot's pair: the table's columns, the chosen pair kept while the table has it.
  const int old_x = cboLoadX_->currentIndex() + 1;
  const int old_y = cboLoadY_->currentIndex() + 1;
  // The boxes are refilled only when the number or the text of the headings differs, so an
  // unchanged table leaves the chosen pair untouched.
  bool same = cboLoadX_->count() == columns;
  for (int c = 0; same && c < columns; ++c) same = cboLoadX_->itemText(c) == headings[c];
  if (!same) {
    // Each change of these boxes would otherwise start another rebuild in the middle of this one.
    const QSignalBlocker block_x(cboLoadX_);
    const QSignalBlocker block_y(cboLoadY_);
    cboLoadX_->clear();
    cboLoadY_->clear();
    for (int c = 0; c < columns; ++c) {
      cboLoadX_->addItem(headings[c]);
      cboLoadY_->addItem(headings[c]);
    }
    // The chosen positions survive if the new table has both columns; otherwise the first two are
    // taken, or the first twice when there is only one.
    const bool keep = old_x >= 1 && old_y >= 1 && old_x <= columns && old_y <= columns;
    cboLoadX_->setCurrentIndex(keep ? old_x - 1 : 0);
    cboLoadY_->setCurrentIndex(keep ? old_y - 1 : std::min(1, columns - 1));
  }
  const int pc_x = cboLoadX_->currentIndex() + 1;
  const int pc_y = cboLoadY_->currentIndex() + 1;
  // The plot is built from the same table as the grid, so rotation and units agree between them.
  replace_chart(chvLoadings_, build_loading_chart(table, loading_plot_data(table, pc_x, pc_y)));
}

void FrmChart::mark_suggested_components() {
  if (!results_ || chvScree_->chart() == nullptr) return;
  // The qualified name is needed: inside the class the method hides the free function, and a plain
  // call would look only at the method. The line is passed on only once it is done, never while
  // line_ is a default or failed result.
  tesmera::mark_suggested_components(chvScree_->chart(), *results_,
                                     line_.status == AnalysisOutcome::done ? &line_ : nullptr);
}

QString FrmChart::loadings_text() const {
  if (!table_) return QString();
  return QString::fromStdString(loading_table_text(*table_, Texts(language_)));
}

void FrmChart::cmdCopyLoadings_Click() {
  if (!table_) return;
  QApplication::clipboard()->setText(loadings_text());
  lblStatus_->setText(tr("負荷量の表をクリップボードにコピーしました。"));
}

// Gives the widget whose picture is saved, which for the loadings is the part below the controls
// and not the whole tab page. An index outside the five tabs gives null, which save_tab reports as
// an error.
QWidget* FrmChart::tab_widget_for(int index) const {
  switch (index) {
    case kTabScree: return chvScree_;
    case kTabScores: return chvScores_;
    case kTabBiplot: return chvBiplot_;
    case kTabLoadings: return wgtLoadingsPicture_;
    case kTabAccuracy: return tblAccuracy_;
    default: return nullptr;
  }
}

bool FrmChart::save_tab(int index, const QString& path, QString* error) {
  QWidget* widget = tab_widget_for(index);
  if (widget == nullptr || !has_results()) {
    if (error) *error = core_text(kNoResultsText);
    return false;
  }
  // The title goes with the picture: a chart's own title if the widget is a chart view, the
  // table's title for the loadings, and the tab's text for the accuracy table.
  QString title = tabChart_->tabText(index);
  if (auto* view = qobject_cast<QChartView*>(widget); view != nullptr && view->chart()) {
    title = chart_title_text(view->chart());
  }
  if (index == kTabLoadings && table_) title = core_text(table_->title);
  // A hidden tab gets the size of the one on show, and the resize event that showing would
  // bring, so that its chart is laid out at that size; a tab of several widgets lays them out
  // first, and its charts get their resize events too.
  if (!widget->isVisible()) {
    QWidget* page = tabChart_->widget(index);
    page->resize(tabChart_->currentWidget()->size());
    if (page->layout() != nullptr) page->layout()->activate();
    // The page comes first, then the widget inside it, then the chart views, so that outer parts
    // are handled before inner ones. findChildren lists descendants only, so a tab that is itself
    // a chart view appears once.
    QList<QWidget*> resized{page};
    if (widget != page) resized << widget;
    for (QChartView* view : page->findChildren<QChartView*>()) resized << view;
    for (QWidget* part : resized) {
      // sendEvent delivers at once and doesn't take ownership, so the event can live on the stack.
      // The former size is given as invalid because there was none on show.
      QResizeEvent resize(part->size(), QSize());
      QCoreApplication::sendEvent(part, &resize);
    }
    // Lets layout work that the resize events have queued run before the picture is taken.
    QCoreApplication::processEvents();
  }
  return save_widget_image(widget, path, title, error);
}

void FrmChart::cmdSave_Click() {
  if (!has_results()) return;
  const int index = tabChart_->currentIndex();
  const QString png_filter = tr("PNG 画像 (*.png)");
  const QString svg_filter = tr("SVG 画像 (*.svg)");
  QString selected = png_filter;
  QString path = ports_.save_file_name(this, tr("グラフの保存"),
                                       QLatin1String(kDefaultNames[index]),
                                       png_filter + QStringLiteral(";;") + svg_filter, &selected);
  // An empty path means that the dialog was cancelled.
  if (path.isEmpty()) return;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
    // An ending other than png or svg is kept and the chosen filter's is added: "plot" with the
    // SVG filter becomes "plot.svg", and "plot.jpg" with the PNG filter becomes "plot.jpg.png".
    path += selected == svg_filter ? QStringLiteral(".svg") : QStringLiteral(".png");
  }
  QString error;
  if (!save_tab(index, path, &error)) {
    ports_.show_error(this, error);
  }
}

// The text covers the rows that the results hold, in the window's language, and doesn't depend on
// the chosen pair or on centring.
QString FrmChart::scores_text() const {
  if (!results_) return QString();
  return QString::fromStdString(score_table_text(*results_, Texts(language_)));
}

void FrmChart::cmdCopyScores_Click() {
  if (!results_) return;
  QApplication::clipboard()->setText(scores_text());
  // The number held can be smaller than the number analysed. With 1000 of 50000 rows held, the
  // message gives both figures, so the copy isn't taken for the full table.
  const std::uint64_t held = results_->scores.size();
  if (held < results_->sample_count) {
    // Beyond memory the results hold a sample of the rows: the copy is of those alone.
    lblStatus_->setText(tr("主成分得点をクリップボードにコピーしました (%1 行から無作為に選んだ %2 行)。")
                            .arg(results_->sample_count)
                            .arg(held));
  } else {
    lblStatus_->setText(tr("主成分得点をクリップボードにコピーしました。"));
  }
}

}  // namespace tesmera
