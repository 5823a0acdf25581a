// The chart window under the offscreen platform: the series hold the results, the pair
// selectors redraw, the parallel-analysis line arrives from its worker, the accuracy table,
// the exports (PNG and SVG, through the save dialog too), the clipboard, and the offscreen
// renderer of the batch program.

#include "chart/frm_chart.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTransform>
#include <QLegend>
#include <QLegendMarker>
#include <QFileDialog>
#include <QImage>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QResizeEvent>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSet>
#include <QStackedWidget>
#include <QGraphicsPolygonItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QDir>
#include <QValueAxis>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <optional>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include "results/accuracy_check.h"
#include "analysis/analysis_run.h"
#include "analysis/parallel_analysis.h"
#include "analysis/retention.h"
#include "analysis/loading_table.h"
#include "analysis/loadings.h"
#include "analysis/varimax.h"
#include "chart/chart_render.h"
#include "chart/qt_charts.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/table_reader.h"
#include "qt_test_support.h"
#include "results/chart_data.h"
#include "results/results_from_state.h"

// Runs the chart window, the chart builders and the batch renderer on small analysed data sets and
// compares what they draw with values taken from the analysis state. A helper fills an
// AnalysisState, whose rows and columns count from 1, runs the analysis and returns an Analysed;
// its record() is what the window and the builders are handed. The tests then find widgets and
// series by object name and read points, titles, labels or the exported SVG. The window's
// parallel-analysis line comes later from a worker, so tests that read it call waits_for_line
// first. environ is copied for the child process that runs tesmera-cli.
extern char** environ;

namespace tesmera {
namespace {

using testing::wait_until;

// The call in the initialiser is what matters: it runs during static initialisation, before the
// test bodies, and nothing reads the pointer afterwards, hence the attribute.
[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QApplication>("test_frm_chart");

// Changes the type and not the value: the state's samples, variables and components count from 1,
// so ix(1) is the first one, while Qt lists and vectors count from 0 and are indexed with s - 1 at
// the call. A negative argument would wrap to a huge index.
size_t ix(int i) { return static_cast<size_t>(i); }

// One data set with its finished analysis. The state sits behind a unique_ptr, so returning an
// Analysed moves a pointer and the AnalysisState keeps its address; the struct can be moved but
// not copied. The diagnostics must come from the same run_analysis call that filled the state,
// because record() joins the two.
struct Analysed {
  std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
  JacobiDiagnostics diagnostics;
  std::optional<DataNames> table_names;  ///< what a table gave, if the data came from one
  /// The table's names, else x1.., 1.., as a variables file gives.
  DataNames names() const {
    // Default names are made anew on each call from the counts in the state, so the counts must be
    // set before this is asked.
    return table_names ? *table_names : default_names(state->sample_count, state->var_count);
  }
  /// The results record the chart window is handed, named as given (its own names by default).
  Results record(const std::optional<DataNames>& given = std::nullopt) const {
    // Builds a new record on each call. `given` wins over names(), which lets a test hand over
    // names with groups added, or the names of a different data set.
    return results_from_state(*state, diagnostics, given ? *given : names());
  }
};

// Test marks of m pupils in n subjects: two abilities and some noise.
Analysed marks(int m, int n, bool correlation, uint32_t seed = 5) {
  // The engine starts from a fixed seed, so a call repeats the same table within one build. The
  // exact output of std::normal_distribution is left to the standard library, which is why the
  // tests compare the drawing with the state and not with literal numbers from this table.
  Analysed run;
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal;
  // The counts are stored as int16_t and the arrays are filled up to them from index 1. The
  // largest table asked for in these tests has 60 samples and 6 variables.
  run.state->sample_count = static_cast<int16_t>(m);
  run.state->var_count = static_cast<int16_t>(n);
  for (int s = 1; s <= m; ++s) {
    // The two abilities are drawn once per pupil, outside the loop over subjects. Being shared by
    // the pupil's marks, they are what makes the variables correlate; drawn per mark they would be
    // plain noise.
    const double a = normal(engine);
    const double b = normal(engine);
    for (int v = 1; v <= n; ++v) {
      // The first half is rounded up for an odd n: with n = 5 the limit is 3, so variables 1 to 3
      // lean on a and 4 and 5 on b; with n = 4 the limit is 2.
      const bool first_half = v <= (n + 1) / 2;
      // For the first half this is 60 + v + 8a + 2b + 5e with e the noise, a variance of 64 + 4 +
      // 25 = 93; for the second half 60 + v + 3a + 7b + 5e, a variance of 9 + 49 + 25 = 83. The
      // mean near 60 keeps raw covariance scores away from the origin, which the centring test
      // needs.
      run.state->x_raw[ix(s)][ix(v)] =
          60.0 + v + 10.0 * ((first_half ? 0.8 : 0.3) * a + (first_half ? 0.2 : 0.7) * b +
                             0.5 * normal(engine));
    }
  }
  // The rows were written straight into the state, without a file reader, so the flag is set by
  // hand before the analysis is run.
  run.state->data_state = kHasData;
  const AnalysisRun analysed = run_analysis(*run.state, correlation);
  run.diagnostics = analysed.solver;
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in a
  // function that returns one. A refused analysis is recorded as a failure and the run is handed
  // back all the same.
  EXPECT_EQ(analysed.outcome, AnalysisOutcome::done);
  return run;
}

// A table that can be worked by hand. The column means are 2.5 and 3, the squared deviations sum
// to 5 and 14 and the cross products to 7; divided by the 4 samples, the variances are 1.25 and
// 3.5 and the covariance 1.75. The correlation is 1.75 / sqrt(1.25 * 3.5), about 0.837.
Analysed four_samples(bool correlation) {
  Analysed run;
  const double data[4][2] = {{1, 2}, {2, 1}, {3, 3}, {4, 6}};
  run.state->sample_count = 4;
  run.state->var_count = 2;
  for (int s = 0; s < 4; ++s) {
    for (int v = 0; v < 2; ++v) run.state->x_raw[ix(s + 1)][ix(v + 1)] = data[s][v];
  }
  // Set by hand here too, as the four rows did not come through a reader.
  run.state->data_state = kHasData;
  const AnalysisRun analysed = run_analysis(*run.state, correlation);
  run.diagnostics = analysed.solver;
  EXPECT_EQ(analysed.outcome, AnalysisOutcome::done);
  return run;
}

// Gives a borrowed pointer that stays with the view, or null when no view has that object name.
// Tests that change a selector ask for the chart again instead of relying on an earlier pointer.
QChart* chart_of(const FrmChart& window, const char* view) {
  auto* chart_view = window.findChild<QChartView*>(QLatin1String(view));
  return chart_view != nullptr ? chart_view->chart() : nullptr;
}

// Searches by objectName, the fixed internal name, and not by name(), which is the caption and may
// be a word from the data such as "height". A null chart, a missing series and a series of another
// type each give null, so one ASSERT_NE covers the three.
template <typename T>
T* series_named(QChart* chart, const QString& name) {
  // Accepting null lets the result of chart_of be passed on without a check in between.
  if (chart == nullptr) return nullptr;
  for (QAbstractSeries* series : chart->series()) {
    if (series->objectName() == name) return qobject_cast<T*>(series);
  }
  return nullptr;
}

// Collects the simple text items that are direct children of the chart. Graphics items of this
// kind are not QObjects, so dynamic_cast is used. Hidden labels are included, and the order is
// that of childItems(), so callers sort, count or search instead of relying on positions.
QStringList label_texts(QChart* chart) {
  QStringList texts;
  for (QGraphicsItem* item : chart->childItems()) {
    if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
  }
  return texts;
}

// Returns from the first pass of the loop, so it reads the first axis of that orientation, and
// falls through to an empty string when there is none.
QString axis_title(QChart* chart, Qt::Orientation orientation) {
  for (QAbstractAxis* axis : chart->axes(orientation)) return axis->titleText();
  return QString();
}

// Keeps checking until the window no longer reports a pending line, for up to 30 seconds, and
// returns false on a timeout. Tests that read the line assert the result; others call this at the
// end so that the work is over before the window goes. No longer pending does not mean drawn:
// clearing the results ends the waiting as well.
bool waits_for_line(FrmChart& window) {
  return wait_until([&] { return !window.parallel_line_pending(); }, 30000);
}

// Checks first what show_results draws at once (bars, cumulative share, Kaiser line) against the
// state, then waits and checks the worker's line against a second parallel_analysis run made here.
// The exact comparison with that second run relies on the fixed seed giving the same thresholds
// again.
TEST(FrmChart, ScreeSeriesHoldTheResults) {
  for (bool correlation : {true, false}) {
    Analysed run = marks(40, 6, correlation);
    FrmChart window;
    window.show();
    window.show_results(run.record());

    // The line comes from a worker: not there when show_results returns, there later.
    QChart* scree = chart_of(window, "chvScree");
    ASSERT_NE(scree, nullptr);
    // These two checks must come straight after show_results, before anything lets the event loop
    // run; once the loop turns, the finished line could be delivered and the first stage could no
    // longer be seen.
    EXPECT_TRUE(window.parallel_line_pending());
    EXPECT_EQ(series_named<QLineSeries>(scree, "serParallel"), nullptr);

    auto* bars = series_named<QBarSeries>(scree, "serEigenvalues");
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 1);
    QBarSet* set = bars->barSets().first();
    ASSERT_EQ(set->count(), 6);
    auto* cum = series_named<QLineSeries>(scree, "serCumContrib");
    ASSERT_NE(cum, nullptr);
    ASSERT_EQ(cum->count(), 6);
    for (int k = 1; k <= 6; ++k) {
      // Exact equality, because the drawing is meant to pass the numbers on without arithmetic.
      // Component k sits at position k - 1 of the bar set and of the line.
      EXPECT_EQ(set->at(k - 1), run.state->eig_val[ix(k)]) << k;
      EXPECT_EQ(cum->at(k - 1).y(), run.state->cum_contrib[ix(k)]) << k;
    }
    auto* kaiser = series_named<QLineSeries>(scree, "serKaiser");
    ASSERT_NE(kaiser, nullptr);
    // A correlation matrix has trace n, so its mean eigenvalue is 1. For the covariance kind the
    // level is slot 0 of eig_val, which lies outside the components counted from 1, divided by the
    // 6 variables.
    const double expected_kaiser = correlation ? 1.0 : run.state->eig_val[0] / 6;
    EXPECT_DOUBLE_EQ(kaiser->at(0).y(), expected_kaiser);
    EXPECT_DOUBLE_EQ(kaiser->at(1).y(), expected_kaiser);

    ASSERT_TRUE(waits_for_line(window));
    auto* line = series_named<QLineSeries>(scree, "serParallel");
    ASSERT_NE(line, nullptr);
    const ParallelAnalysisResult expected = parallel_analysis(*run.state);
    ASSERT_EQ(line->count(), 6);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(line->at(k - 1).y(), expected.threshold[ix(k)]) << k;
    // The caption names the seed; the eigenvalue axis reaches over the line.
    EXPECT_TRUE(line->name().contains(QString::number(kParallelAnalysisSeed))) << line->name().toStdString();
    EXPECT_TRUE(window.findChild<QLabel*>("lblStatus")->text().contains(
        QString::number(kParallelAnalysisSeed)));
    // Axes that are not value axes are passed over. The first threshold and the first eigenvalue
    // are the ones compared, as the components are ordered from the largest eigenvalue down, so an
    // axis that reaches both has room for the rest.
    for (QAbstractAxis* axis : line->attachedAxes()) {
      if (auto* value = qobject_cast<QValueAxis*>(axis)) {
        EXPECT_GE(value->max(), expected.threshold[1]);
        EXPECT_GE(value->max(), run.state->eig_val[1]);
      }
    }
  }
}

// Sets the two selectors and compares the score plot with the state after each change. The
// selectors count from 0 and the components from 1, so a new window starts with indexes 0 and 1,
// the pair 1,2.
TEST(FrmChart, ScorePointsFollowThePair) {
  Analysed run = marks(25, 4, true);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  auto* x_box = window.findChild<QComboBox*>("cboPcX");
  auto* y_box = window.findChild<QComboBox*>("cboPcY");
  ASSERT_NE(x_box, nullptr);
  ASSERT_NE(y_box, nullptr);
  EXPECT_EQ(x_box->count(), 4);
  EXPECT_EQ(x_box->currentIndex(), 0);
  EXPECT_EQ(y_box->currentIndex(), 1);

  // Looks the chart and its series up afresh on each call, because choosing another pair redraws
  // the plot and a series pointer kept from the earlier pair may no longer be valid.
  auto check_pair = [&](int pc_x, int pc_y) {
    SCOPED_TRACE(::testing::Message() << "pair " << pc_x << "," << pc_y);
    QChart* chart = chart_of(window, "chvScores");
    auto* points = series_named<QScatterSeries>(chart, "serScores");
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 25);
    for (int s = 1; s <= 25; ++s) {
      EXPECT_EQ(points->at(s - 1).x(), run.state->pc_score[ix(s)][ix(pc_x)]) << s;
      EXPECT_EQ(points->at(s - 1).y(), run.state->pc_score[ix(s)][ix(pc_y)]) << s;
    }
    const QString x_title = axis_title(chart, Qt::Horizontal);
    // The share is shown in percent with one decimal: a contrib of 0.4567 appears as 45.7%.
    EXPECT_EQ(x_title, QStringLiteral("主成分%1 (%2%)")
                           .arg(pc_x)
                           .arg(100.0 * run.state->contrib[ix(pc_x)], 0, 'f', 1));
    EXPECT_TRUE(axis_title(chart, Qt::Vertical).startsWith(QStringLiteral("主成分%1 (").arg(pc_y)));
    // Each point carries its sample number.
    QStringList texts = label_texts(chart);
    // Both lists are sorted as strings, giving 1, 10, 11, ... 2, 20 and so on. That is not numeric
    // order, but it is the same for both, so the lists can be compared whole whatever order the
    // items came in.
    texts.sort();
    QStringList numbers;
    for (int s = 1; s <= 25; ++s) numbers << QString::number(s);
    numbers.sort();
    EXPECT_EQ(texts, numbers);
  };
  check_pair(1, 2);
  // The two changes are made one at a time, so the window passes through the pair 3,2 on its way
  // to 3,1.
  x_box->setCurrentIndex(2);
  y_box->setCurrentIndex(0);
  check_pair(3, 1);
  // The sample numbers can be switched off.
  window.findChild<QCheckBox*>("chkLabels")->setChecked(false);
  EXPECT_TRUE(label_texts(chart_of(window, "chvScores")).isEmpty());
}

// The covariance matrix has trace 4.75 and determinant 1.25 * 3.5 - 1.75 * 1.75 = 1.3125, so its
// eigenvalues are about 4.455 and 0.295. Divided by 4.75 they give 0.938 and 0.062, the two
// percentages below. The window is not shown here: the charts and titles are there after
// show_results alone.
TEST(FrmChart, AxisTitleOfTheFourSampleExample) {
  Analysed run = four_samples(false);
  FrmChart window;
  window.show_results(run.record());
  QChart* chart = chart_of(window, "chvScores");
  EXPECT_EQ(axis_title(chart, Qt::Horizontal), QStringLiteral("主成分1 (93.8%)"));
  EXPECT_EQ(axis_title(chart, Qt::Vertical), QStringLiteral("主成分2 (6.2%)"));
  waits_for_line(window);
}

// Works the loadings out from the state, eigenvector entry times the square root of the
// eigenvalue, and compares them with the arrow tips. It then checks how the scores were shifted
// and scaled to share the same axes.
TEST(FrmChart, BiplotArrowsAreTheLoadings) {
  for (bool correlation : {true, false}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    Analysed run = marks(30, 5, correlation);
    FrmChart window;
    window.show();
    window.show_results(run.record());
    auto* x_box = window.findChild<QComboBox*>("cboPcX");
    auto* y_box = window.findChild<QComboBox*>("cboPcY");
    // On the way from 1,2 to 2,4 the x selector is moved to component 2 while y still stands on 2,
    // so the window may meet an equal pair for a moment. The checks run after both selectors are
    // set.
    for (auto [pc_x, pc_y] : {std::pair{1, 2}, std::pair{2, 4}}) {
      x_box->setCurrentIndex(pc_x - 1);
      y_box->setCurrentIndex(pc_y - 1);
      QChart* chart = chart_of(window, "chvBiplot");
      double reach = 0.0;
      for (int v = 1; v <= 5; ++v) {
        auto* arrow = series_named<QLineSeries>(chart, QStringLiteral("serLoading%1").arg(v));
        ASSERT_NE(arrow, nullptr) << v;
        ASSERT_EQ(arrow->count(), 2);
        EXPECT_EQ(arrow->at(0), QPointF(0.0, 0.0));
        const double lx = run.state->eig_vec[ix(v)][ix(pc_x)] *
                          std::sqrt(run.state->eig_val[ix(pc_x)]);
        const double ly = run.state->eig_vec[ix(v)][ix(pc_y)] *
                          std::sqrt(run.state->eig_val[ix(pc_y)]);
        EXPECT_DOUBLE_EQ(arrow->at(1).x(), lx) << v;
        EXPECT_DOUBLE_EQ(arrow->at(1).y(), ly) << v;
        EXPECT_EQ(arrow->name(), QStringLiteral("x%1").arg(v));
        // reach is the largest single coordinate of a tip and not the arrow's length: a tip at
        // (0.6, -0.8) counts as 0.8, not 1. farthest below measures the points the same way,
        // otherwise the two could not be compared.
        reach = std::max({reach, std::abs(lx), std::abs(ly)});
      }
      // Every variable is named at its tip (arrows ending together share one label).
      const QStringList names = label_texts(chart).join(QStringLiteral(", ")).split(QStringLiteral(", "));
      // Joining with ", " and splitting on the same string turns a shared label such as "x1, x3"
      // back into single names, so whole names are compared and not parts of them.
      for (int v = 1; v <= 5; ++v) EXPECT_TRUE(names.contains(QStringLiteral("x%1").arg(v))) << v;

      // The scores, less their mean for the covariance kind, scaled so the farthest one
      // reaches as far as the longest loading.
      auto* points = series_named<QScatterSeries>(chart, "serScores");
      ASSERT_NE(points, nullptr);
      // Shift and scale are taken from biplot_data, so the loop over the samples checks that the
      // points are placed with them. Whether these numbers are themselves right is checked after
      // the loop, by the farthest point and the mean.
      const BiplotData data = biplot_data(run.record(), pc_x, pc_y);
      const double scale = data.scale;
      const QPointF shift(data.shift.x, data.shift.y);
      double farthest = 0.0;
      double mean_x = 0.0;
      for (int s = 1; s <= 30; ++s) {
        EXPECT_DOUBLE_EQ(points->at(s - 1).x(),
                         scale * (run.state->pc_score[ix(s)][ix(pc_x)] - shift.x()));
        EXPECT_DOUBLE_EQ(points->at(s - 1).y(),
                         scale * (run.state->pc_score[ix(s)][ix(pc_y)] - shift.y()));
        farthest = std::max({farthest, std::abs(points->at(s - 1).x()),
                             std::abs(points->at(s - 1).y())});
        mean_x += points->at(s - 1).x() / 30;
      }
      // The tolerances are multiples of reach because the covariance loadings carry the unit of
      // the data; a fixed tolerance would be too strict for large units and too loose for small
      // ones.
      EXPECT_NEAR(farthest, reach, 1e-12 * reach);
      EXPECT_NEAR(mean_x, 0.0, 1e-9 * reach);
      if (correlation) {
        // Scores from a correlation matrix come from standardised data and already have mean zero,
        // so nothing is subtracted and the shift must be exactly zero.
        EXPECT_EQ(shift, QPointF(0.0, 0.0));
      }
    }
    waits_for_line(window);
  }
}

// Compares the widget row by row with accuracy_rows() for the same state and diagnostics, then
// checks some rows on their own terms, so that a mistake shared by both sides would still show.
TEST(FrmChart, AccuracyTableOfTheFourSampleExample) {
  Analysed run = four_samples(false);
  FrmChart window;
  window.show_results(run.record());
  auto* table = window.findChild<QTableWidget*>("tblAccuracy");
  ASSERT_NE(table, nullptr);
  const std::vector<AccuracyRow> rows = accuracy_rows(check_accuracy(*run.state, run.diagnostics));
  ASSERT_EQ(table->rowCount(), static_cast<int>(rows.size()));
  int residual_rows = 0;
  bool trace_seen = false;
  for (int r = 0; r < table->rowCount(); ++r) {
    const QString label = table->item(r, 0)->text();
    const QString value = table->item(r, 1)->text();
    EXPECT_EQ(label.toStdString(), rows[ix(r)].label.japanese());
    EXPECT_EQ(value.toStdString(), rows[ix(r)].value.japanese());
    if (label.contains(QStringLiteral("の残差"))) {
      ++residual_rows;
      bool ok = false;
      EXPECT_LT(value.toDouble(&ok), 1e-12) << value.toStdString();
      EXPECT_TRUE(ok);
    }
    if (label == QStringLiteral("対角和 trace S")) {
      trace_seen = true;
      // The trace is the sum of the two variances with divisor 4: 1.25 + 3.5 = 4.75. With divisor
      // 3 it would be about 6.33, so this row also fixes which divisor is in use.
      EXPECT_EQ(value, QStringLiteral("4.75"));
    }
  }
  EXPECT_EQ(residual_rows, 2);
  EXPECT_TRUE(trace_seen);
  waits_for_line(window);
}

// What an SVG file says: parses as XML, its <title>, and the strings of its <text> elements.
struct SvgContent {
  bool parsed = false;
  QString title;
  QStringList texts;
};

// A file that cannot be opened gives the default content, with parsed false and no texts, so a
// caller needs no separate check that the file exists.
SvgContent read_svg(const QString& path) {
  SvgContent content;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return content;
  QXmlStreamReader xml(&file);
  bool is_svg = false;
  while (!xml.atEnd()) {
    // Tokens other than start elements are skipped. readElementText() reads on to the matching end
    // tag and raises an error if it meets a child element, so a nested element inside a title or
    // text makes parsed false.
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("svg")) is_svg = true;
    if (xml.name() == QLatin1String("title")) content.title = xml.readElementText();
    if (xml.name() == QLatin1String("text")) content.texts << xml.readElementText();
  }
  // Being well formed is not enough: an svg element must have been seen too. atEnd() also becomes
  // true after an error, so hasError() has to be asked after the loop.
  content.parsed = is_svg && !xml.hasError();
  return content;
}

// Compares the eight signature bytes that begin a PNG file. A shorter file gives fewer bytes and
// so does not match. The picture itself is not decoded; tests that care about its size load it
// with QImage.
bool is_png(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8);
}

// No tab is selected in this test, so the exports also show that save_tab can draw tabs that are
// not on show. The line is awaited first, because the scree drawing must carry its caption.
TEST(FrmChart, EveryTabSavesAsPngAndSvg) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Analysed run = marks(20, 4, true);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  ASSERT_TRUE(waits_for_line(window));
  struct Case {
    int tab;
    QString title_start;  // of the chart, or the table's tab
    QString body_text;    // a string the drawing holds
  };
  // The body texts are strings that come from the drawn content: 17 is the label of one of the 20
  // samples, x4 the last of the 4 variables, and the others are a legend entry, a column heading
  // and a row label.
  const Case cases[] = {
      {FrmChart::kTabScree, QStringLiteral("スクリープロット"), QStringLiteral("累積寄与率")},
      {FrmChart::kTabScores, QStringLiteral("主成分得点"), QStringLiteral("17")},
      {FrmChart::kTabBiplot, QStringLiteral("バイプロット"), QStringLiteral("x4")},
      {FrmChart::kTabLoadings, QStringLiteral("負荷量"), QStringLiteral("共通性")},
      {FrmChart::kTabAccuracy, QStringLiteral("精度"), QStringLiteral("行列式")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title_start.toStdString());
    // The capital ending is deliberate input: the format must be found without regard to case.
    const QString png = dir.filePath(QStringLiteral("tab%1.PNG").arg(c.tab));
    const QString svg = dir.filePath(QStringLiteral("tab%1.svg").arg(c.tab));
    QString error;
    ASSERT_TRUE(window.save_tab(c.tab, png, &error)) << error.toStdString();
    ASSERT_TRUE(window.save_tab(c.tab, svg, &error)) << error.toStdString();
    EXPECT_TRUE(is_png(png));
    const SvgContent content = read_svg(svg);
    EXPECT_TRUE(content.parsed);
    EXPECT_TRUE(content.title.startsWith(c.title_start)) << content.title.toStdString();
    // The strings are joined with nothing between them, so a caption is found even if it was
    // written as several text elements.
    const QString drawn = content.texts.join(QString());
    // For the accuracy tab the name is expected in the file's title element and not asked of the
    // drawn text.
    if (c.tab != FrmChart::kTabAccuracy) {
      EXPECT_TRUE(drawn.contains(c.title_start)) << drawn.toStdString();
    }
    EXPECT_TRUE(drawn.contains(c.body_text)) << drawn.toStdString();
  }
  // The scree drawing carries the line's caption, seed included.
  EXPECT_TRUE(read_svg(dir.filePath("tab0.svg")).texts.join(QString()).contains(
      QString::number(kParallelAnalysisSeed)));

  QString error;
  // An ending that is neither png nor svg is refused with a message, and no file may be left
  // behind. The last case has a usable ending but a folder that does not exist.
  EXPECT_FALSE(window.save_tab(FrmChart::kTabScree, dir.filePath("chart.jpg"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("chart.jpg")));
  EXPECT_FALSE(window.save_tab(FrmChart::kTabScree, dir.filePath("missing/chart.png"), &error));
}

// Replaces the file dialog and the message box through ChartWindowPorts, so that the save button
// can be clicked without a modal window waiting for a user.
TEST(FrmChart, SaveButtonAsksForTheFileName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Analysed run = marks(12, 3, false);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabBiplot);

  // A name without an ending gets the one of the chosen filter; a name with one keeps it.
  const struct {
    const char* answer;        // what the user types
    const char* filter;        // the filter left chosen ("" keeps the first, PNG)
    const char* saved;         // the file that must come out
    bool svg;
  } cases[] = {
      {"biplot_file", "", "biplot_file.png", false},
      {"biplot_vector", "SVG 画像 (*.svg)", "biplot_vector.svg", true},
      {"named.svg", "", "named.svg", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    QString asked_title;
    QString asked_default;
    QStringList errors;
    ChartWindowPorts ports;
    // The lambdas hold references to locals of this pass. The window must therefore be given new
    // ports before the next click, which the following pass, and the block after the loop, do.
    ports.save_file_name = [&](QWidget*, const QString& title, const QString& default_name,
                               const QString&, QString* selected) {
      asked_title = title;
      asked_default = default_name;
      // Writing to `selected` plays the part of choosing another filter; leaving it alone keeps
      // the one the window offered. With the SVG filter, biplot_vector becomes biplot_vector.svg,
      // while named.svg keeps its ending under the PNG filter.
      if (*c.filter != '\0') *selected = QString::fromUtf8(c.filter);
      return dir.filePath(QString::fromUtf8(c.answer));
    };
    ports.show_error = [&](QWidget*, const QString& message) { errors << message; };
    window.set_ports(ports);
    window.findChild<QPushButton*>("cmdSave")->click();
    EXPECT_EQ(asked_title, QStringLiteral("グラフの保存"));
    // The default name follows the tab that is current, which was set to the biplot above.
    EXPECT_EQ(asked_default, QStringLiteral("biplot.png"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const QString saved = dir.filePath(QString::fromUtf8(c.saved));
    if (c.svg) {
      EXPECT_TRUE(read_svg(saved).parsed);
    } else {
      EXPECT_TRUE(is_png(saved));
    }
  }
  // A file that cannot be written is reported with its coded file error.
  QStringList errors;
  ChartWindowPorts ports;
  ports.save_file_name = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
    return dir.filePath("missing/chart.png");
  };
  ports.show_error = [&](QWidget*, const QString& message) { errors << message; };
  window.set_ports(ports);
  window.findChild<QPushButton*>("cmdSave")->click();
  // Exactly one message is wanted, and it must be the text for the missing folder, not a general
  // failure notice.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].toStdString(), file_error_message(kErrPathNotFound).japanese());
  waits_for_line(window);
}

// Reads the clipboard back and compares the fields with the state. The scores must be written with
// nearly full double precision, so that a spreadsheet gets the values and not the few digits a
// chart would show.
TEST(FrmChart, CopiesTheScoresAsTabSeparatedText) {
  Analysed run = marks(15, 3, true);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabScores);
  auto* copy = window.findChild<QPushButton*>("cmdCopyScores");
  ASSERT_TRUE(copy->isEnabled());
  // Emptied first, so that text left by an earlier copy cannot make the test pass.
  QApplication::clipboard()->clear();
  copy->click();
  const QString text = QApplication::clipboard()->text();
  // Skipping empty parts drops the piece after the final newline; 15 samples and the heading leave
  // 16 lines. With the heading at index 0, sample s is found at lines[s].
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 15 + 1);
  EXPECT_EQ(lines[0], QStringLiteral("サンプル\t主成分1\t主成分2\t主成分3"));
  for (int s = 1; s <= 15; ++s) {
    const QStringList fields = lines[s].split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 3 + 1) << s;
    EXPECT_EQ(fields[0], QString::number(s));
    for (int k = 1; k <= 3; ++k) {
      const double expected = run.state->pc_score[ix(s)][ix(k)];
      // The tolerance is relative for scores larger than 1 and absolute below: a score of 12 may
      // differ by 1.2e-13, a score of 0.01 by 1e-14.
      EXPECT_NEAR(fields[k].toDouble(), expected, 1e-14 * std::max(1.0, std::abs(expected)));
    }
  }
  // Only the score tab copies.
  window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabScree);
  EXPECT_FALSE(copy->isEnabled());
  waits_for_line(window);
}

// Hands one window a large result, then a small one, then the large one twice, and checks that
// nothing of the previous run stays behind, while a chosen pair survives where it can.
TEST(FrmChart, FollowsEveryNewRun) {
  Analysed big = marks(50, 6, true);
  Analysed small = four_samples(true);
  FrmChart window;
  window.show();
  window.show_results(big.record());
  auto* x_box = window.findChild<QComboBox*>("cboPcX");
  auto* y_box = window.findChild<QComboBox*>("cboPcY");
  // Indexes 4 and 5 are components 5 and 6, which the next result with its 2 components does not
  // have. The selectors must therefore fall back to 1,2.
  x_box->setCurrentIndex(4);
  y_box->setCurrentIndex(5);
  // The next run comes before the first line is done: only the latest line is drawn.
  window.show_results(small.record());
  EXPECT_EQ(x_box->count(), 2);
  EXPECT_EQ(x_box->currentIndex(), 0);
  EXPECT_EQ(y_box->currentIndex(), 1);
  ASSERT_TRUE(waits_for_line(window));
  QChart* scree = chart_of(window, "chvScree");
  auto* bars = series_named<QBarSeries>(scree, "serEigenvalues");
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->barSets().first()->count(), 2);
  auto* line = series_named<QLineSeries>(scree, "serParallel");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->count(), 2);
  // The first threshold is compared with one computed from the small data set. The worker for the
  // large set may have finished in the meantime, and its line must not have replaced this one.
  EXPECT_EQ(line->at(0).y(), parallel_analysis(*small.state).threshold[1]);
  EXPECT_EQ(series_named<QScatterSeries>(chart_of(window, "chvScores"), "serScores")->count(), 4);

  // A pair that the new results still have is kept.
  window.show_results(big.record());
  x_box->setCurrentIndex(2);
  window.show_results(big.record());
  EXPECT_EQ(x_box->currentIndex(), 2);
  EXPECT_EQ(x_box->count(), 6);
  ASSERT_TRUE(waits_for_line(window));
}

// The bundled body measurements with the weight in grams instead of kilograms: one variable a
// thousand times larger than the others.
Analysed body_measurements_in_grams() {
  // The table is read from the example file, so the reader sets up the state; the change of unit
  // is made afterwards and before the analysis, which must see the data in grams.
  Analysed run;
  const std::string path = std::string(TESMERA_TEST_DATA) + "/../../data/examples/body_measurements.csv";
  EXPECT_EQ(read_variables_file(path, *run.state), 0) << path;
  // Multiplying a variable by 1000 multiplies its variance by a million and its covariances by a
  // thousand, so on the covariance matrix this variable outweighs the rest by far.
  for (int s = 1; s <= run.state->sample_count; ++s) run.state->x_raw[ix(s)][2] *= 1000.0;
  const AnalysisRun analysed = run_analysis(*run.state, false);
  run.diagnostics = analysed.solver;
  EXPECT_EQ(analysed.outcome, AnalysisOutcome::done);
  return run;
}

// Pixels per unit along each axis of a chart's plot.
std::pair<double, double> pixels_per_unit(QChart* chart, QAbstractSeries* series) {
  // Maps the origin and one unit step along each axis to pixels and takes the distances. The
  // series decides which pair of axes is used. Pixel rows grow downwards, hence the absolute
  // values. The chart must have been laid out, or the distances say nothing.
  const QPointF origin = chart->mapToPosition(QPointF(0.0, 0.0), series);
  const QPointF x = chart->mapToPosition(QPointF(1.0, 0.0), series);
  const QPointF y = chart->mapToPosition(QPointF(0.0, 1.0), series);
  return {std::abs(x.x() - origin.x()), std::abs(origin.y() - y.y())};
}

// Once the results no longer belong to the data, the window shows none of them and says so,
// until the next run: also while its parallel-analysis line is still being computed.
TEST(FrmChart, ClearedResultsGiveWayToNoResults) {
  // The same window goes through show and clear twice, first with the line still being computed
  // and then with it drawn, so that both paths have to end in the same empty state.
  Analysed run = marks(40, 5, false);
  FrmChart window;
  window.show();
  auto* stack = window.findChild<QStackedWidget*>("stkChart");
  auto* none = window.findChild<QLabel*>("lblNoResults");
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text(), QStringLiteral("解がありません。"));
  EXPECT_EQ(stack->currentWidget(), none);  // nothing shown yet
  for (bool line_done : {false, true}) {
    SCOPED_TRACE(line_done ? "after the line" : "while the line is computed");
    window.show_results(run.record());
    EXPECT_FALSE(none->isVisible());
    EXPECT_TRUE(window.findChild<QTabWidget*>("tabChart")->isVisible());
    if (line_done) {
      ASSERT_TRUE(waits_for_line(window));
    }
    window.clear_results();
    EXPECT_FALSE(window.has_results());
    EXPECT_EQ(stack->currentWidget(), none);
    EXPECT_TRUE(none->isVisible());
    EXPECT_FALSE(window.findChild<QTabWidget*>("tabChart")->isVisible());
    // Clearing must end the pending state at once, not when the worker happens to finish.
    EXPECT_FALSE(window.parallel_line_pending());
    EXPECT_EQ(window.findChild<QLabel*>("lblStatus")->text(), QStringLiteral("解がありません。"));
    // The chart objects stay in their views and lose their series, so code that holds a view can
    // still ask for its chart after a clear.
    for (const char* view : {"chvScree", "chvScores", "chvBiplot", "chvLoadings"}) {
      ASSERT_NE(chart_of(window, view), nullptr) << view;
      EXPECT_TRUE(chart_of(window, view)->series().isEmpty()) << view;
    }
    EXPECT_EQ(window.findChild<QTableWidget*>("tblAccuracy")->rowCount(), 0);
    EXPECT_EQ(window.findChild<QTableWidget*>("tblLoadings")->rowCount(), 0);
    EXPECT_EQ(window.findChild<QTableWidget*>("tblLoadings")->columnCount(), 0);
    EXPECT_TRUE(window.findChild<QLabel*>("lblLoadingsTitle")->text().isEmpty());
    EXPECT_TRUE(window.findChild<QLabel*>("lblRetention")->text().isEmpty());
    EXPECT_FALSE(window.interpretation());
    EXPECT_EQ(window.findChild<QComboBox*>("cboLoadX")->count(), 0);
    for (const char* control : {"cmdSave", "cmdCopyScores", "cmdCopyLoadings"}) {
      EXPECT_FALSE(window.findChild<QPushButton*>(control)->isEnabled()) << control;
    }
    for (const char* control : {"chkLabels", "chkCentre", "chkEqual", "chkVarimax"}) {
      EXPECT_FALSE(window.findChild<QCheckBox*>(control)->isEnabled()) << control;
    }
    EXPECT_FALSE(window.findChild<QSpinBox*>("spnComponents")->isEnabled());
    EXPECT_TRUE(window.scores_text().isEmpty());
    EXPECT_TRUE(window.loadings_text().isEmpty());
    // Called without an error string, so refusing must also work when the caller passes none. The
    // calls below repeat it with one and check the message, and that no file is made.
    EXPECT_FALSE(window.save_tab(FrmChart::kTabLoadings, QDir::temp().filePath("never.png")));
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(window.save_tab(FrmChart::kTabScores, dir.filePath("s.svg"), &error));
    EXPECT_EQ(error, QStringLiteral("解がありません。"));
    EXPECT_FALSE(QFile::exists(dir.filePath("s.svg")));
  }
  // The next run is shown again, with its own line.
  Analysed next = four_samples(false);
  // Shown straight after a clear, so this result has to bring the tabs back and get a line of its
  // own.
  window.show_results(next.record());
  EXPECT_EQ(stack->currentWidget(), window.findChild<QTabWidget*>("tabChart"));
  EXPECT_EQ(series_named<QScatterSeries>(chart_of(window, "chvScores"), "serScores")->count(), 4);
  ASSERT_TRUE(waits_for_line(window));
  EXPECT_NE(series_named<QLineSeries>(chart_of(window, "chvScree"), "serParallel"), nullptr);
}

// 平均を引く: the covariance kind's score tab shows the raw scores, or with each component's mean
// subtracted (the mean taken here in long double), and its title says which; the biplot is
// always centred and says so. The box has nothing to do for the correlation kind.
TEST(FrmChart, CentreBoxOnTheScoreTab) {
  // Goes through both matrix kinds. The correlation kind is finished early, because its scores
  // have mean zero already and there is no second state of the box to compare.
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    Analysed run = marks(30, 4, correlation);
    FrmChart window;
    window.show();
    window.show_results(run.record());
    auto* tabs = window.findChild<QTabWidget*>("tabChart");
    auto* centre = window.findChild<QCheckBox*>("chkCentre");
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->text(), QStringLiteral("平均を引く"));
    EXPECT_FALSE(centre->isChecked());
    // The box belongs to the score tab and the covariance kind: each tab is selected in turn, and
    // the box may be enabled on the last of the three alone, and then not for correlations.
    tabs->setCurrentIndex(FrmChart::kTabScree);
    EXPECT_FALSE(centre->isEnabled());
    tabs->setCurrentIndex(FrmChart::kTabBiplot);
    EXPECT_FALSE(centre->isEnabled());
    tabs->setCurrentIndex(FrmChart::kTabScores);
    EXPECT_EQ(centre->isEnabled(), !correlation);
    const QString biplot_title = chart_of(window, "chvBiplot")->title();
    EXPECT_EQ(biplot_title.contains(QStringLiteral("平均を引いた得点")), !correlation) << biplot_title.toStdString();
    if (correlation) {
      EXPECT_EQ(chart_of(window, "chvScores")->title(), QStringLiteral("主成分得点 (相関行列)"));
      waits_for_line(window);
      continue;
    }
    const int m = run.state->sample_count;
    long double mx = 0.0L, my = 0.0L;
    for (int s = 1; s <= m; ++s) {
      mx += run.state->pc_score[ix(s)][1];
      my += run.state->pc_score[ix(s)][2];
    }
    mx /= m;
    my /= m;
    // Makes sure the comparison below means something: with a mean close to zero the ticked and
    // unticked plots would be the same within the tolerance, and a box without effect would pass.
    ASSERT_GT(std::abs(static_cast<double>(mx)), 1.0);  // raw covariance scores sit off the origin
    // Ends on unticked again, which shows that the raw scores come back and that the mean is not
    // subtracted a second time.
    for (bool ticked : {false, true, false}) {
      SCOPED_TRACE(ticked ? "ticked" : "unticked");
      centre->setChecked(ticked);
      QChart* chart = chart_of(window, "chvScores");
      EXPECT_EQ(chart->title(), ticked ? QStringLiteral("主成分得点 (分散共分散行列, 平均を引いた得点)")
                                       : QStringLiteral("主成分得点 (分散共分散行列, 平均を引かない得点)"));
      auto* points = series_named<QScatterSeries>(chart, "serScores");
      ASSERT_NE(points, nullptr);
      ASSERT_EQ(points->count(), m);
      for (int s = 1; s <= m; ++s) {
        const double x = run.state->pc_score[ix(s)][1];
        const double y = run.state->pc_score[ix(s)][2];
        // The tolerance follows the size of the raw score and not of the difference, because
        // subtracting nearly equal numbers keeps the absolute error of the larger ones. A score of
        // 100 with mean 99 may be off by 1e-10, although the result is about 1.
        EXPECT_NEAR(points->at(s - 1).x(), ticked ? static_cast<double>(x - mx) : x, 1e-12 * std::abs(x)) << s;
        EXPECT_NEAR(points->at(s - 1).y(), ticked ? static_cast<double>(y - my) : y, 1e-12 * std::abs(y)) << s;
      }
    }
    waits_for_line(window);
  }
}

// 等尺: ticked, one unit is as long across as up on the score tab and the biplot, also for a pair
// of very different spreads (component 1 against 4) and in the saved picture; unticked, each
// axis spans its own points and the plot fills the view.
TEST(FrmChart, EqualScaleBox) {
  // Measures the pixels per unit on the laid out plot in both states of the box, on both tabs. The
  // fixed window size makes the view wider than high, which the unticked case relies on.
  Analysed run = marks(30, 4, false);
  FrmChart window;
  window.resize(900, 640);
  window.show();
  window.show_results(run.record());
  auto* equal = window.findChild<QCheckBox*>("chkEqual");
  ASSERT_NE(equal, nullptr);
  EXPECT_EQ(equal->text(), QStringLiteral("等尺"));
  EXPECT_TRUE(equal->isChecked());
  // Index 3 is component 4. Its spread is much smaller than that of component 1, so unequal units
  // are easy to tell from equal ones.
  window.findChild<QComboBox*>("cboPcY")->setCurrentIndex(3);
  auto* tabs = window.findChild<QTabWidget*>("tabChart");
  for (int tab : {FrmChart::kTabScores, FrmChart::kTabBiplot}) {
    SCOPED_TRACE(tab);
    tabs->setCurrentIndex(tab);
    const char* name = tab == FrmChart::kTabScores ? "chvScores" : "chvBiplot";
    auto* view = window.findChild<QChartView*>(name);
    for (bool ticked : {true, false, true}) {
      SCOPED_TRACE(ticked ? "ticked" : "unticked");
      equal->setChecked(ticked);
      EXPECT_TRUE(equal->isEnabled());
      // Asks for a visible view with a plot wider than 100 pixels, since before the layout the
      // mapping to pixels has no useful size.
      ASSERT_TRUE(wait_until([&] { return view->isVisible() && view->chart()->plotArea().width() > 100; }));
      QChart* chart = view->chart();
      QAbstractSeries* points = nullptr;
      for (QAbstractSeries* series : chart->series()) {
        // Any series on the plot's axes would give the same mapping; a scatter series is picked
        // because both tabs have one, whether or not the samples form groups.
        if (qobject_cast<QScatterSeries*>(series) != nullptr) points = series;
      }
      ASSERT_NE(points, nullptr);
      const auto [px, py] = pixels_per_unit(chart, points);
      const QRectF area = chart->plotArea();
      if (ticked) {
        // Allows the two units to drift apart by 1.5 pixels over the whole width. On a plot 500
        // pixels wide with 10 pixels per unit that is a difference of 0.03 pixels per unit.
        EXPECT_NEAR(px, py, 1.5 / area.width() * px) << "units differ";
        EXPECT_NEAR(area.width(), area.height(), 1.5);
      } else {
        EXPECT_GT(area.width(), area.height() + 50.0);  // the view is wider than high
      }
      if (tab == FrmChart::kTabScores && !ticked) {
        // Each axis from its own points, padded: component 4 spreads far less than 1.
        EXPECT_GT(py, 1.2 * px);
      }
    }
    // The picture saved is the one on screen: its plot as square.
    QTemporaryDir dir;
    ASSERT_TRUE(window.save_tab(tab, dir.filePath("equal.png")));
    EXPECT_TRUE(is_png(dir.filePath("equal.png")));
  }
  waits_for_line(window);
}

// On screen no two labels of a chart overlap, and none covers an arrowhead: a crowded score
// plot and biplot of 60 samples, with the window at two sizes.
TEST(FrmChart, LabelsKeepClearOnScreen) {
  // Reads the label and arrowhead rectangles from the scene and tests them against each other. The
  // window is made smaller between the passes, so labels must also be placed again after a resize.
  Analysed run = marks(60, 5, true);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  auto* tabs = window.findChild<QTabWidget*>("tabChart");
  for (QSize size : {QSize(860, 680), QSize(640, 520)}) {
    window.resize(size);
    for (int tab : {FrmChart::kTabScores, FrmChart::kTabBiplot}) {
      SCOPED_TRACE(::testing::Message() << tab << " at " << size.width() << "x" << size.height());
      tabs->setCurrentIndex(tab);
      auto* view = qobject_cast<QChartView*>(tabs->currentWidget());
      // The wait covers the tab change and the resize; the processEvents call after it lets queued
      // layout work finish before the rectangles are read.
      ASSERT_TRUE(wait_until([&] {
        return view->isVisible() && view->size() == tabs->currentWidget()->size() &&
               view->chart()->plotArea().width() > 100;
      }));
      QCoreApplication::processEvents();
      QList<QRectF> texts;
      QList<QRectF> heads;
      int hidden = 0;
      for (QGraphicsItem* item : view->chart()->childItems()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
          // A label that found no free place is hidden, not drawn over another. It is counted, but
          // left out of the overlap test, where its rectangle would be meaningless.
          if (!text->isVisible()) {
            ++hidden;
            continue;
          }
          texts << text->sceneBoundingRect();
          EXPECT_TRUE(view->chart()->plotArea().contains(text->sceneBoundingRect()));
        } else if (auto* head = dynamic_cast<QGraphicsPolygonItem*>(item)) {
          heads << head->sceneBoundingRect();
        }
      }
      // Hiding labels would be an easy way to avoid overlaps, so more than 30 must stay visible.
      // The plots have 60 samples, and the biplot has the names of 5 variables as well.
      EXPECT_GT(texts.size(), 30);
      for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
          EXPECT_FALSE(texts[i].intersects(texts[j])) << i << " and " << j;
        }
        for (const QRectF& head : heads) EXPECT_FALSE(texts[i].intersects(head)) << i;
      }
      if (tab == FrmChart::kTabBiplot) {
        // One arrowhead for each of the 5 variables; without this count, a plot with no heads
        // would pass the check that labels keep clear of them.
        EXPECT_EQ(heads.size(), 5);
      }
      EXPECT_LT(hidden, 60);
    }
  }
  waits_for_line(window);
}

// Builds the biplot without the window and resizes its view through several shapes. The axis
// ranges must stay as they were set when the chart was built, so equal units have to come from the
// plot area and not from stretching an axis.
TEST(FrmChart, BiplotRangesComeFromTheDataAndUnitsStayEqual) {
  struct Case {
    const char* name;
    std::function<Analysed()> make;
  };
  const Case cases[] = {
      {"weights in grams, covariance", body_measurements_in_grams},
      {"marks, covariance", [] { return marks(30, 5, false); }},
      {"marks, correlation", [] { return marks(30, 5, true); }},
      {"marks in three groups, with their legend", [] {
         Analysed run = marks(30, 5, false);
         DataNames names = run.names();
         // An empty vector is assigned first, because groups is optional and must hold a vector
         // before names are pushed into it. Samples are then dealt out in turn, ten to each of the
         // three groups.
         names.groups = std::vector<std::string>();
         for (int s = 0; s < 30; ++s) names.groups->push_back(s % 3 == 0 ? "一組" : s % 3 == 1 ? "二組" : "三組");
         run.table_names = names;
         return run;
       }},
  };
  const QSize sizes[] = {{800, 600}, {600, 800}, {500, 500}, {1000, 400}, {480, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysed run = c.make();
    // The view declared next takes ownership of the chart, so there is no delete here, and the
    // chart must not be used after the view is gone.
    QChart* chart = build_biplot_chart(run.record(), 1, 2, true);
    QChartView view(chart);
    style_chart_view(&view);
    std::vector<std::unique_ptr<QSignalSpy>> range_spies;
    for (QAbstractAxis* axis : chart->axes()) {
      auto* value = qobject_cast<QValueAxis*>(axis);
      // Every axis has to be a value axis here, since the spies and the equal units depend on
      // numeric ranges.
      ASSERT_NE(value, nullptr);
      range_spies.push_back(std::make_unique<QSignalSpy>(value, &QValueAxis::rangeChanged));
    }
    const QSignalSpy area_spy(chart, &QChart::plotAreaChanged);
    for (const QSize& size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
      view.resize(size);
      // A widget that is not shown does not get its resize event at once, so the event is sent by
      // hand to make the layout run for the new size.
      QResizeEvent resize(view.size(), QSize());
      QCoreApplication::sendEvent(&view, &resize);
      QCoreApplication::processEvents();
      // One unit as long across as up, within a pixel over the whole plot.
      auto* scores = series_named<QScatterSeries>(chart, "serScores");
      // With groups there is no serScores; the points are split into serGroup1 and so on. The
      // first group lies on the same axes and gives the same mapping.
      if (scores == nullptr) scores = series_named<QScatterSeries>(chart, "serGroup1");
      ASSERT_NE(scores, nullptr);
      const auto [px, py] = pixels_per_unit(chart, scores);
      const QRectF area = chart->plotArea();
      EXPECT_GT(area.width(), 100.0);
      // Pixels per unit times the length of the axis range must give the plot's width, which ties
      // the measured mapping to the range that the axis reports.
      EXPECT_NEAR(px * (chart->axes(Qt::Horizontal).first()->property("max").toDouble() -
                        chart->axes(Qt::Horizontal).first()->property("min").toDouble()),
                  area.width(), 1.0);
      EXPECT_NEAR(px, py, 1.5 / area.width() * px) << "units differ";
      EXPECT_TRUE(QRectF(QPointF(0, 0), chart->size()).contains(area));
    }
    // The ranges were set when the chart was built; no layout changed them.
    for (const auto& spy : range_spies) EXPECT_EQ(spy->count(), 0);
    // A few passes per size, no loop: one more where the narrowed title breaks into more lines.
    EXPECT_LE(area_spy.count(), 4 * static_cast<int>(std::size(sizes)));
  }
}

// The same data as in the builder test, now through the window. The export comes before the
// measurement, so the units are measured on the plot as the export left it.
TEST(FrmChart, WindowDrawsTheBiplotOfWeightsInGrams) {
  Analysed run = body_measurements_in_grams();
  FrmChart window;
  window.show();
  window.show_results(run.record());
  window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabBiplot);
  auto* view = window.findChild<QChartView*>("chvBiplot");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(wait_until([&] { return view->isVisible() && view->chart()->plotArea().width() > 100; }));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString error;
  ASSERT_TRUE(window.save_tab(FrmChart::kTabBiplot, dir.filePath("b.svg"), &error)) << error.toStdString();
  auto* scores = series_named<QScatterSeries>(view->chart(), "serScores");
  ASSERT_NE(scores, nullptr);
  const auto [px, py] = pixels_per_unit(view->chart(), scores);
  EXPECT_NEAR(px, py, 1e-2 * px);
  ASSERT_TRUE(waits_for_line(window));
}

// Hard data sets, written as variables files: each is accepted by the analysis and must give
// every chart, in both kinds and both formats.
struct HardData {
  // Also used to name the data file and the pictures, so it must be a valid part of a file name
  // and unique within the table.
  const char* name;
  // A function, so the rows are made when the test reaches the entry and not during static
  // initialisation.
  std::function<std::vector<std::vector<double>>()> rows;
  /// True where the covariance determinant underflows to exactly 0, which the determinant test
  /// refuses: then the batch program must refuse too and write nothing. The correlation kind is
  /// free of the scale and always accepted.
  bool covariance_refused = false;
};

// Makes rows from two common factors and noise and passes each number through `shape`, which gets
// the variable's number, counted from 1, and the base value. The weight of b grows with v, from
// 0.4 / n up to 0.4, so the variables differ in how they hang together. A fixed seed for each data
// set makes it repeatable.
std::vector<std::vector<double>> factor_rows(int m, int n, uint32_t seed,
                                             const std::function<double(int, double)>& shape) {
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal;
  std::vector<std::vector<double>> rows;
  for (int s = 0; s < m; ++s) {
    const double a = normal(engine);
    const double b = normal(engine);
    std::vector<double> row;
    for (int v = 1; v <= n; ++v) row.push_back(shape(v, 10.0 + v + 0.8 * a + 0.4 * v * b / n + 0.5 * normal(engine)));
    rows.push_back(row);
  }
  return rows;
}

// The scales go close to the limits of double. With base values near 12, a factor of 1e150 gives
// squares near 1e302, still below the limit of about 1.8e308. With 1e-150 the variances are near
// 1e-300, and the product of four of them underflows to 0, which is why that entry is marked as
// refused for the covariance kind.
const HardData kHardData[] = {
    {"mixed_units", [] {
       // The exponent falls from 3 for variable 1 to -3 for variable 6 in steps of 1.2, so the
       // units run from a factor of 1000 down to 0.001 within one table.
       return factor_rows(30, 6, 11, [](int v, double x) { return x * std::pow(10.0, 3 - (v - 1) * 6.0 / 5); });
     }},
    {"near_1e150", [] { return factor_rows(25, 4, 12, [](int, double x) { return x * 1e150; }); }},
    {"near_1e-150", [] { return factor_rows(25, 4, 13, [](int, double x) { return x * 1e-150; }); },
     true},
    {"near_constant", [] {
       // Variable 2 becomes 100 with a spread of about 1e-9. Neighbouring doubles near 100 are
       // about 1.4e-14 apart, so the variation is tiny but still held to some four or five digits.
       return factor_rows(30, 4, 14, [](int v, double x) { return v == 2 ? 100.0 + 1e-9 * x : x; });
     }},
    {"1000x10", [] { return factor_rows(1000, 10, 15, [](int, double x) { return x; }); }},
    {"near_singular", [] {
       auto rows = factor_rows(40, 4, 16, [](int, double x) { return x; });
       std::mt19937 engine(17);
       std::normal_distribution<double> normal;
       // Column 4 becomes the sum of columns 1 and 2 plus noise of 1e-7, so the smallest
       // eigenvalue of the covariance matrix drops to the order of 1e-14 without being exactly
       // zero. The noise has an engine of its own, with a fixed seed.
       for (auto& row : rows) row[3] = row[0] + row[1] + 1e-7 * normal(engine);
       return rows;
     }},
    {"tied_eigenvalues", [] {
       // Plus and minus each unit vector: every variance equal, every covariance zero.
       std::vector<std::vector<double>> rows;
       // Gives six rows around the centre 5,5,5. In each column two values are off by 1, so each
       // variance is 2 / 6 and the three eigenvalues are equal; no direction is preferred, and the
       // eigenvectors are not unique.
       for (int v = 0; v < 3; ++v) {
         for (double sign : {1.0, -1.0}) {
           std::vector<double> row(3, 5.0);
           row[ix(v)] += sign;
           rows.push_back(row);
         }
       }
       return rows;
     }},
};

// Writes the counts "m,n" on the first line and then one line per sample, ended by CR LF. The rows
// must not be empty, because the number of variables is taken from the first one.
std::string variables_file_text(const std::vector<std::vector<double>>& rows) {
  std::string text = std::to_string(rows.size()) + "," + std::to_string(rows.front().size()) + "\r\n";
  for (const auto& row : rows) {
    for (size_t v = 0; v < row.size(); ++v) {
      // Seventeen significant digits bring a double back exactly, so the program under test
      // analyses the same numbers. QString::number writes a decimal point whatever the locale,
      // which keeps the comma free as the separator.
      text += QString::number(row[v], 'g', 17).toStdString();
      text += v + 1 < row.size() ? "," : "\r\n";
    }
  }
  return text;
}

// Runs the built tesmera-cli and waits at most `limit_ms` for it: a drawing that never ends
// fails the test instead of hanging it. Returns the exit status, -1 when killed at the limit.
// With `stderr_path`, its standard error goes to that file; with `unset`, that variable is
// taken out of its environment.
int run_cli_within(const std::vector<std::string>& args, int limit_ms,
                   const std::string& stderr_path = {}, const char* unset = nullptr) {
  const std::string program = std::string(TESMERA_BIN_DIR) + "/tesmera-cli";
  // posix_spawn wants arrays of non-const char pointers ended by null. The pointers lead into
  // program_copy and copies, so both must stay alive and must not grow until the child has been
  // started.
  std::vector<char*> argv;
  std::string program_copy = program;
  argv.push_back(program_copy.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  // The "=" belongs to the prefix, so that removing NAME does not also remove NAME_OTHER. Without
  // `unset` the prefix is empty, and the whole environment is passed on.
  const std::string prefix = unset != nullptr ? std::string(unset) + "=" : std::string();
  for (char** e = environ; *e != nullptr; ++e) {
    if (prefix.empty() || std::string_view(*e).substr(0, prefix.size()) != prefix) env.push_back(*e);
  }
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderr_path.empty()) {
    // Opened in the child in place of its standard error. The file is created even when nothing is
    // written to it, so a caller can tell a quiet run from one that did not start.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  // The error comes back as the return value and not in errno. The program is named by its full
  // path, and PATH is not searched.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // A value of its own for a program that could not be started, distinct from -1 for the time
  // limit and from exit statuses, which run from 0 to 255.
  if (spawned != 0) return -2;
  // A process descriptor becomes readable when its process ends, so poll can wait for the child
  // with a time limit, which waitpid alone cannot do.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd ready{pidfd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, limit_ms);
    ::close(pidfd);
    // poll returns 0 only when the time is up. The child is then killed and waited for, since
    // without the waitpid it would stay behind as a zombie.
    if (polled == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal is reported as shells do, as 128 plus the signal number: 139 for a
  // segmentation fault, signal 11. Such a value equals neither of the statuses 0 and 1 that the
  // tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Seven data sets, two matrix kinds, three charts and two formats make 84 runs of tesmera-cli. For
// each kind the analysis is also run in this process, to learn whether the program has to draw or
// to refuse.
TEST(RenderChart, HardDataSetsGiveEveryChartInBothKindsAndFormats) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const HardData& data : kHardData) {
    const auto rows = data.rows();
    const std::string data_path = dir.filePath(QString::fromLatin1(data.name) + ".csv").toStdString();
    {
      // The inner block closes the file, and so flushes it, before the reader and the child
      // process open it.
      QFile file(QString::fromStdString(data_path));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromStdString(variables_file_text(rows)));
    }
    for (bool correlation : {false, true}) {
      // The data set must reach the charts: the analysis accepts it.
      auto state = std::make_unique<AnalysisState>();
      // The state is read back from the file and not filled from the rows, so this process and the
      // program start from the same text. Each kind gets a new state.
      ASSERT_EQ(read_variables_file(data_path, *state), 0) << data.name;
      const bool accepted = run_analysis(*state, correlation).outcome == AnalysisOutcome::done;
      // A correlation run must be accepted for each data set, a covariance run unless the entry is
      // marked as refused. For near_1e-150 that means refused, then accepted.
      ASSERT_EQ(accepted, correlation || !data.covariance_refused)
          << data.name << (correlation ? " correlation" : " covariance");
      for (const char* chart : {"scree", "scores", "biplot"}) {
        for (const char* format : {"svg", "png"}) {
          SCOPED_TRACE(::testing::Message() << data.name << (correlation ? " correlation " : " covariance ")
                                            << chart << " " << format);
          const QString out = dir.filePath(QStringLiteral("%1_%2_%3.%4")
                                               .arg(QLatin1String(data.name), correlation ? "r" : "s",
                                                    QLatin1String(chart), QLatin1String(format)));
          std::vector<std::string> args = {"--plot", chart, "-o", out.toStdString(), data_path};
          if (correlation) args.insert(args.begin(), "--correlation");
          if (!accepted) {
            // A refused analysis must end with status 1 and leave no picture, which tells it apart
            // from a crash (128 and above) and from running into the time limit (-1).
            EXPECT_EQ(run_cli_within(args, 120000), 1);
            EXPECT_FALSE(QFile::exists(out));
            continue;
          }
          ASSERT_EQ(run_cli_within(args, 120000), 0);
          if (QLatin1String(format) == QLatin1String("svg")) {
            const SvgContent content = read_svg(out);
            EXPECT_TRUE(content.parsed);
            EXPECT_FALSE(content.texts.isEmpty());
          } else {
            QImage image;
            EXPECT_TRUE(image.load(out, "PNG"));
            // The batch program's PNG has a fixed size, whatever the data.
            EXPECT_EQ(image.size(), QSize(1600, 1200));
          }
        }
      }
    }
  }
}

// Saves each chart from the window, draws it again with the batch renderer and compares the
// strings of the two SVG files. The line must be there first, or the window's scree plot would
// lack the caption that the renderer's has.
TEST(RenderChart, WritesTheWindowsChart) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Analysed run = marks(20, 4, true);
  FrmChart window;
  window.resize(900, 700);
  window.show();
  window.show_results(run.record());
  ASSERT_TRUE(waits_for_line(window));
  const struct {
    ChartKind kind;
    int tab;
    const char* name;
  } cases[] = {{ChartKind::scree, FrmChart::kTabScree, "scree"},
               {ChartKind::scores, FrmChart::kTabScores, "scores"},
               {ChartKind::biplot, FrmChart::kTabBiplot, "biplot"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString from_window = dir.filePath(QStringLiteral("%1_window.svg").arg(c.name));
    const QString rendered = dir.filePath(QStringLiteral("%1.svg").arg(c.name));
    const QString rendered_png = dir.filePath(QStringLiteral("%1.png").arg(c.name));
    ASSERT_TRUE(window.save_tab(c.tab, from_window));
    // The pair 1,2 is the one a new window shows, so both sides draw the same components.
    ASSERT_EQ(render_chart(c.kind, run.record(), 1, 2, rendered.toStdString()), RenderResult::ok);
    ASSERT_EQ(render_chart(c.kind, run.record(), 1, 2, rendered_png.toStdString()),
              RenderResult::ok);
    EXPECT_TRUE(is_png(rendered_png));
    const SvgContent a = read_svg(from_window);
    const SvgContent b = read_svg(rendered);
    ASSERT_TRUE(a.parsed);
    ASSERT_TRUE(b.parsed);
    EXPECT_EQ(a.title, b.title);
    // Same titles, legend and labels; tick labels may differ with the size.
    QSet<QString> words_a(a.texts.begin(), a.texts.end());
    QSet<QString> words_b(b.texts.begin(), b.texts.end());
    for (const QString& word : words_a) {
      bool number = false;
      word.toDouble(&number);
      // Numbers are passed over because tick labels depend on the size. This leaves out the sample
      // labels too, as they are plain numbers with the default names. The check runs one way:
      // words of the window's file must appear in the rendered one.
      if (!number) {
        EXPECT_TRUE(words_b.contains(word)) << word.toStdString();
      }
    }
  }
}

// Goes through the refusals one at a time, with the result code and the file error code for each,
// and then tries records that cannot be drawn.
TEST(RenderChart, RefusesWhatItCannotDraw) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Analysed run = marks(10, 3, false);
  const std::string png = dir.filePath("x.png").toStdString();
  const Results results = run.record();
  // Starts at -1, so that the 0 expected in the first case shows that render_chart writes the code
  // even when the trouble is not with a file.
  int file_code = -1;
  const struct {
    const char* name;
    ChartKind kind;
    int pc_x, pc_y;
    std::string path;
    RenderResult expected;
    int expected_code;
  } cases[] = {
      {"component beyond n", ChartKind::scores, 1, 4, png, RenderResult::bad_components, 0},
      {"component 0", ChartKind::biplot, 0, 2, png, RenderResult::bad_components, 0},
      {"pdf", ChartKind::scores, 1, 2, dir.filePath("x.pdf").toStdString(),
       RenderResult::bad_file_name, 0},
      {"missing folder", ChartKind::scree, 0, 0, dir.filePath("no/x.png").toStdString(),
       RenderResult::file_error, kErrPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_chart(c.kind, results, c.pc_x, c.pc_y, c.path, &file_code), c.expected);
    EXPECT_EQ(file_code, c.expected_code);
  }
  // Two refused cases named this path; neither may have created it. This has to be asked before
  // the next call, which does write the file.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(png)));
  // The scree plot ignores the pair.
  EXPECT_EQ(render_chart(ChartKind::scree, results, 0, 0, png), RenderResult::ok);
  // No results, and a record whose parts do not fit together.
  EXPECT_EQ(render_chart(ChartKind::scree, Results{}, 1, 2, png), RenderResult::no_results);
  Results short_of_a_value = results;
  // Leaves one eigenvalue fewer than there are variables. The record must be turned down as a
  // whole, because drawing it would mean reading past the end of the shorter list.
  short_of_a_value.eigenvalues.pop_back();
  EXPECT_EQ(render_chart(ChartKind::scree, short_of_a_value, 1, 2, png), RenderResult::no_results);
  for (RenderResult result : {RenderResult::no_results, RenderResult::bad_components,
                              RenderResult::bad_file_name, RenderResult::file_error,
                              RenderResult::no_gui, RenderResult::draw_failed,
                              RenderResult::no_renderer}) {
    EXPECT_FALSE(render_result_text(result).empty()) << static_cast<int>(result);
  }
}

TEST(RenderChart, NamesAndPairs) {
  EXPECT_EQ(chart_kind_from_name("scree"), ChartKind::scree);
  EXPECT_EQ(chart_kind_from_name("scores"), ChartKind::scores);
  EXPECT_EQ(chart_kind_from_name("biplot"), ChartKind::biplot);
  EXPECT_EQ(chart_kind_from_name("Scree"), std::nullopt);
  EXPECT_EQ(chart_kind_from_name(""), std::nullopt);
  // The parser knows nothing of the data: 10,9 is accepted and 1,11 is not, whatever the number of
  // variables. A component beyond the data's own count is refused later, by render_chart. Blanks,
  // signs, missing parts and extra parts are refused as well.
  const struct {
    const char* text;
    std::optional<std::pair<int, int>> expected;
  } cases[] = {{"1,2", std::pair{1, 2}}, {"3,1", std::pair{3, 1}}, {"10,9", std::pair{10, 9}},
               {"1,11", std::nullopt},   {"0,1", std::nullopt},    {"1", std::nullopt},
               {"1,", std::nullopt},     {",2", std::nullopt},     {"1,2,3", std::nullopt},
               {" 1,2", std::nullopt},   {"a,b", std::nullopt},    {"-1,2", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_component_pair(c.text), c.expected) << c.text;

  // The ending is the part after the last dot of the file name, compared without regard to case. A
  // dot in a folder's name does not count, so d.png/a has no format, and a.svg.txt is judged by
  // txt.
  const struct {
    const char* name;
    std::optional<ImageFormat> expected;
  } formats[] = {{"a.svg", ImageFormat::svg},  {"a.PNG", ImageFormat::png},
                 {"d.x/a.Svg", ImageFormat::svg}, {"a.svg.txt", std::nullopt},
                 {"svg", std::nullopt},        {"d.png/a", std::nullopt},
                 {"a.", std::nullopt},         {"a.jpg", std::nullopt}};
  for (const auto& f : formats) EXPECT_EQ(image_format_for_name(f.name), f.expected) << f.name;
}


// A table fixture read as the batch program reads it, with `group` (if any) as the group
// column, then analysed.
Analysed table_results(const char* file, const char* group, bool correlation) {
  // The steps build on each other: the bytes are read, parsed into a table, the columns are chosen
  // from that table, and commit_table fills the state and the names. Failures are recorded with
  // EXPECT, as this function returns a value.
  Analysed run;
  const std::string path = std::string(TESMERA_TEST_DATA) + "/tables/" + file;
  std::string bytes;
  Table table;
  ColumnChoice choice;
  TableData data;
  EXPECT_TRUE(read_table_bytes(path, bytes).ok()) << path;
  EXPECT_TRUE(parse_table(bytes, {}, table).ok()) << path;
  // The group column is looked up by its heading. Without one the choice stays at its defaults.
  if (group != nullptr) {
    size_t column = 0;
    EXPECT_TRUE(find_column(table, group, column).ok()) << group;
    choice.group_column = column;
  }
  EXPECT_TRUE(choose_columns(table, choice, data).ok()) << path;
  DataNames names;
  commit_table(data, *run.state, names);
  // Kept with the run, so that record() hands over the table's names instead of the defaults.
  run.table_names = names;
  const AnalysisRun analysed = run_analysis(*run.state, correlation);
  run.diagnostics = analysed.solver;
  EXPECT_EQ(analysed.outcome, AnalysisOutcome::done);
  return run;
}

// The labels of the visible legend entries, in their order.
QStringList legend_labels(QChart* chart) {
  // A hidden legend gives an empty list, the same as a legend without visible entries. Markers are
  // filtered one by one, because the chart may hide single entries, such as arrows, while the
  // legend stays.
  QStringList labels;
  if (!chart->legend()->isVisible()) return labels;
  for (QLegendMarker* marker : chart->legend()->markers()) {
    if (marker->isVisible()) labels << marker->label();
  }
  return labels;
}

// What a table fixture must turn into. labels and groups run parallel, one entry per sample, while
// group_order holds each group once, in order of first appearance: A, O, A, B gives A, O, B.
struct NamedTable {
  const char* file;
  const char* group;  // the group column, or none
  QStringList variables;
  QStringList labels;
  QStringList groups;  // each sample's group, in the file's order; empty without a group column
  QStringList group_order;  // the groups as they first appear
};

// The first two entries read the same file with and without a group column. One label holds a
// quote and a comma, and the last file holds Japanese text, so the names must come through quoting
// and character conversion unharmed.
const NamedTable kNamedTables[] = {
    {"r_quoted.csv", "blood", {"height", "weight"}, {"Ann", "Bob", "O\"Neil, Pat", "Dan"},
     {"A", "O", "A", "B"}, {"A", "O", "B"}},
    {"r_quoted.csv", nullptr, {"height", "weight"}, {"Ann", "Bob", "O\"Neil, Pat", "Dan"}, {}, {}},
    {"cp932_japanese.csv", "血液型", {"身長", "体重"}, {"佐藤～一", "鈴木", "高橋"},
     {"A", "O", "A"}, {"A", "O"}},
};

TEST(FrmChart, TheNamesOfATableLabelTheChartsAndTheCopiedScores) {
  for (const NamedTable& t : kNamedTables) {
    for (bool correlation : {false, true}) {
      SCOPED_TRACE(::testing::Message() << t.file << " group " << (t.group ? t.group : "none")
                                        << (correlation ? " correlation" : " covariance"));
      Analysed run = table_results(t.file, t.group, correlation);
      const int m = run.state->sample_count;
      // A fatal check, because the loops below index the expected labels by sample.
      ASSERT_EQ(m, t.labels.size());
      FrmChart window;
      window.show();
      window.show_results(run.record());

      QChart* biplot = chart_of(window, "chvBiplot");
      QStringList tips = label_texts(biplot);
      // Takes one occurrence of each sample's label away, which leaves the names at the arrow
      // tips. How many remain is kept as a count and not assumed to be one per variable, because
      // arrows that end together share a label.
      for (const QString& label : t.labels) tips.removeOne(label);
      const qsizetype biplot_tip_count = tips.size();
      const QString tip_labels = tips.join(QLatin1Char('\n'));
      for (int v = 1; v <= t.variables.size(); ++v) {
        auto* arrow = series_named<QLineSeries>(biplot, QStringLiteral("serLoading%1").arg(v));
        ASSERT_NE(arrow, nullptr) << v;
        EXPECT_EQ(arrow->name(), t.variables[v - 1]);
        EXPECT_TRUE(tip_labels.contains(t.variables[v - 1])) << tip_labels.toStdString();
      }

      for (const char* view : {"chvScores", "chvBiplot"}) {
        SCOPED_TRACE(view);
        QChart* chart = chart_of(window, view);
        // Every sample is labelled with its own label (few samples: labels are on); the
        // biplot's other labels name the variables.
        QStringList texts = label_texts(chart);
        for (const QString& label : t.labels) EXPECT_EQ(texts.count(label), 1) << label.toStdString();
        // What is left after the samples' labels must be the arrow names on the biplot and nothing
        // on the score plot.
        EXPECT_EQ(texts.size() - t.labels.size(),
                  QLatin1String(view) == QLatin1String("chvBiplot") ? biplot_tip_count : 0);

        const BiplotData data = biplot_data(run.record(), 1, 2);
        // The point of sample s, as the chart must place it.
        const auto point_of = [&](int s) {
          // The biplot places centred and scaled scores, taken from biplot_data, whose list counts
          // from 0. The score plot places the raw scores of the state, counted from 1, as the
          // centring box is not ticked here.
          if (QLatin1String(view) == QLatin1String("chvBiplot")) {
            return QPointF(data.scores[ix(s - 1)].x, data.scores[ix(s - 1)].y);
          }
          return QPointF(run.state->pc_score[ix(s)][1], run.state->pc_score[ix(s)][2]);
        };
        if (t.groups.isEmpty()) {
          auto* all = series_named<QScatterSeries>(chart, "serScores");
          ASSERT_NE(all, nullptr);
          EXPECT_EQ(all->count(), m);
          EXPECT_TRUE(legend_labels(chart).isEmpty());
          // Without groups there is one series and no legend, so the checks per group do not
          // apply.
          continue;
        }
        EXPECT_EQ(series_named<QScatterSeries>(chart, "serScores"), nullptr);
        QSet<QRgb> colours;
        for (int g = 1; g <= t.group_order.size(); ++g) {
          auto* series = series_named<QScatterSeries>(chart, QStringLiteral("serGroup%1").arg(g));
          ASSERT_NE(series, nullptr) << g;
          EXPECT_EQ(series->name(), t.group_order[g - 1]);
          colours.insert(series->color().rgb());
          QList<QPointF> expected_points;
          for (int s = 1; s <= m; ++s) {
            // Collects the group's points in the file's order, which is also the order the series
            // must hold them in.
            if (t.groups[s - 1] == t.group_order[g - 1]) expected_points << point_of(s);
          }
          EXPECT_EQ(series->points(), expected_points) << g;
        }
        // Asks for one group more than there are, so that a surplus series would be noticed.
        EXPECT_EQ(series_named<QScatterSeries>(
                      chart, QStringLiteral("serGroup%1").arg(t.group_order.size() + 1)),
                  nullptr);
        // The set drops repeated colours, so its size equals the number of groups when no two of
        // them share one.
        EXPECT_EQ(colours.size(), t.group_order.size());
        // The legend names the groups and nothing else (no arrows, no origin lines).
        EXPECT_EQ(legend_labels(chart), t.group_order);
      }

      // The copied scores: components across, the samples' labels down.
      window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabScores);
      QApplication::clipboard()->clear();
      window.findChild<QPushButton*>("cmdCopyScores")->click();
      const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      ASSERT_EQ(lines.size(), m + 1);
      EXPECT_EQ(lines[0], QStringLiteral("サンプル\t主成分1\t主成分2"));
      for (int s = 1; s <= m; ++s) {
        const QStringList fields = lines[s].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 3) << s;
        EXPECT_EQ(fields[0], t.labels[s - 1]);
        const double score = run.state->pc_score[ix(s)][1];
        EXPECT_NEAR(fields[1].toDouble(), score, 1e-14 * std::max(1.0, std::abs(score))) << s;
      }
      waits_for_line(window);
    }
  }
}

TEST(FrmChart, NamesOfAnotherDataSetGiveWayToTheDefaults) {
  // The names handed over belong to 3 samples and the results to 5. They must be dropped as a
  // whole, groups included: serScores exists, which it would not with groups, and both samples and
  // variables carry default names.
  Analysed run = marks(5, 2, true);
  const Analysed other = table_results("cp932_japanese.csv", "血液型", false);  // 3 samples
  FrmChart window;
  window.show_results(run.record(other.names()));
  QChart* scores = chart_of(window, "chvScores");
  ASSERT_NE(series_named<QScatterSeries>(scores, "serScores"), nullptr);
  QStringList texts = label_texts(scores);
  texts.sort();
  // The extra parentheses keep the commas inside the braces from being taken as separators between
  // the macro's arguments.
  EXPECT_EQ(texts, (QStringList{"1", "2", "3", "4", "5"}));
  QChart* biplot = chart_of(window, "chvBiplot");
  EXPECT_EQ(series_named<QLineSeries>(biplot, "serLoading1")->name(), QStringLiteral("x1"));
  EXPECT_TRUE(window.scores_text().startsWith(QStringLiteral("サンプル\t主成分1\t主成分2\n1\t")));
  waits_for_line(window);
}

TEST(FrmChart, GroupsBeyondThePaletteKeepApart) {
  // With 11 groups and three samples for each, the table has 33 rows.
  const int group_count = 11;
  Analysed run = marks(3 * group_count, 3, true);
  DataNames names = run.names();
  std::vector<std::string> groups;
  for (int s = 0; s < run.state->sample_count; ++s) {
    // Deals the samples out in turn: samples 0, 11 and 22 go to g1, samples 1, 12 and 23 to g2.
    // The groups therefore first appear in numerical order, which the loop below relies on when it
    // expects group number g to be called g followed by that number.
    groups.push_back(QStringLiteral("g%1").arg(s % group_count + 1).toStdString());
  }
  names.groups = groups;
  // No view takes this chart over, so the unique_ptr has to delete it.
  std::unique_ptr<QChart> chart(build_score_chart(run.record(names), 1, 2, false));
  std::set<std::pair<QRgb, int>> looks;
  int points = 0;
  for (int g = 1; g <= group_count; ++g) {
    auto* series = series_named<QScatterSeries>(chart.get(), QStringLiteral("serGroup%1").arg(g));
    ASSERT_NE(series, nullptr) << g;
    EXPECT_EQ(series->name(), QStringLiteral("g%1").arg(g));
    EXPECT_EQ(series->count(), 3);
    points += series->count();
    // The look of a group is its colour together with its marker shape; two groups may share one
    // of these but not both.
    looks.insert({series->color().rgb(), static_cast<int>(series->markerShape())});
  }
  EXPECT_EQ(points, run.state->sample_count);
  // Each group looks different from every other: a colour, or the shape where colours repeat.
  EXPECT_EQ(looks.size(), static_cast<size_t>(group_count));
}

// A record with groups but no rows held (an output that showed no scores): the score plot and
// the biplot draw no points rather than reading a set that is not there.
TEST(FrmChart, GroupsWithoutHeldRowsDrawNoPoints) {
  Analysed run = four_samples(false);
  DataNames names = run.names();
  names.groups = std::vector<std::string>{"a", "b", "a", "b"};
  Results record = run.record(names);
  // Drops the rows while the four group entries stay. Code that goes through the samples of a
  // group and looks up their scores would then read past the end of an empty list.
  record.scores = ScoreRows{};
  record.scores.complete = false;
  for (QChart* built : {build_score_chart(record, 1, 2, true), build_biplot_chart(record, 1, 2, true)}) {
    // Both charts were built before the loop began; each is taken over when its turn comes and
    // deleted at the end of its pass.
    std::unique_ptr<QChart> chart(built);
    for (QAbstractSeries* series : chart->series()) {
      if (auto* points = qobject_cast<QScatterSeries*>(series)) {
        EXPECT_EQ(points->count(), 0);
      }
    }
  }
}

// Every point of each line and scatter series that has two value axes lies within their
// ranges: an SVG keeps no clipping, so a point beyond the axes would be drawn there.
TEST(RenderChart, LinesStayWithinTheAxes) {
  for (bool correlation : {false, true}) {
    Analysed run = marks(20, 4, correlation);
    // Computed once for each kind and passed by address, so it must outlive the charts that the
    // cases below build from it.
    const ParallelAnalysisResult line = parallel_analysis(*run.state);
    const struct {
      const char* name;
      std::function<QChart*()> build;
      int least_lines;  // line series that must be found
    } cases[] = {
        {"scree", [&] { return build_scree_chart(run.record(), &line); }, 0},
        {"scores", [&] { return build_score_chart(run.record(), 1, 2, true); }, 2},
        {"biplot 1,2", [&] { return build_biplot_chart(run.record(), 1, 2, true); }, 6},
        {"biplot 3,4", [&] { return build_biplot_chart(run.record(), 3, 4, true); }, 6},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (correlation ? " correlation" : " covariance"));
      QChartView view(c.build());
      style_chart_view(&view);
      view.resize(800, 600);
      QResizeEvent resize(view.size(), QSize());
      QCoreApplication::sendEvent(&view, &resize);
      int lines = 0;
      for (QAbstractSeries* series : view.chart()->series()) {
        auto* xy = qobject_cast<QXYSeries*>(series);
        // Bar series have no list of points and are passed over.
        if (xy == nullptr) continue;
        QValueAxis* ax = nullptr;
        QValueAxis* ay = nullptr;
        for (QAbstractAxis* axis : xy->attachedAxes()) {
          auto* value = qobject_cast<QValueAxis*>(axis);
          if (value == nullptr) continue;
          (axis->orientation() == Qt::Horizontal ? ax : ay) = value;
        }
        // A series that has a value axis in one direction only cannot be checked against two
        // numeric ranges and is skipped; it does not count towards least_lines either.
        if (ax == nullptr || ay == nullptr) continue;
        if (qobject_cast<QLineSeries*>(series) != nullptr) ++lines;
        for (const QPointF& p : xy->points()) {
          EXPECT_GE(p.x(), ax->min()) << series->objectName().toStdString();
          EXPECT_LE(p.x(), ax->max()) << series->objectName().toStdString();
          EXPECT_GE(p.y(), ay->min()) << series->objectName().toStdString();
          EXPECT_LE(p.y(), ay->max()) << series->objectName().toStdString();
        }
      }
      // Guards against a test that finds nothing to check. The score plot has two origin lines;
      // the biplot has those and one arrow for each of the 4 variables, which makes 6. An origin
      // line without points still counts as a line series.
      EXPECT_GE(lines, c.least_lines);
      // An origin line runs from end to end of its axis where the other axis shows zero, and
      // is empty where it does not.
      for (const char* name : {"serOriginX", "serOriginY"}) {
        auto* origin = series_named<QLineSeries>(view.chart(), name);
        if (origin == nullptr) continue;
        // serOriginX runs along the horizontal axis, so whether it is visible depends on the
        // vertical axis, and the other way round for serOriginY. An axis from 40 to 90 does not
        // show zero, so the line across it must be empty.
        const bool across_x = QLatin1String(name) == QLatin1String("serOriginX");
        auto* along = qobject_cast<QValueAxis*>(
            view.chart()->axes(across_x ? Qt::Horizontal : Qt::Vertical).first());
        auto* other = qobject_cast<QValueAxis*>(
            view.chart()->axes(across_x ? Qt::Vertical : Qt::Horizontal).first());
        SCOPED_TRACE(name);
        if (other->min() > 0.0 || other->max() < 0.0) {
          EXPECT_EQ(origin->count(), 0);
          continue;
        }
        ASSERT_EQ(origin->count(), 2);
        const auto coordinate = [&](int k) { return across_x ? origin->at(k).x() : origin->at(k).y(); };
        // Exact equality: the ends must be the axis limits themselves, since a line that
        // overshoots is drawn outside the plot in an SVG.
        EXPECT_EQ(coordinate(0), along->min());
        EXPECT_EQ(coordinate(1), along->max());
      }
    }
  }
}

// A run of text in an SVG file: where it starts, in which group element, its font.
struct SvgRun {
  // Group elements are numbered from 1 in the order they open, and 0 stands for text outside of
  // them. Two runs with the same number therefore lie in the very same element and share its
  // transform and font settings.
  int group;
  double x;
  double y;
  QString family;
  double size;
  QString text;
};

// Keeps a stack of the numbers of the open groups. For a group with one inner group followed by
// another group, the numbers are 1, 2 and 3, and text that comes after the inner group has closed
// gets 1 again.
std::vector<SvgRun> svg_runs(const QByteArray& svg) {
  std::vector<SvgRun> runs;
  QXmlStreamReader xml(svg);
  int groups = 0;
  std::vector<int> open;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("g")) {
      open.push_back(++groups);
    } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("g")) {
      if (!open.empty()) open.pop_back();
    } else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
      const QXmlStreamAttributes a = xml.attributes();
      // The attributes must be read while the reader stands on the start tag; readElementText() in
      // the next step moves it on to the end tag.
      SvgRun run{open.empty() ? 0 : open.back(), a.value("x").toDouble(), a.value("y").toDouble(),
                 a.value("font-family").toString(), a.value("font-size").toDouble(), QString()};
      run.text = xml.readElementText();
      runs.push_back(run);
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return runs;
}

// Qt writes a line of mixed scripts (katakana, kanji, hiragana) as several <text> runs, each
// placed where its own layout put it; another renderer measures each run itself and shows gaps
// ("スクリープロット (      相関行列)") where they meet. Each line must be one run, naming the face
// it was measured in first and a generic face last; the title and the legend's captions are
// found whole.
TEST(RenderChart, SvgTextIsOneRunPerLine) {
  QImage device(1, 1, QImage::Format_ARGB32);  // 96 dpi, as the charts are laid out
  // Image resolution is given in dots per metre: 3780 * 0.0254 is about 96 dots per inch. With
  // another resolution the font would be measured at another size than the one the chart was laid
  // out with.
  device.setDotsPerMeterX(3780);
  device.setDotsPerMeterY(3780);
  for (bool correlation : {false, true}) {
    Analysed run = marks(12, 3, correlation);
    for (ChartKind kind : {ChartKind::scree, ChartKind::scores, ChartKind::biplot}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(kind) << (correlation ? " correlation" : " covariance"));
      std::string bytes;
      ASSERT_EQ(render_chart_image(kind, run.record(), 1, 2, ImageFormat::svg, bytes),
                RenderResult::ok);
      const QByteArray svg = QByteArray::fromStdString(bytes);
      const std::vector<SvgRun> runs = svg_runs(svg);
      ASSERT_FALSE(runs.empty());
      for (size_t i = 1; i < runs.size(); ++i) {
        const SvgRun& a = runs[i - 1];
        const SvgRun& b = runs[i];
        // Two neighbouring runs can be parts of one line only if they share the group, the
        // baseline and the font size; other pairs are not compared.
        if (a.group != b.group || a.y != b.y || a.size != b.size) continue;
        QFont font(a.family.section(QLatin1Char(','), 0, 0).trimmed());
        // The SVG gives the size in pixels and the font wants points: at 96 dpi, 12 pixels are 9
        // points.
        font.setPointSizeF(a.size * 72.0 / 96.0);
        const double end = a.x + QFontMetricsF(font, &device).horizontalAdvance(a.text);
        // If the second run starts where the first one ends, they are one line that was left in
        // two pieces. Labels that merely share a baseline must be more than half the font size
        // apart, 6 pixels for a 12 pixel font.
        EXPECT_GT(std::abs(b.x - end), 0.5 * a.size)
            << "one line in two runs: " << a.text.toStdString() << " | " << b.text.toStdString();
      }
      QStringList texts;
      for (const SvgRun& r : runs) {
        texts << r.text;
        const QStringList families = r.family.split(QLatin1Char(','));
        ASSERT_GE(families.size(), 2) << r.family.toStdString();
        EXPECT_TRUE(QFontDatabase::families().contains(families.first().trimmed()))
            << r.family.toStdString();
        EXPECT_EQ(families.last().trimmed(), QLatin1String("sans-serif"));
      }
      QXmlStreamReader xml(svg);
      QString title;
      while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("title")) {
          title = xml.readElementText();
        }
      }
      EXPECT_TRUE(texts.contains(title)) << title.toStdString();
      if (kind == ChartKind::scree) {
        // The captions are worked out from the state by the same functions that name the lines,
        // and each must be found as one whole string. The title above is looked for in the same
        // way, through the file's own title element.
        EXPECT_TRUE(texts.contains(QString::fromStdString(kaiser_caption(*run.state).japanese())));
        EXPECT_TRUE(texts.contains(parallel_line_caption(parallel_analysis(*run.state))));
      }
    }
  }
}

// The joining leaves everything else as it was: an SVG with nothing to join comes back byte for
// byte, and what cannot be read is returned as it came.
TEST(RenderChart, SvgJoiningKeepsTheRest) {
  const QByteArray plain =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
      "<g><path d=\"M0,0 L1,1\"/></g></svg>\n";
  // The second argument is the resolution in dots per inch at which the text was laid out.
  EXPECT_EQ(svg_with_whole_text_runs(plain, 96), plain);
  // Cut off in the middle of a tag, so it cannot be parsed to its end. The input must come back
  // whole and not as a half rewritten file.
  const QByteArray broken = "<svg><text x=\"1\" y=\"2\">a</text><text";
  EXPECT_EQ(svg_with_whole_text_runs(broken, 96), broken);
  // Two runs of one line, and a run elsewhere on the line (a second label) that stays apart.
  const QByteArray two =
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><g>"
      "<text x=\"1\" y=\"10\" font-family=\"IPAPGothic\" font-size=\"12\">ab &amp;</text>\n"
      "<text x=\"%1\" y=\"10\" font-family=\"IPAPGothic\" font-size=\"12\">c</text>"
      "<text x=\"300\" y=\"10\" font-family=\"IPAPGothic\" font-size=\"12\">d</text></g></svg>";
  QImage device(1, 1, QImage::Format_ARGB32);
  device.setDotsPerMeterX(3780);
  device.setDotsPerMeterY(3780);
  QFont font(QStringLiteral("IPAPGothic"));
  // 9 points at 96 dpi are the 12 pixels named in the SVG text above.
  font.setPointSizeF(9.0);
  // The start of the second run is worked out from the font's own measure, so it touches the first
  // run whatever the installed face's widths are. The text is measured as "ab &", because the
  // entity is drawn as a single character.
  const double end = 1.0 + QFontMetricsF(font, &device).horizontalAdvance(QStringLiteral("ab &"));
  const QByteArray joined =
      svg_with_whole_text_runs(QString::fromLatin1(two).arg(end).toUtf8(), 96);
  const std::vector<SvgRun> runs = svg_runs(joined);
  // Three runs go in and two come out: c joins the run it touches, while d at x = 300 is too far
  // away. The ampersand must come through unescaped once and not twice.
  ASSERT_EQ(runs.size(), 2u) << joined.toStdString();
  EXPECT_EQ(runs[0].text, QStringLiteral("ab &c"));
  EXPECT_EQ(runs[0].x, 1.0);
  EXPECT_EQ(runs[1].text, QStringLiteral("d"));
}

// Where the SVG draws: each line, path and marker of a chart (transformed by its group) lies in
// the plot area, give or take the axes' ticks and a marker's radius, or in the legend. An SVG
// keeps no clipping, so anything beyond would show there in another renderer.
TEST(RenderChart, SvgDrawsWithinThePlotArea) {
  // Parses the exported drawing and follows its transforms, so it sees what is really written to
  // the file, where the other test of the ranges looks at the series before the drawing.
  for (bool correlation : {false, true}) {
    Analysed run = marks(25, 4, correlation);
    const ParallelAnalysisResult line = parallel_analysis(*run.state);
    const struct {
      const char* name;
      std::function<QChart*()> build;
    } cases[] = {
        {"scree", [&] { return build_scree_chart(run.record(), &line); }},
        {"scores raw", [&] { return build_score_chart(run.record(), 1, 2, true, {false, false}); }},
        {"scores centred, equal", [&] { return build_score_chart(run.record(), 1, 3, true, {true, true}); }},
        {"biplot", [&] { return build_biplot_chart(run.record(), 1, 2, true, true); }},
        {"biplot 3,4 unequal", [&] { return build_biplot_chart(run.record(), 3, 4, true, false); }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (correlation ? " correlation" : " covariance"));
      QChartView view(c.build());
      style_chart_view(&view);
      view.resize(800, 600);
      QResizeEvent resize(view.size(), QSize());
      QCoreApplication::sendEvent(&view, &resize);
      QCoreApplication::processEvents();
      const QByteArray svg = widget_image(&view, ImageFormat::svg, view.chart()->title());
      // The plot area is widened by 6 pixels on each side, to leave room for axis ticks and for
      // markers that sit on the edge.
      const QRectF plot = view.chart()->plotArea().adjusted(-6.0, -6.0, 6.0, 6.0);
      const QRectF legend = view.chart()->legend()->isVisible()
                                ? view.chart()->legend()->geometry() : QRectF();
      QXmlStreamReader xml(svg);
      // transform is the mapping in force at the current element; open holds the ones to go back
      // to, one for each group that has been entered and not yet left.
      QTransform transform;
      std::vector<QTransform> open;
      int shapes = 0;
      // Maps a point with the transform in force at the time of the call, as it is captured by
      // reference, and asks that it lie in the widened plot or in the legend. With r above 0, the
      // whole square around the point has to fit.
      const auto check = [&](double x, double y, double r, const QString& what) {
        const QPointF p = transform.map(QPointF(x, y));
        const auto holds = [&](const QRectF& rect) {
          // A rectangle with no size contains nothing, not even a point's spot.
          return r > 0.0 ? rect.contains(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r)) : rect.contains(p);
        };
        EXPECT_TRUE(holds(plot) || holds(legend))
            << what.toStdString() << " at " << p.x() << "," << p.y();
      };
      while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Leaving a group brings back the mapping that held before it. Each start tag pushed one
        // entry, so the stack cannot be empty here.
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("g")) {
          transform = open.back();
          open.pop_back();
          continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("g")) {
          // The old mapping is saved even when the group has no transform of its own, so that
          // pushes and pops stay paired.
          open.push_back(transform);
          const QString t = a.value("transform").toString();
          if (t.startsWith(QLatin1String("matrix("))) {
            // Cuts off the 7 characters of "matrix(" and the closing bracket:
            // "matrix(1,0,0,1,5,5)" has 19 characters, and the 11 that remain are split into six
            // numbers. Their order in SVG is the order of QTransform's six-argument constructor,
            // with the shift last.
            const QStringList m = t.mid(7, t.size() - 8).split(QLatin1Char(','));
            if (m.size() == 6) {
              transform = QTransform(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(),
                                     m[3].toDouble(), m[4].toDouble(), m[5].toDouble());
            }
          }
        } else if (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("path") ||
                   xml.name() == QLatin1String("polygon")) {
          const QString points = a.hasAttribute("d") ? a.value("d").toString() : a.value("points").toString();
          // Picks out pairs of numbers joined by a comma, so "M10,20 L30,40" gives (10,20) and
          // (30,40). The command letters are ignored, which means that the control points of a
          // curve are checked like points on it.
          static const QRegularExpression pair(QStringLiteral("(-?[0-9.]+(?:e-?[0-9]+)?),(-?[0-9.]+(?:e-?[0-9]+)?)"));
          for (const QRegularExpressionMatch& m : pair.globalMatch(points)) {
            check(m.captured(1).toDouble(), m.captured(2).toDouble(), 0.0, xml.name().toString());
          }
          ++shapes;
        } else if (xml.name() == QLatin1String("circle") || xml.name() == QLatin1String("ellipse")) {
          const double r = a.hasAttribute("r") ? a.value("r").toDouble() : a.value("rx").toDouble();
          // The 6 pixel margin already covers a marker of ordinary size, so only the part of the
          // radius above 6 is tested: a radius of 5 gives -1, which check() treats as a plain
          // point, and a radius of 8 gives a square reaching 2 to each side.
          check(a.value("cx").toDouble(), a.value("cy").toDouble(), r - 6.0, xml.name().toString());
          ++shapes;
        }
      }
      EXPECT_FALSE(xml.hasError());
      // Makes sure that shapes were found at all; an empty drawing, or one using other elements,
      // would otherwise pass.
      EXPECT_GT(shapes, 10);
    }
  }
}

// tesmera-cli --table --plot: the names travel to the drawing helper, whose standard error
// stays quiet even where Qt would warn (no XDG_RUNTIME_DIR).
TEST(RenderChart, TheBatchProgramDrawsTheTablesNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string table = std::string(TESMERA_TEST_DATA) + "/tables/r_quoted.csv";
  const struct {
    const char* chart;
    QStringList words;  // strings the drawing must hold
  } cases[] = {
      {"biplot", {"height", "weight", "Ann", "Bob", "O\"Neil, Pat", "Dan", "A", "O", "B"}},
      {"scores", {"Ann", "Bob", "O\"Neil, Pat", "Dan", "A", "O", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chart);
    const std::string out = dir.filePath(QStringLiteral("%1.svg").arg(c.chart)).toStdString();
    const std::string err = dir.filePath(QStringLiteral("%1.err").arg(c.chart)).toStdString();
    // Runs the whole way from the table file to the drawing, with the group column chosen by its
    // heading, the error output sent to a file and XDG_RUNTIME_DIR taken out of the child's
    // environment.
    ASSERT_EQ(run_cli_within({"--table", "--group", "blood", "--plot", c.chart, "-o", out, table},
                             120000, err, "XDG_RUNTIME_DIR"),
              0);
    QFile messages(QString::fromStdString(err));
    ASSERT_TRUE(messages.open(QIODevice::ReadOnly));
    // Compared with an empty array, so even a single line of warning fails the test.
    EXPECT_EQ(messages.readAll(), QByteArray());
    const SvgContent content = read_svg(QString::fromStdString(out));
    ASSERT_TRUE(content.parsed);
    // The set compares whole text elements, so the group "A" must be drawn as a string of its own
    // and is not found inside "Ann".
    const QSet<QString> drawn(content.texts.begin(), content.texts.end());
    for (const QString& word : c.words) EXPECT_TRUE(drawn.contains(word)) << word.toStdString();
    // The default name of the first variable must not appear once the table has supplied its own.
    EXPECT_FALSE(drawn.contains(QStringLiteral("x1")));
  }
}


// The loading tab: the controls, the table and the plot it shows.
struct LoadingTab {
  // The pointers are borrowed from the window and are null where a widget was not found. The tests
  // keep them across runs and changes of the controls, while the plot is looked up again through
  // chart_of.
  QSpinBox* components;
  QCheckBox* varimax;
  QComboBox* scale;
  QComboBox* pc_x;
  QComboBox* pc_y;
  QLabel* retention;
  QTableWidget* table;
  QPushButton* copy;
};

// The members are filled by position, so the order of the lookups must match the order of the
// fields. Swapping two of the same type, such as the two component selectors, would still compile.
LoadingTab loading_tab(const FrmChart& window) {
  return {window.findChild<QSpinBox*>("spnComponents"), window.findChild<QCheckBox*>("chkVarimax"),
          window.findChild<QComboBox*>("cboLoadingScale"), window.findChild<QComboBox*>("cboLoadX"),
          window.findChild<QComboBox*>("cboLoadY"), window.findChild<QLabel*>("lblRetention"),
          window.findChild<QTableWidget*>("tblLoadings"),
          window.findChild<QPushButton*>("cmdCopyLoadings")};
}

// L(v, k) = e(v, k) sqrt(λk), over sd(v) for correlations, worked out here in long double.
long double expected_loading(const AnalysisState& s, int v, int k, bool correlations) {
  // An eigenvalue that rounding has pushed just below zero is taken as 0, since its square root
  // would be NaN and spoil the comparison. With an entry of 0.5 and an eigenvalue of 4 the loading
  // is 1; for a variance of 25 the correlation is then 1 / 5 = 0.2.
  long double value = static_cast<long double>(s.eig_vec[ix(v)][ix(k)]) *
                      std::sqrt(std::max(0.0L, static_cast<long double>(s.eig_val[ix(k)])));
  // For the correlation kind the variables have unit variance, so the loadings are correlations
  // already and are not divided again.
  if (correlations && s.matrix_kind != kCorrelation) {
    value /= std::sqrt(static_cast<long double>(s.s_mat[ix(v)][ix(v)]));
  }
  return value;
}

// Gives NaN for a missing cell and for text that is not a number. NaN compares unequal to
// everything, so such a cell fails the caller's check instead of passing as 0. The percent sign is
// removed from a copy of the text.
double cell_number(QTableWidget* table, int r, int c) {
  QTableWidgetItem* item = table->item(r, c);
  if (item == nullptr) return std::nan("");
  bool ok = false;
  const double value = item->text().remove(QLatin1Char('%')).toDouble(&ok);
  return ok ? value : std::nan("");
}

// The shown number agrees with `expected` to the last digit shown (half a unit of it, and a
// little for the rounding of the value itself).
void expect_shown(QTableWidget* table, int r, int c, double expected) {
  const QString text = table->item(r, c)->text().remove(QLatin1Char('%'));
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  // The tolerance is read off the cell itself: "0.873" has three decimals and may be off by
  // 0.0005, "45.7%" has one and may be off by 0.05. The cell must exist, as its text is used here
  // without a check.
  const int decimals = point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
  EXPECT_NEAR(cell_number(table, r, c), expected, 0.5 * std::pow(10.0, -decimals) + 1e-12)
      << r << "," << c << " " << text.toStdString();
}

// Checks the tab's controls, the numbers, the cell colours and the plot, for both matrix kinds.
// The line is awaited first, because its arrival changes the suggested K and with it the
// communality column.
TEST(FrmChart, LoadingTabShowsTheLoadingsColouredAndReadable) {
  for (bool correlation : {true, false}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    Analysed run = marks(40, 6, correlation);
    const AnalysisState& s = *run.state;
    FrmChart window;
    window.show();
    window.show_results(run.record());
    auto* tabs = window.findChild<QTabWidget*>("tabChart");
    ASSERT_EQ(tabs->tabText(FrmChart::kTabLoadings), QStringLiteral("負荷量"));
    ASSERT_EQ(tabs->tabText(FrmChart::kTabAccuracy), QStringLiteral("精度"));
    tabs->setCurrentIndex(FrmChart::kTabLoadings);
    ASSERT_TRUE(waits_for_line(window));
    const LoadingTab tab = loading_tab(window);
    ASSERT_NE(tab.table, nullptr);

    // K is the suggested count once the parallel-analysis line is there, with the three
    // counts beside it.
    const RetentionCounts counts = retention_counts(s, parallel_analysis(s));
    ASSERT_TRUE(counts.parallel);
    EXPECT_EQ(tab.components->minimum(), 1);
    EXPECT_EQ(tab.components->maximum(), 6);
    // The parallel analysis may keep no component at all, but the spin box starts at 1, hence the
    // lower limit.
    EXPECT_EQ(tab.components->value(), std::max(1, *counts.parallel));
    EXPECT_EQ(tab.retention->text(),
              QStringLiteral("目安: カイザー基準 %1 ・ 平行分析 %2 ・ 累積寄与率80% %3")
                  .arg(counts.kaiser).arg(*counts.parallel).arg(counts.cumulative80));
    ASSERT_TRUE(window.interpretation());
    EXPECT_EQ(window.interpretation()->components, tab.components->value());

    // Units for the covariance kind until asked for correlations; the correlation kind's
    // loadings are correlations and there is nothing to choose.
    EXPECT_EQ(tab.scale->isEnabled(), !correlation);
    // Index 0 of the scale box stands for loadings in the data's units and index 1 for
    // correlations.
    EXPECT_EQ(tab.scale->currentIndex(), correlation ? 1 : 0);
    // Below the 6 variables come the sums of squares and the shares; to the right of the 6
    // components comes the communality.
    ASSERT_EQ(tab.table->rowCount(), 6 + 2);
    ASSERT_EQ(tab.table->columnCount(), 6 + 1);
    EXPECT_EQ(tab.table->horizontalHeaderItem(0)->text(), QStringLiteral("主成分1"));
    EXPECT_EQ(tab.table->horizontalHeaderItem(6)->text(),
              QStringLiteral("共通性 (K = %1)").arg(tab.components->value()));
    EXPECT_EQ(tab.table->verticalHeaderItem(0)->text(), QStringLiteral("x1"));
    EXPECT_EQ(tab.table->verticalHeaderItem(6)->text(), QStringLiteral("二乗和"));
    EXPECT_EQ(tab.table->verticalHeaderItem(7)->text(), QStringLiteral("寄与率"));
    long double largest = 0.0L;
    for (int v = 1; v <= 6; ++v)
      for (int k = 1; k <= 6; ++k) largest = std::max(largest, std::fabs(expected_loading(s, v, k, false)));
    // The value that gets the full colour: 1 for correlations, which cannot exceed it, and
    // otherwise the largest absolute loading in the table, so that the colours do not depend on
    // the unit.
    const double scale = correlation ? 1.0 : static_cast<double>(largest);
    for (int v = 1; v <= 6; ++v) {
      for (int k = 1; k <= 6; ++k) {
        const double expected = static_cast<double>(expected_loading(s, v, k, false));
        expect_shown(tab.table, v - 1, k - 1, expected);
        // Red for positive, blue for negative, white at 0, as strong as |loading| / scale; the
        // number in black or white, whichever reads better.
        const QColor back = tab.table->item(v - 1, k - 1)->background().color();
        const QColor fore = tab.table->item(v - 1, k - 1)->foreground().color();
        const Rgb background{static_cast<uint8_t>(back.red()), static_cast<uint8_t>(back.green()),
                             static_cast<uint8_t>(back.blue())};
        EXPECT_EQ(background, diverging_colour(expected, scale)) << v << "," << k;
        // Close to zero the cell is almost white, and after rounding to 8 bits red and blue can be
        // equal, so the direction of the tint is tested on clearly coloured cells alone.
        if (std::abs(expected) > 0.05 * scale) {
          EXPECT_EQ(back.red() > back.blue(), expected > 0.0) << v << "," << k;
        }
        const Rgb text{static_cast<uint8_t>(fore.red()), static_cast<uint8_t>(fore.green()),
                       static_cast<uint8_t>(fore.blue())};
        // The contrasts of any background with black and with white multiply to 21, so the better
        // of the two is at least the square root of 21, about 4.58. A limit of 4.5 can therefore
        // be met for each colour if the better one is chosen.
        EXPECT_GE(contrast_ratio(background, text), 4.5) << v << "," << k;
      }
    }
    for (int k = 1; k <= 6; ++k) {
      // The eigenvectors have length 1, so the squared loadings of a component sum to its
      // eigenvalue, which is what the first summary row must show.
      expect_shown(tab.table, 6, k - 1, s.eig_val[ix(k)]);
      expect_shown(tab.table, 7, k - 1, 100.0 * s.contrib[ix(k)]);
    }

    // The plot: one arrow per variable to its loadings on the pair, equal units, the unit
    // circle for correlations.
    QChart* plot = chart_of(window, "chvLoadings");
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->title(), QStringLiteral("負荷量プロット"));
    EXPECT_EQ(series_named<QLineSeries>(plot, "serUnitCircle") != nullptr, correlation);
    // Index 2 is component 3. The y selector stays on component 2, so the pair is 3,2, and the
    // arrows must follow it.
    tab.pc_x->setCurrentIndex(2);
    plot = chart_of(window, "chvLoadings");
    for (int v = 1; v <= 6; ++v) {
      auto* arrow = series_named<QLineSeries>(plot, QStringLiteral("serLoading%1").arg(v));
      ASSERT_NE(arrow, nullptr) << v;
      EXPECT_NEAR(arrow->at(1).x(), static_cast<double>(expected_loading(s, v, 3, false)), 1e-12 * scale);
      EXPECT_NEAR(arrow->at(1).y(), static_cast<double>(expected_loading(s, v, 2, false)), 1e-12 * scale);
    }
    EXPECT_TRUE(axis_title(plot, Qt::Horizontal).startsWith(QStringLiteral("主成分3 (")));
    EXPECT_TRUE(axis_title(plot, Qt::Vertical).startsWith(QStringLiteral("主成分2 (")));
    auto* view = window.findChild<QChartView*>("chvLoadings");
    ASSERT_TRUE(wait_until([&] { return view->isVisible() && view->chart()->plotArea().width() > 50; }));
    const auto [across, up] = pixels_per_unit(
        view->chart(), series_named<QLineSeries>(view->chart(), QStringLiteral("serLoading1")));
    EXPECT_NEAR(across, up, 0.01 * across);
    for (const QString& name : {QStringLiteral("x1"), QStringLiteral("x6")}) {
      EXPECT_TRUE(label_texts(view->chart()).join(QLatin1Char(' ')).contains(name)) << name.toStdString();
    }

    if (!correlation) {
      // The covariance kind's correlations of variable and component: loading / sd.
      tab.scale->setCurrentIndex(1);
      for (int v = 1; v <= 6; ++v)
        for (int k = 1; k <= 6; ++k)
          expect_shown(tab.table, v - 1, k - 1, static_cast<double>(expected_loading(s, v, k, true)));
      EXPECT_NE(series_named<QLineSeries>(chart_of(window, "chvLoadings"), "serUnitCircle"), nullptr);
      EXPECT_TRUE(window.loading_table_shown()->correlations);
      tab.scale->setCurrentIndex(0);
      EXPECT_FALSE(window.loading_table_shown()->correlations);
    }
  }
}

// Changes K, the number of components kept, and follows its effect on the communalities, on the
// rotation and on whether rotation is offered. The order matters: the user's K is set before the
// line arrives, and must survive it.
TEST(FrmChart, ComponentsSpinBoxSetsTheCommunalitiesAndTheRotation) {
  Analysed run = marks(40, 6, true);
  const AnalysisState& s = *run.state;
  FrmChart window;
  window.show();
  window.show_results(run.record());
  window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabLoadings);
  const LoadingTab tab = loading_tab(window);
  // The values include both ends, 1 and 6, and finish on 3, which the rest of the test builds on.
  for (int k_given : {1, 2, 4, 6, 3}) {
    SCOPED_TRACE(k_given);
    tab.components->setValue(k_given);
    EXPECT_EQ(tab.varimax->isEnabled(), k_given >= 2);
    EXPECT_EQ(tab.table->horizontalHeaderItem(6)->text(), QStringLiteral("共通性 (K = %1)").arg(k_given));
    for (int v = 1; v <= 6; ++v) {
      long double h2 = 0.0L;
      // The communality is the sum of the squared loadings over the first K components. With K = 6
      // it is the variable's whole variance, 1 for the correlation kind.
      for (int k = 1; k <= k_given; ++k) h2 += std::pow(expected_loading(s, v, k, false), 2);
      expect_shown(tab.table, v - 1, 6, static_cast<double>(h2));
    }
  }
  // The user's K stays when the parallel-analysis line comes.
  ASSERT_TRUE(waits_for_line(window));
  EXPECT_EQ(tab.components->value(), 3);

  // Rotated: K columns, the rotated loadings and their sums of squares, the same communalities.
  std::vector<double> plain_h2;
  // Read from the table before rotating. A rotation is orthogonal and keeps each row's sum of
  // squares, so the same column must show the same numbers afterwards.
  for (int v = 0; v < 6; ++v) plain_h2.push_back(cell_number(tab.table, v, 6));
  tab.varimax->setChecked(true);
  // The expected rotation uses the first 3 components and nothing of the rest, so the rotated
  // table has three columns and the communality.
  const VarimaxResult expected = varimax(compute_loadings(s), 3);
  ASSERT_EQ(expected.status, VarimaxStatus::converged);
  ASSERT_EQ(tab.table->columnCount(), 3 + 1);
  EXPECT_EQ(tab.table->horizontalHeaderItem(0)->text(), QStringLiteral("回転後の主成分1"));
  EXPECT_EQ(tab.pc_x->count(), 3);
  EXPECT_EQ(tab.pc_x->itemText(2), QStringLiteral("回転後の主成分3"));
  EXPECT_TRUE(window.findChild<QLabel*>("lblLoadingsTitle")->text().startsWith(QStringLiteral("バリマックス回転後の負荷量")));
  for (int v = 1; v <= 6; ++v) {
    for (int j = 1; j <= 3; ++j) expect_shown(tab.table, v - 1, j - 1, expected.rotated.at(v, j));
    EXPECT_EQ(cell_number(tab.table, v - 1, 3), plain_h2[ix(v - 1)]) << v;
  }
  for (int j = 1; j <= 3; ++j) {
    expect_shown(tab.table, 6, j - 1, expected.sums_of_squares[ix(j)]);
    expect_shown(tab.table, 7, j - 1, 100.0 * expected.shares[ix(j)]);
  }
  QChart* plot = chart_of(window, "chvLoadings");
  EXPECT_EQ(plot->title(), QStringLiteral("負荷量プロット (バリマックス回転)"));
  EXPECT_TRUE(axis_title(plot, Qt::Horizontal).startsWith(QStringLiteral("回転後の主成分1 (")));
  for (int v = 1; v <= 6; ++v) {
    auto* arrow = series_named<QLineSeries>(plot, QStringLiteral("serLoading%1").arg(v));
    ASSERT_NE(arrow, nullptr);
    EXPECT_NEAR(arrow->at(1).x(), expected.rotated.at(v, 1), 1e-12);
    EXPECT_NEAR(arrow->at(1).y(), expected.rotated.at(v, 2), 1e-12);
  }
  // K = 1 has nothing to rotate: the box is cleared and grey, the table unrotated.
  tab.components->setValue(1);
  EXPECT_FALSE(tab.varimax->isEnabled());
  EXPECT_FALSE(tab.varimax->isChecked());
  EXPECT_EQ(tab.table->columnCount(), 6 + 1);
  EXPECT_EQ(tab.table->horizontalHeaderItem(0)->text(), QStringLiteral("主成分1"));
  // Raising K again makes the box available but does not tick it: the rotation that K = 1 ended
  // must be asked for anew.
  tab.components->setValue(2);
  EXPECT_TRUE(tab.varimax->isEnabled());
  EXPECT_FALSE(tab.varimax->isChecked());
  EXPECT_EQ(tab.table->columnCount(), 6 + 1);
  tab.varimax->setChecked(true);
  EXPECT_EQ(tab.table->columnCount(), 2 + 1);
  // A new run whose suggested K is 1 clears it as well.
  Analysed one = four_samples(true);
  window.show_results(one.record());
  // The four samples have a correlation of about 0.837, so the eigenvalues are about 1.837 and
  // 0.163, and the Kaiser count is 1. A new run replaces the K left from the previous one with its
  // own suggestion.
  ASSERT_EQ(tab.components->value(), 1);  // one eigenvalue above 1 of two
  EXPECT_FALSE(tab.varimax->isChecked());
  EXPECT_FALSE(window.loading_table_shown()->rotated);
  ASSERT_TRUE(waits_for_line(window));
  EXPECT_EQ(tab.components->value(), 1);
  EXPECT_FALSE(tab.varimax->isChecked());
}

// Units or correlations: the correlation kind has only correlations; a covariance run shows
// units until the user chooses correlations, and a correlation run in between does not choose
// for them.
TEST(FrmChart, LoadingScaleFollowsTheKindAndTheUsersChoice) {
  Analysed covariance = marks(20, 3, false);
  Analysed correlation = marks(20, 3, true);
  FrmChart window;
  window.show();
  const LoadingTab tab = loading_tab(window);
  // Shows a run in the same window, which is what matters here: the choice has to be remembered,
  // or not, from one run to the next.
  const auto show = [&](Analysed& run) { window.show_results(run.record()); };
  show(covariance);
  EXPECT_EQ(tab.scale->currentIndex(), 0);
  EXPECT_TRUE(tab.scale->isEnabled());
  show(correlation);
  EXPECT_EQ(tab.scale->currentIndex(), 1);
  EXPECT_FALSE(tab.scale->isEnabled());
  EXPECT_TRUE(window.loading_table_shown()->correlations);
  show(covariance);
  EXPECT_EQ(tab.scale->currentIndex(), 0);
  EXPECT_FALSE(window.loading_table_shown()->correlations);
  // The user's choice, as a click on the list gives it.
  tab.scale->setCurrentIndex(1);
  // QComboBox emits activated() for an action by the user and not for setCurrentIndex(), so the
  // signal is emitted by hand to make the change count as the user's choice.
  emit tab.scale->activated(1);
  show(correlation);
  show(covariance);
  EXPECT_EQ(tab.scale->currentIndex(), 1);
  EXPECT_TRUE(window.loading_table_shown()->correlations);
  waits_for_line(window);
}

// On a covariance run the share of variance stays the component's when the correlations are
// shown (its eigenvalue over the trace, in the 寄与率 row and on the plot's axis); the mean of the
// squared correlations, a different number, is a row under its own name.
TEST(FrmChart, LoadingShareIsTheComponentsOnEitherScale) {
  // Works the shares out from the diagonal of the covariance matrix and the eigenvalues, without
  // using contrib, so the expected numbers are independent of the values the window is handed.
  Analysed run = marks(40, 6, false);
  const AnalysisState& s = *run.state;
  FrmChart window;
  window.show();
  window.show_results(run.record());
  window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabLoadings);
  const LoadingTab tab = loading_tab(window);
  double trace = 0.0;
  for (int v = 1; v <= 6; ++v) trace += s.s_mat[ix(v)][ix(v)];
  for (int index : {0, 1}) {
    SCOPED_TRACE(index == 0 ? "units" : "correlations");
    tab.scale->setCurrentIndex(index);
    emit tab.scale->activated(index);
    // With correlations there is a third summary row, the mean of the squared correlations, which
    // makes 9 rows; in units there are 8. The share stays in row 7 both times.
    ASSERT_EQ(tab.table->rowCount(), 6 + (index == 1 ? 3 : 2));
    EXPECT_EQ(tab.table->verticalHeaderItem(7)->text(), QStringLiteral("寄与率"));
    for (int k = 1; k <= 6; ++k) expect_shown(tab.table, 7, k - 1, 100.0 * s.eig_val[ix(k)] / trace);
    const QString share = QString::number(100.0 * s.eig_val[1] / trace, 'f', 1);
    EXPECT_EQ(axis_title(chart_of(window, "chvLoadings"), Qt::Horizontal),
              QStringLiteral("主成分1 (%1%)").arg(share));
    if (index == 1) {
      EXPECT_EQ(tab.table->verticalHeaderItem(8)->text(), QStringLiteral("相関の二乗平均"));
      for (int k = 1; k <= 6; ++k) {
        long double mean = 0.0L;
        for (int v = 1; v <= 6; ++v) mean += std::pow(expected_loading(s, v, k, true), 2.0L);
        // The average over the 6 variables, in percent. It weighs the variables equally, whatever
        // their variance, which is why it differs from the component's share of the total
        // variance.
        expect_shown(tab.table, 8, k - 1, static_cast<double>(100.0L * mean / 6));
      }
    }
  }
}

// Follows the marker through its two stages, first placed by the Kaiser count and then moved when
// the parallel analysis is there.
TEST(FrmChart, ScreeMarksTheSuggestedNumberOfComponents) {
  Analysed run = marks(40, 6, true);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  // Gives -1 when the marker is missing or does not have two ends. A real position is K - 0.5 with
  // K at least 1, so it cannot be mistaken for that. Bar k stands at k - 1; for K = 2 the marker
  // at 1.5 lies between bar 2 at 1 and bar 3 at 2.
  const auto marker_at = [&] {
    auto* marker = series_named<QLineSeries>(chart_of(window, "chvScree"), "serSuggestedK");
    return marker != nullptr && marker->count() == 2 ? marker->at(0).x() : -1.0;
  };
  // Before the line the Kaiser count, after it the parallel-analysis count; between bar K and
  // the next, from the axis's foot to its top, captioned on the chart.
  EXPECT_EQ(marker_at(), kaiser_count(*run.state) - 0.5);
  EXPECT_TRUE(label_texts(chart_of(window, "chvScree")).contains(
      QStringLiteral("目安 K = %1 (カイザー基準)").arg(kaiser_count(*run.state))));
  ASSERT_TRUE(waits_for_line(window));
  const std::optional<int> parallel = parallel_count(*run.state, parallel_analysis(*run.state));
  ASSERT_TRUE(parallel);
  EXPECT_EQ(marker_at(), std::max(1, *parallel) - 0.5);
  QChart* scree = chart_of(window, "chvScree");
  const QStringList texts = label_texts(scree);
  EXPECT_TRUE(texts.contains(QStringLiteral("目安 K = %1 (平行分析)").arg(std::max(1, *parallel))))
      << texts.join(QLatin1Char('|')).toStdString();
  // The Kaiser caption must be gone once the parallel analysis has taken over; the check is made
  // for the case that the two counts differ.
  EXPECT_FALSE(texts.contains(QStringLiteral("目安 K = %1 (カイザー基準)").arg(kaiser_count(*run.state))) &&
               kaiser_count(*run.state) != *parallel);
  auto* marker = series_named<QLineSeries>(scree, "serSuggestedK");
  QValueAxis* eigen_axis = nullptr;
  for (QAbstractAxis* axis : scree->axes()) {
    // The axis is picked by its object name and not by its position, so the result does not depend
    // on the order in which the scree plot's axes were added.
    if (axis->objectName() == QLatin1String("axisEigenvalue")) eigen_axis = qobject_cast<QValueAxis*>(axis);
  }
  ASSERT_NE(eigen_axis, nullptr);
  EXPECT_EQ(marker->at(0).y(), eigen_axis->min());
  EXPECT_EQ(marker->at(1).y(), eigen_axis->max());
}

// Copies the table once unrotated and once rotated, and compares the clipboard with
// loadings_text() and with the cells on show. K is set to 2 after the line has arrived, so the
// suggestion cannot change the number of rotated columns.
TEST(FrmChart, CopiesTheLoadingTableAsTabSeparatedText) {
  Analysed run = marks(30, 4, false);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  window.findChild<QTabWidget*>("tabChart")->setCurrentIndex(FrmChart::kTabLoadings);
  ASSERT_TRUE(waits_for_line(window));
  const LoadingTab tab = loading_tab(window);
  tab.components->setValue(2);
  for (bool rotated : {false, true}) {
    SCOPED_TRACE(rotated ? "rotated" : "unrotated");
    tab.varimax->setChecked(rotated);
    ASSERT_TRUE(tab.copy->isEnabled());
    QApplication::clipboard()->clear();
    tab.copy->click();
    const QString text = QApplication::clipboard()->text();
    EXPECT_EQ(text, window.loadings_text());
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The title, the heading, 4 variables and 2 summary rows make 8 lines.
    ASSERT_EQ(lines.size(), 1 + 1 + 4 + 2);
    EXPECT_EQ(lines[0], window.findChild<QLabel*>("lblLoadingsTitle")->text());
    // Unrotated, the table lists all 4 components whatever K is; rotated, it has K columns. The
    // name in front and the communality at the end add two fields to each line.
    const int columns = rotated ? 2 : 4;
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).size(), 1 + columns + 1);
    for (int v = 1; v <= 4; ++v) {
      const QStringList fields = lines[v + 1].split(QLatin1Char('\t'));
      ASSERT_EQ(fields.size(), 1 + columns + 1);
      EXPECT_EQ(fields[0], QStringLiteral("x%1").arg(v));
      // The copied number is compared with the cell to the digits the cell shows, so the copy may
      // carry more digits than the table. The last column taken is the communality.
      for (int c = 0; c <= columns; ++c) expect_shown(tab.table, v - 1, c, fields[c + 1].toDouble());
    }
  }
  EXPECT_EQ(window.findChild<QLabel*>("lblStatus")->text(),
            QStringLiteral("負荷量の表をクリップボードにコピーしました。"));
}

TEST(FrmChart, LoadingTabSavesTheTableAndThePlot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Analysed run = marks(20, 4, true);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  ASSERT_TRUE(waits_for_line(window));
  auto* tabs = window.findChild<QTabWidget*>("tabChart");
  // Hidden and on show, unrotated and rotated.
  for (int shown : {FrmChart::kTabScree, FrmChart::kTabLoadings}) {
    // The first pass saves the loading tab while the scree tab is in front, the second while it is
    // on show itself; both have to give a complete picture.
    tabs->setCurrentIndex(shown);
    for (bool rotated : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "tab " << shown << (rotated ? " rotated" : ""));
      // K is set before the box is ticked, because with K = 1 there is nothing to rotate and the
      // box is not available.
      loading_tab(window).components->setValue(2);
      loading_tab(window).varimax->setChecked(rotated);
      // Tab and rotation are both part of the name, so that no case can pass on a file left by
      // another one.
      const QString png = dir.filePath(QStringLiteral("l%1%2.png").arg(shown).arg(rotated));
      const QString svg = dir.filePath(QStringLiteral("l%1%2.svg").arg(shown).arg(rotated));
      QString error;
      ASSERT_TRUE(window.save_tab(FrmChart::kTabLoadings, png, &error)) << error.toStdString();
      ASSERT_TRUE(window.save_tab(FrmChart::kTabLoadings, svg, &error)) << error.toStdString();
      EXPECT_TRUE(is_png(png));
      const QImage image(png);
      EXPECT_GE(image.width(), 600);
      const SvgContent content = read_svg(svg);
      EXPECT_TRUE(content.parsed);
      const QString title = window.findChild<QLabel*>("lblLoadingsTitle")->text();
      // The title in the file must be the one above the table at this moment, including the
      // mention of the rotation when there is one.
      EXPECT_EQ(content.title, title);
      const QString drawn = content.texts.join(QLatin1Char('|'));
      // The table's headings and numbers, and the plot's axis titles and names.
      for (const QString& word : {QStringLiteral("共通性 (K = 2)"), QStringLiteral("二乗和"),
                                  QStringLiteral("x4"), rotated ? QStringLiteral("回転後の主成分2")
                                                                : QStringLiteral("主成分4"),
                                  window.findChild<QTableWidget*>("tblLoadings")->item(0, 0)->text()}) {
        EXPECT_TRUE(drawn.contains(word)) << word.toStdString() << " in " << drawn.toStdString();
      }
    }
  }
  // Through the save button: its default name.
  QString asked_default;
  ChartWindowPorts ports;
  ports.save_file_name = [&](QWidget*, const QString&, const QString& default_name, const QString&,
                             QString*) {
    asked_default = default_name;
    return dir.filePath("by_button.svg");
  };
  ports.show_error = [](QWidget*, const QString& message) { ADD_FAILURE() << message.toStdString(); };
  window.set_ports(ports);
  // The loop above ended with the loading tab in front, and that decides both what is saved and
  // the default name offered.
  window.findChild<QPushButton*>("cmdSave")->click();
  EXPECT_EQ(asked_default, QStringLiteral("loadings.png"));
  EXPECT_TRUE(read_svg(dir.filePath("by_button.svg")).parsed);
}

// The names read from the table must reach the row headings, the copied text and the arrows of the
// plot.
TEST(FrmChart, LoadingTabNamesTheTablesVariables) {
  Analysed run = table_results("cp932_japanese.csv", "血液型", false);
  FrmChart window;
  window.show();
  window.show_results(run.record());
  const LoadingTab tab = loading_tab(window);
  EXPECT_EQ(tab.table->verticalHeaderItem(0)->text(), QStringLiteral("身長"));
  EXPECT_EQ(tab.table->verticalHeaderItem(1)->text(), QStringLiteral("体重"));
  // The newline before and the tab after the name make sure that it is the first field of a row
  // and not part of the title.
  EXPECT_TRUE(window.loadings_text().contains(QStringLiteral("\n身長\t")));
  QChart* plot = chart_of(window, "chvLoadings");
  EXPECT_EQ(series_named<QLineSeries>(plot, "serLoading2")->name(), QStringLiteral("体重"));
  const QStringList texts = label_texts(plot);
  EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("身長"))) << texts.join(QLatin1Char('|')).toStdString();
  waits_for_line(window);
}

}  // namespace
}  // namespace tesmera
