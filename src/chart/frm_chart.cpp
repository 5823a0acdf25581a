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
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "analysis/refusals.h"
#include "analysis/score_table.h"
#include "core/data_names.h"
#include "chart/qt_charts.h"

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

void replace_chart(QChartView* view, QChart* chart) {
  QChart* old = view->chart();
  view->setChart(chart);
  fit_plot_area(chart, view->size());  // the view has its size already: no resize will come
  delete old;
}

const char* const kDefaultNames[] = {"scree.png", "scores.png", "biplot.png", "accuracy.png"};

}  // namespace

FrmChart::FrmChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmChart"));
  setWindowTitle(QStringLiteral("グラフ"));
  setFont(chart_font(9));

  stkChart_ = new QStackedWidget(this);
  stkChart_->setObjectName(QStringLiteral("stkChart"));
  lblNoResults_ = new QLabel(QString::fromUtf8(kNoResultsText));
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
  tblAccuracy_->setHorizontalHeaderLabels({QStringLiteral("項目"), QStringLiteral("値")});
  tblAccuracy_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblAccuracy_->verticalHeader()->hide();
  tblAccuracy_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tblAccuracy_->horizontalHeader()->setStretchLastSection(true);
  tblAccuracy_->setAlternatingRowColors(true);

  tabChart_->addTab(chvScree_, QStringLiteral("スクリープロット"));
  tabChart_->addTab(chvScores_, QStringLiteral("主成分得点"));
  tabChart_->addTab(chvBiplot_, QStringLiteral("バイプロット"));
  tabChart_->addTab(tblAccuracy_, QStringLiteral("精度"));

  auto* pair_row = new QHBoxLayout;
  auto* lblX = new QLabel(QStringLiteral("横軸:"));
  cboPcX_ = new QComboBox;
  cboPcX_->setObjectName(QStringLiteral("cboPcX"));
  auto* lblY = new QLabel(QStringLiteral("縦軸:"));
  cboPcY_ = new QComboBox;
  cboPcY_->setObjectName(QStringLiteral("cboPcY"));
  lblX->setBuddy(cboPcX_);
  lblY->setBuddy(cboPcY_);
  chkLabels_ = new QCheckBox(QStringLiteral("サンプル名を表示"));
  chkLabels_->setObjectName(QStringLiteral("chkLabels"));
  chkCentre_ = new QCheckBox(QStringLiteral("平均を引く"));
  chkCentre_->setObjectName(QStringLiteral("chkCentre"));
  chkCentre_->setToolTip(QStringLiteral("分散共分散行列の得点から各主成分の平均を引いて描きます"));
  chkEqual_ = new QCheckBox(QStringLiteral("等尺"));
  chkEqual_->setObjectName(QStringLiteral("chkEqual"));
  chkEqual_->setToolTip(QStringLiteral("横軸と縦軸の 1 目盛りを同じ長さにします"));
  chkEqual_->setChecked(true);
  cmdCopyScores_ = new QPushButton(QStringLiteral("得点をコピー(&C)"));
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
  cmdSave_ = new QPushButton(QStringLiteral("保存(&S)..."));
  cmdSave_->setObjectName(QStringLiteral("cmdSave"));
  auto* cmdClose = new QPushButton(QStringLiteral("閉じる"));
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
  connect(cboPcX_, &QComboBox::currentIndexChanged, this, &FrmChart::cboPc_Change);
  connect(cboPcY_, &QComboBox::currentIndexChanged, this, &FrmChart::cboPc_Change);
  connect(chkLabels_, &QCheckBox::toggled, this, &FrmChart::cboPc_Change);
  connect(chkCentre_, &QCheckBox::toggled, this, &FrmChart::cboPc_Change);
  connect(chkEqual_, &QCheckBox::toggled, this, &FrmChart::cboPc_Change);
  connect(tabChart_, &QTabWidget::currentChanged, this, &FrmChart::tabChart_Change);
  connect(&watcher_, &QFutureWatcher<ParallelAnalysisResult>::finished, this,
          &FrmChart::parallel_line_done);

  ports_.save_file_name = [](QWidget* owner, const QString& title, const QString& default_name,
                             const QString& filters, QString* selected_filter) {
    return QFileDialog::getSaveFileName(owner, title, default_name, filters, selected_filter);
  };
  ports_.show_error = [](QWidget* owner, const QString& message) {
    QMessageBox::critical(owner, QStringLiteral("error"), message);
  };

  resize(860, 680);
  tabChart_Change(tabChart_->currentIndex());
  cmdSave_->setEnabled(false);
  cmdCopyScores_->setEnabled(false);
}

FrmChart::~FrmChart() {
  // The worker threads copy their inputs; stop them and wait so none outlives the window.
  for (PendingLine& line : pending_) line.cancel->store(true);
  for (PendingLine& line : pending_) line.future.waitForFinished();
}

void FrmChart::show_results(const AnalysisState& results, const JacobiDiagnostics& diagnostics,
                            const DataNames& names) {
  if (!results_) results_ = std::make_unique<AnalysisState>();
  *results_ = results;
  diagnostics_ = diagnostics;
  const int n = results_->var_count;
  const int m = results_->sample_count;
  names_ = names_fit(names, m, n) ? names : default_names(m, n);

  large_.reset();
  fill_pair_choices(n, m <= kLabelledSamples);

  replace_chart(chvScree_, build_scree_chart(*results_, nullptr));
  rebuild_pair_charts();

  const std::vector<AccuracyRow> rows = accuracy_rows(check_accuracy(*results_, diagnostics_));
  tblAccuracy_->setRowCount(static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    auto* label = new QTableWidgetItem(QString::fromStdString(rows[r].label));
    auto* value = new QTableWidgetItem(QString::fromStdString(rows[r].value));
    tblAccuracy_->setItem(static_cast<int>(r), 0, label);
    tblAccuracy_->setItem(static_cast<int>(r), 1, value);
  }
  tblAccuracy_->resizeColumnToContents(0);

  cmdSave_->setEnabled(true);
  stkChart_->setCurrentWidget(tabChart_);
  tabChart_Change(tabChart_->currentIndex());
  start_parallel_line();
}

// Keep the chosen pair while the new results have those components; else 1 and 2.
void FrmChart::fill_pair_choices(int n, bool labels) {
  const int old_x = cboPcX_->currentIndex() + 1;
  const int old_y = cboPcY_->currentIndex() + 1;
  const bool keep = cboPcX_->count() > 0 && old_x <= n && old_y <= n;
  const QSignalBlocker block_x(cboPcX_);
  const QSignalBlocker block_y(cboPcY_);
  const QSignalBlocker block_labels(chkLabels_);
  cboPcX_->clear();
  cboPcY_->clear();
  for (int k = 1; k <= n; ++k) {
    cboPcX_->addItem(QStringLiteral("主成分%1").arg(k));
    cboPcY_->addItem(QStringLiteral("主成分%1").arg(k));
  }
  cboPcX_->setCurrentIndex(keep ? old_x - 1 : 0);
  cboPcY_->setCurrentIndex(keep ? old_y - 1 : std::min(1, n - 1));
  chkLabels_->setChecked(labels);
}

void FrmChart::clear_results() {
  // A line still being computed belongs to the results that are gone.
  for (PendingLine& line : pending_) line.cancel->store(true);
  line_pending_ = false;
  results_.reset();
  large_.reset();
  for (QChartView* view : {chvScree_, chvScores_, chvBiplot_}) replace_chart(view, new QChart);
  tblAccuracy_->setRowCount(0);
  {
    const QSignalBlocker block_x(cboPcX_);
    const QSignalBlocker block_y(cboPcY_);
    cboPcX_->clear();
    cboPcY_->clear();
  }
  stkChart_->setCurrentWidget(lblNoResults_);
  lblStatus_->setText(QString::fromUtf8(kNoResultsText));
  cmdSave_->setEnabled(false);
  tabChart_Change(tabChart_->currentIndex());
}

void FrmChart::rebuild_pair_charts() {
  if (large_) {
    rebuild_large_pair_charts();
    return;
  }
  if (!results_) return;
  const int pc_x = cboPcX_->currentIndex() + 1;
  const int pc_y = cboPcY_->currentIndex() + 1;
  if (pc_x < 1 || pc_y < 1) return;
  const bool labels = chkLabels_->isChecked();
  ScoreChartOptions options;
  options.centred = chkCentre_->isChecked();
  options.equal_scale = chkEqual_->isChecked();
  replace_chart(chvScores_, build_score_chart(*results_, names_, pc_x, pc_y, labels, options));
  replace_chart(chvBiplot_,
                build_biplot_chart(*results_, names_, pc_x, pc_y, labels, options.equal_scale));
}

void FrmChart::start_parallel_line() {
  for (PendingLine& line : pending_) line.cancel->store(true);
  std::erase_if(pending_, [](const PendingLine& line) { return line.future.isFinished(); });

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  const int m = results_->sample_count;
  const int n = results_->var_count;
  const int16_t kind = results_->matrix_kind;
  const VarVector variances = results_->x_dev[0];
  QFuture<ParallelAnalysisResult> future = QtConcurrent::run([=] {
    ParallelAnalysisOptions options;
    options.cancel = cancel.get();
    return parallel_analysis(m, n, kind, variances, options);
  });
  pending_.push_back({future, cancel});
  // The watcher follows the latest future only; an earlier one's result is never delivered.
  watcher_.setFuture(future);
  line_pending_ = true;
  lblStatus_->setText(QStringLiteral("平行分析を計算しています..."));
}

void FrmChart::parallel_line_done() {
  const ParallelAnalysisResult line = watcher_.future().result();
  std::erase_if(pending_, [](const PendingLine& p) { return p.future.isFinished(); });
  if (line.status == AnalysisOutcome::cancelled || !results_) return;
  line_pending_ = false;
  if (line.status == AnalysisOutcome::done) {
    if (chvScree_->chart() != nullptr) set_parallel_line(chvScree_->chart(), line);
    lblStatus_->setText(parallel_line_caption(line));
  } else {
    lblStatus_->setText(QStringLiteral("平行分析の線は描けませんでした。"));
  }
  emit parallel_line_ready();
}

void FrmChart::set_ports(ChartWindowPorts ports) {
  if (ports.save_file_name) ports_.save_file_name = std::move(ports.save_file_name);
  if (ports.show_error) ports_.show_error = std::move(ports.show_error);
}

bool FrmChart::parallel_line_pending() const { return line_pending_; }

void FrmChart::cboPc_Change() { rebuild_pair_charts(); }

void FrmChart::tabChart_Change(int index) {
  const bool shown = has_results();
  const bool pair_tab = shown && (index == kTabScores || index == kTabBiplot);
  cboPcX_->setEnabled(pair_tab);
  cboPcY_->setEnabled(pair_tab);
  // A large table's charts draw a sample of its rows, unlabelled, as they are.
  chkLabels_->setEnabled(pair_tab && results_);
  chkEqual_->setEnabled(pair_tab && results_);
  // Only the covariance kind's scores are uncentred, and only the score tab shows them so.
  chkCentre_->setEnabled(results_ && index == kTabScores && results_->matrix_kind != kCorrelation);
  cmdCopyScores_->setEnabled(results_ && index == kTabScores);
}

QWidget* FrmChart::tab_widget_for(int index) const {
  switch (index) {
    case kTabScree: return chvScree_;
    case kTabScores: return chvScores_;
    case kTabBiplot: return chvBiplot_;
    case kTabAccuracy: return tblAccuracy_;
    default: return nullptr;
  }
}

bool FrmChart::save_tab(int index, const QString& path, QString* error) {
  QWidget* widget = tab_widget_for(index);
  if (widget == nullptr || !has_results()) {
    if (error) *error = QString::fromUtf8(kNoResultsText);
    return false;
  }
  QString title = tabChart_->tabText(index);
  if (auto* view = qobject_cast<QChartView*>(widget); view != nullptr && view->chart()) {
    title = view->chart()->title();
  }
  // A hidden tab gets the size of the one on show, and the resize event that showing would
  // bring, so that its chart is laid out at that size.
  if (!widget->isVisible()) {
    widget->resize(tabChart_->currentWidget()->size());
    QResizeEvent resize(widget->size(), QSize());
    QCoreApplication::sendEvent(widget, &resize);
    QCoreApplication::processEvents();
  }
  return save_widget_image(widget, path, title, error);
}

void FrmChart::cmdSave_Click() {
  if (!has_results()) return;
  const int index = tabChart_->currentIndex();
  const QString png_filter = QStringLiteral("PNG 画像 (*.png)");
  const QString svg_filter = QStringLiteral("SVG 画像 (*.svg)");
  QString selected = png_filter;
  QString path = ports_.save_file_name(this, QStringLiteral("グラフの保存"),
                                       QLatin1String(kDefaultNames[index]),
                                       png_filter + QStringLiteral(";;") + svg_filter, &selected);
  if (path.isEmpty()) return;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
    path += selected == svg_filter ? QStringLiteral(".svg") : QStringLiteral(".png");
  }
  QString error;
  if (!save_tab(index, path, &error)) {
    ports_.show_error(this, error);
  }
}

QString FrmChart::scores_text() const {
  if (!results_) return QString();
  return QString::fromStdString(score_table_text(*results_, names_));
}

void FrmChart::cmdCopyScores_Click() {
  if (!results_) return;
  QApplication::clipboard()->setText(scores_text());
  lblStatus_->setText(QStringLiteral("主成分得点をクリップボードにコピーしました。"));
}

}  // namespace tesmera
