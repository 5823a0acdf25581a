// The large engine in the desktop program under the offscreen platform: the progress dialog over
// the real engine (held mid-way by the test, so that what the window shows is seen while the
// worker runs, never by waiting a fixed time), its cancel button and its closing, the import
// dialog's OK on a table beyond the limits through the Qt table ports, the chart window drawing
// large results, and the main window's commands on them.

#include "windows/frm_large_progress.h"

#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QClipboard>
#include <QLegend>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsPolygonItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <QXmlStreamReader>

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "windows/frm_inv_mat.h"
#include "windows/qt_ports.h"
#include "windows/qt_table_ports.h"
#include "chart/frm_chart.h"
#include "chart/qt_charts.h"
#include "windows/frm_import.h"
#include "files/results_listing.h"
#include "modal_answerer.h"
#include "qt_test_support.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QApplication>("test_frm_large");

using testing::TempFolder;

QString u(const char* text) { return QString::fromUtf8(text); }

// rows x vars of small integers that are not collinear, a header "v1..", no label column.
std::string table_text(int rows, int vars, bool constant_last = false) {
  std::string text;
  for (int v = 1; v <= vars; ++v) {
    text += v > 1 ? ",v" : "v";
    text += std::to_string(v);
  }
  text += '\n';
  unsigned x = 12345;
  for (int r = 0; r < rows; ++r) {
    for (int v = 0; v < vars; ++v) {
      x = x * 1103515245u + 12345u;
      if (v > 0) text += ',';
      text += constant_last && v == vars - 1 ? std::string("7") : std::to_string((x >> 16) % 1000);
    }
    text += '\n';
  }
  return text;
}

// Waits, up to a bound far beyond what any run needs, until `flag` holds: the worker is held
// there while the window's side is looked at. False when the bound passed.
bool hold_until(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Polls the event loop's windows every few milliseconds (the dialogs run their own loops).
class Poller {
 public:
  explicit Poller(std::function<void()> look) : look_(std::move(look)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look_(); });
    timer_.start(2);
  }

 private:
  std::function<void()> look_;
  QTimer timer_;
};

// The bar shows the worker's percent while the worker is held; the cancel button (or closing
// the dialog) sets the engine's flag, the dialog stays up until the worker has stopped, and the
// run reports that it was cancelled, with nothing in `out`.
TEST(FrmLargeProgress, ShowsThePercentAndCancels) {
  TempFolder folder;
  LargeRequest request;
  request.path = folder.write("t.csv", table_text(4000, 4));
  request.threads = 1;
  request.block_bytes = 4096;
  for (const bool by_button : {true, false}) {
    SCOPED_TRACE(by_button ? "button" : "closed");
    FrmLargeProgress dialog;
    std::atomic<bool> reported{false};
    bool held_ok = true;
    dialog.set_engine([&](const LargeRequest& r, const LargeProgress& progress,
                          const std::atomic<bool>* cancel, LargeData& out) {
      return run_large(
          r,
          [&](LargeStage stage, std::uint64_t done, std::uint64_t total) {
            progress(stage, done, total);
            if (done > 0 && !reported.exchange(true)) held_ok = hold_until(*cancel);
          },
          cancel, out);
    });
    int seen_percent = -1;
    bool stayed_up = false;
    QString stage_text;
    Poller poller([&] {
      auto* bar = dialog.findChild<QProgressBar*>(u("prgRead"));
      auto* button = dialog.findChild<QPushButton*>(u("cmdCancelRun"));
      if (!dialog.isVisible() || bar->value() <= 0 || seen_percent >= 0) return;
      seen_percent = bar->value();
      stage_text = dialog.findChild<QLabel*>(u("lblStage"))->text();
      if (by_button) {
        button->click();
      } else {
        dialog.close();
      }
      stayed_up = dialog.isVisible() && !button->isEnabled();
    });
    LargeData out;
    const LargeRunResult result = dialog.run(request, out);
    EXPECT_TRUE(held_ok);
    EXPECT_EQ(result.status, LargeRunStatus::cancelled);
    EXPECT_GT(seen_percent, 0);
    EXPECT_LT(seen_percent, 100);
    EXPECT_TRUE(stage_text.contains(QString::number(seen_percent) + u("%"))) << stage_text.toStdString();
    EXPECT_TRUE(stayed_up);
    EXPECT_TRUE(dialog.cancel_requested());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(out.results.n, 0u);
  }
}

// Run to its end: the bar reaches 100% of the score pass before the dialog goes.
TEST(FrmLargeProgress, RunsToTheEnd) {
  TempFolder folder;
  LargeRequest request;
  request.path = folder.write("t.csv", table_text(3000, 12));
  request.threads = 2;
  FrmLargeProgress dialog;
  std::atomic<bool> full_seen{false};
  bool held_ok = true;
  dialog.set_engine([&](const LargeRequest& r, const LargeProgress& progress,
                        const std::atomic<bool>* cancel, LargeData& out) {
    LargeRunResult result = run_large(r, progress, cancel, out);
    held_ok = hold_until(full_seen);
    return result;
  });
  Poller poller([&] {
    auto* bar = dialog.findChild<QProgressBar*>(u("prgRead"));
    const QString stage = dialog.findChild<QLabel*>(u("lblStage"))->text();
    if (dialog.isVisible() && bar->value() == 100 && stage.contains(u("主成分得点"))) {
      full_seen.store(true);
    }
  });
  LargeData out;
  const LargeRunResult result = dialog.run(request, out);
  EXPECT_TRUE(held_ok);
  ASSERT_EQ(result.status, LargeRunStatus::done) << result.what.japanese();
  EXPECT_EQ(out.results.n, 12u);
  EXPECT_EQ(out.results.sample_count, 3000u);
  EXPECT_FALSE(dialog.isVisible());
}

// The import dialog over the Qt table ports: a table beyond the limits says the large engine
// will read it, OK runs it behind the progress dialog, and its results wait in the session; a
// refused run keeps the dialog open with the reason.
TEST(QtTablePortsLarge, OkRunsTheLargeEngine) {
  const LargeEngine cancelled = [](const LargeRequest&, const LargeProgress&,
                                   const std::atomic<bool>*, LargeData&) {
    return LargeRunResult{LargeRunStatus::cancelled, message(kLargeCancelledText)};
  };
  struct Case {
    const char* what;
    std::string text;
    LargeEngine engine;
    bool accepted;
    const char* line;  ///< what the summary line says after OK when the dialog stays
    bool red;
  };
  const Case cases[] = {
      {"1500 rows", table_text(1500, 3), run_large, true, "", false},
      {"a constant variable", table_text(1500, 3, true), run_large, false, "v3", true},
      {"cancelled", table_text(1500, 3), cancelled, false, kLargeCancelledText, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.write("t.csv", c.text);
    QWidget parent;
    auto state = std::make_unique<AnalysisState>();
    DataNames names;
    LargeSession session;
    QtLargePorts runner(&parent, c.engine);
    QtTablePorts ports(&parent, *state, names);
    ports.set_large(&session, &runner, [] { return true; });
    ports.table_origin(ImportOrigin{path, true, c.text.size(), {}});
    QString summary;
    QString after;
    bool red = false;
    bool ok_pressed = false;
    Poller poller([&] {
      auto* dialog = qobject_cast<FrmImport*>(QApplication::activeModalWidget());
      if (dialog == nullptr || ok_pressed) return;
      auto* label = dialog->findChild<QLabel*>(u("lblSummary"));
      summary = label->text();
      ok_pressed = true;
      dialog->findChild<QPushButton*>(u("cmdOK"))->click();  // returns when the run is over
      if (dialog->isVisible()) {
        after = label->text();
        red = label->styleSheet().contains(u("red"));
        dialog->findChild<QPushButton*>(u("cmdCancel"))->click();
      }
    });
    const bool accepted = ports.import_table(c.text, ImportSource::file);
    EXPECT_TRUE(summary.contains(u("大きな表の計算"))) << summary.toStdString();
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(session.has_pending(), c.accepted);
    EXPECT_TRUE(after.contains(u(c.line))) << after.toStdString();
    EXPECT_EQ(after.isEmpty(), c.accepted);
    EXPECT_EQ(red, c.red) << after.toStdString();
    EXPECT_EQ(state->data_state, kNoData);
    if (session.has_pending()) {
      session.adopt_pending();
      EXPECT_TRUE(session.current()->results.correlation);
      EXPECT_EQ(session.current()->request.path, path);
    }
  }
}

std::unique_ptr<LargeData> run_table(const std::string& text) {
  LargeRequest request;
  request.bytes = text;
  request.threads = 2;
  auto data = std::make_unique<LargeData>();
  EXPECT_EQ(run_large(request, {}, nullptr, *data).status, LargeRunStatus::done);
  return data;
}

int points_of(QChartView* view) {
  int points = 0;
  for (QAbstractSeries* s : view->chart()->series()) {
    auto* scatter = qobject_cast<QScatterSeries*>(s);
    if (scatter != nullptr && scatter->markerSize() > 4.5) points += static_cast<int>(scatter->count());
  }
  return points;
}

// The chart window draws large results: every eigenvalue, the 5000 sampled rows with the
// title saying so, the accuracy table; the pair follows the combo boxes; clearing empties it.
TEST(FrmChartLarge, DrawsTheSampleAndSaysSo) {
  const auto data = run_table(table_text(6000, 4));
  FrmChart chart;
  chart.show_results(data->results);
  EXPECT_TRUE(chart.has_results());
  auto* scores = chart.findChild<QChartView*>(u("chvScores"));
  auto* biplot = chart.findChild<QChartView*>(u("chvBiplot"));
  auto* scree = chart.findChild<QChartView*>(u("chvScree"));
  EXPECT_TRUE(chart_title_text(scores->chart()).endsWith(u(" (6000 行から無作為に選んだ 5000 行)")))
      << chart_title_text(scores->chart()).toStdString();
  EXPECT_TRUE(chart_title_text(biplot->chart()).endsWith(u(" (6000 行から無作為に選んだ 5000 行)")));
  EXPECT_EQ(points_of(scores), 5000);
  int bars = 0;
  for (QAbstractSeries* s : scree->chart()->series()) {
    if (auto* b = qobject_cast<QBarSeries*>(s)) {
      bars = static_cast<int>(b->barSets().front()->count());
    }
  }
  EXPECT_EQ(bars, 4);
  EXPECT_GT(chart.findChild<QTableWidget*>(u("tblAccuracy"))->rowCount(), 3);
  chart.findChild<QComboBox*>(u("cboPcY"))->setCurrentIndex(2);
  bool third = false;
  for (QAbstractAxis* axis : biplot->chart()->axes()) third |= axis->titleText().startsWith(u("主成分3"));
  EXPECT_TRUE(third);
  TempFolder folder;
  QString error;
  EXPECT_TRUE(chart.save_tab(FrmChart::kTabBiplot, QString::fromStdString(folder / "b.png"), &error))
      << error.toStdString();
  chart.clear_results();
  EXPECT_FALSE(chart.has_results());
}

// A large table's biplot as the exact one: one unit as long across as up, and the names of the
// arrows clear of one another and of every arrowhead.
TEST(FrmChartLarge, BiplotSquareWithItsNamesClear) {
  const auto data = run_table(table_text(2000, 12));
  FrmChart chart;
  chart.show();
  chart.resize(860, 680);
  chart.show_results(data->results);
  auto* tabs = chart.findChild<QTabWidget*>(u("tabChart"));
  tabs->setCurrentIndex(FrmChart::kTabBiplot);
  auto* view = chart.findChild<QChartView*>(u("chvBiplot"));
  ASSERT_TRUE(testing::wait_until(
      [&] { return view->isVisible() && view->chart()->plotArea().width() > 100; }));
  QCoreApplication::processEvents();
  const QRectF area = view->chart()->plotArea();
  EXPECT_NEAR(area.width(), area.height(), 1.0);
  QList<QRectF> texts;
  QList<QRectF> heads;
  for (QGraphicsItem* item : view->chart()->childItems()) {
    if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible()) {
      texts << text->sceneBoundingRect();
    } else if (auto* head = dynamic_cast<QGraphicsPolygonItem*>(item)) {
      heads << head->sceneBoundingRect();
    }
  }
  EXPECT_EQ(heads.size(), 12);
  EXPECT_GE(texts.size(), 6);  // arrows ending together share a name
  for (qsizetype i = 0; i < texts.size(); ++i) {
    for (qsizetype j = i + 1; j < texts.size(); ++j) {
      EXPECT_FALSE(texts[i].intersects(texts[j])) << i << " and " << j;
    }
    for (const QRectF& head : heads) EXPECT_FALSE(texts[i].intersects(head)) << i;
  }
}

// A large table's covariance score plot is of raw scores: 平均を引く is offered on its tab and
// takes the mean off, the title saying which; on the biplot tab it is not offered.
TEST(FrmChartLarge, CovarianceScoresCentredOnRequest) {
  const auto data = run_table(table_text(6000, 4));
  ASSERT_FALSE(data->results.correlation);
  FrmChart chart;
  chart.show_results(data->results);
  auto* tabs = chart.findChild<QTabWidget*>(u("tabChart"));
  auto* centre = chart.findChild<QCheckBox*>(u("chkCentre"));
  auto* scores = chart.findChild<QChartView*>(u("chvScores"));
  tabs->setCurrentIndex(FrmChart::kTabScores);
  EXPECT_TRUE(centre->isEnabled());
  for (bool ticked : {false, true, false}) {
    centre->setChecked(ticked);
    const QString title = chart_title_text(scores->chart());
    EXPECT_TRUE(title.startsWith(ticked ? u("主成分得点 (分散共分散行列, 平均を引いた得点) (6000 行から")
                                        : u("主成分得点 (分散共分散行列, 平均を引かない得点) (6000 行から")))
        << title.toStdString();
  }
  tabs->setCurrentIndex(FrmChart::kTabBiplot);
  EXPECT_FALSE(centre->isEnabled());
}

// The 負荷量 tab on large results: every loading (eigenvector times the root of its eigenvalue),
// the Kaiser count as K with no parallel-analysis count, the varimax rotation of the K chosen;
// the scree plot has the Kaiser line at the mean eigenvalue and the marker at K.
TEST(FrmChartLarge, LoadingsTabAndScreeMarks) {
  const int n = 12;
  const auto data = run_table(table_text(3000, n));
  const Results& r = data->results;
  ASSERT_FALSE(r.correlation);
  // The Kaiser rule for the covariance kind, from the eigenvalues themselves.
  double mean = 0.0;
  for (double value : r.eigenvalues) mean += value;
  mean /= n;
  int kaiser = 0;
  while (kaiser < n && r.eigenvalues[static_cast<std::size_t>(kaiser)] > mean) ++kaiser;
  ASSERT_GE(kaiser, 2);

  FrmChart chart;
  chart.show_results(r);
  chart.findChild<QTabWidget*>(u("tabChart"))->setCurrentIndex(FrmChart::kTabLoadings);
  auto* spin = chart.findChild<QSpinBox*>(u("spnComponents"));
  auto* varimax = chart.findChild<QCheckBox*>(u("chkVarimax"));
  auto* table = chart.findChild<QTableWidget*>(u("tblLoadings"));
  EXPECT_TRUE(spin->isEnabled());
  EXPECT_EQ(spin->maximum(), n);
  EXPECT_EQ(spin->value(), kaiser);
  EXPECT_TRUE(chart.findChild<QLabel*>(u("lblRetention"))->text().contains(u("平行分析 なし")));
  EXPECT_EQ(table->rowCount(), n + 2);
  EXPECT_EQ(table->columnCount(), n + 1);
  EXPECT_EQ(table->verticalHeaderItem(n - 1)->text(), u("v12"));

  // The copied table: the header, then v1's loadings to 15 digits.
  const QStringList lines = chart.loadings_text().split(u'\n');
  ASSERT_GT(lines.size(), 3);
  const QStringList v1 = lines[2].split(u'\t');
  ASSERT_EQ(v1.size(), n + 2);
  EXPECT_EQ(v1[0], u("v1"));
  for (int k = 0; k < n; ++k) {
    const double expected = r.vector(0, static_cast<std::size_t>(k)) *
                            std::sqrt(std::max(0.0, r.eigenvalues[static_cast<std::size_t>(k)]));
    EXPECT_NEAR(v1[k + 1].toDouble(), expected, 1e-13 * std::sqrt(r.eigenvalues[0])) << k;
  }

  auto* scree = chart.findChild<QChartView*>(u("chvScree"))->chart();
  QLineSeries* kaiser_line = nullptr;
  QLineSeries* marker = nullptr;
  for (QAbstractSeries* s : scree->series()) {
    if (s->objectName() == u("serKaiser")) kaiser_line = qobject_cast<QLineSeries*>(s);
    if (s->objectName() == u("serSuggestedK")) marker = qobject_cast<QLineSeries*>(s);
  }
  ASSERT_NE(kaiser_line, nullptr);
  ASSERT_NE(marker, nullptr);
  EXPECT_NEAR(kaiser_line->at(0).y(), mean, 1e-12 * mean);
  EXPECT_DOUBLE_EQ(marker->at(0).x(), kaiser - 0.5);
  EXPECT_TRUE(marker->name().contains(QString::number(kaiser)));

  // Three components rotated: three columns, the rotated headings, the communalities kept.
  spin->setValue(3);
  ASSERT_TRUE(varimax->isEnabled());
  varimax->setChecked(true);
  EXPECT_EQ(table->columnCount(), 4);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), u("回転後の主成分1"));
  ASSERT_TRUE(chart.interpretation() && chart.interpretation()->rotation);
  EXPECT_EQ(chart.interpretation()->rotation->status, VarimaxStatus::converged);
  // Rotated scores of every held row: an orthogonal turn of scores standardised over every
  // row, so each column keeps a mean square of 1.
  const std::vector<std::vector<double>>& rotated = chart.interpretation()->rotated_scores;
  ASSERT_EQ(rotated.size(), r.scores.size());
  for (std::size_t j = 0; j < 3; ++j) {
    long double squares = 0.0L;
    for (const std::vector<double>& row : rotated) {
      ASSERT_EQ(row.size(), 3u);
      squares += static_cast<long double>(row[j]) * row[j];
    }
    EXPECT_NEAR(static_cast<double>(squares / rotated.size()), 1.0, 1e-9) << j;
  }
  EXPECT_TRUE(chart.loadings_text().startsWith(u("バリマックス回転後の負荷量")));
  for (int v = 1; v <= n; ++v) {
    double h2 = 0.0;
    for (int j = 1; j <= 3; ++j) {
      const double l = chart.interpretation()->rotation->rotated.at(v, j);
      h2 += l * l;
    }
    double before = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
      const double l = r.vector(static_cast<std::size_t>(v - 1), k) * std::sqrt(r.eigenvalues[k]);
      before += l * l;
    }
    EXPECT_NEAR(h2, before, 1e-10 * before) << v;
  }
  TempFolder folder;
  QString error;
  EXPECT_TRUE(chart.save_tab(FrmChart::kTabLoadings, QString::fromStdString(folder / "l.png"), &error))
      << error.toStdString();
  chart.clear_results();
  EXPECT_TRUE(chart.loadings_text().isEmpty());
}

// rows x vars with a label column "name" (r1, r2, ...) first and a group column "class" (A, B,
// C by turns) last, the values as table_text's.
std::string labelled_table(int rows, int vars) {
  const std::string plain = table_text(rows, vars);
  // Appended piece by piece: GCC 12 warns falsely on chains of string +.
  std::string text = "name,";
  text.append(plain, 0, plain.find('\n'));
  text += ",class\n";
  std::size_t at = plain.find('\n') + 1;
  for (int r = 0; r < rows; ++r) {
    const std::size_t end = plain.find('\n', at);
    text += 'r';
    text += std::to_string(r + 1);
    text += ',';
    text.append(plain, at, end - at);
    text += ',';
    text += static_cast<char>('A' + r % 3);
    text += '\n';
    at = end + 1;
  }
  return text;
}

std::unique_ptr<LargeData> run_labelled(int rows, int vars) {
  LargeRequest request;
  request.bytes = labelled_table(rows, vars);
  request.choice.label = "name";
  request.choice.group = "class";
  request.threads = 2;
  auto data = std::make_unique<LargeData>();
  EXPECT_EQ(run_large(request, {}, nullptr, *data).status, LargeRunStatus::done);
  return data;
}

QStringList texts_of(QChart* chart) {
  QStringList texts;
  for (QGraphicsItem* item : chart->childItems()) {
    if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
  }
  return texts;
}

// Eleven variables (beyond the exact analysis) and 32 labelled, grouped rows: the score plot
// and the biplot name every row and draw one series per group, the biplot an arrow per variable,
// and 得点をコピー copies every row under its label.
TEST(FrmChartLarge, LabelledTableOfElevenVariablesIsNamedAndGrouped) {
  const auto data = run_labelled(32, 11);
  ASSERT_EQ(data->results.n, 11u);
  ASSERT_TRUE(data->results.has_groups);
  FrmChart chart;
  chart.show();
  chart.show_results(data->results);
  auto* scores = chart.findChild<QChartView*>(u("chvScores"))->chart();
  auto* biplot = chart.findChild<QChartView*>(u("chvBiplot"))->chart();
  EXPECT_TRUE(chart.findChild<QCheckBox*>(u("chkLabels"))->isChecked());
  for (QChart* c : {scores, biplot}) {
    SCOPED_TRACE(c->title().toStdString());
    EXPECT_FALSE(c->title().contains(u("無作為")));  // every row is drawn
    const QStringList texts = texts_of(c);
    for (int r = 1; r <= 32; ++r) EXPECT_TRUE(texts.contains(u("r") + QString::number(r))) << r;
    int points = 0;
    const char* groups[] = {"A", "B", "C"};
    for (int g = 0; g < 3; ++g) {
      QScatterSeries* series = nullptr;
      for (QAbstractSeries* s : c->series()) {
        if (s->objectName() == u("serGroup") + QString::number(g + 1)) series = qobject_cast<QScatterSeries*>(s);
        EXPECT_NE(s->objectName(), u("serScores"));
      }
      ASSERT_NE(series, nullptr) << g;
      EXPECT_EQ(series->name(), u(groups[g]));
      EXPECT_EQ(series->count(), g < 2 ? 11 : 10);
      points += static_cast<int>(series->count());
    }
    EXPECT_EQ(points, 32);
    EXPECT_TRUE(c->legend()->isVisible());
  }
  int arrows = 0;
  for (QAbstractSeries* s : biplot->series()) {
    if (s->objectName().startsWith(u("serLoading"))) {
      ++arrows;
      EXPECT_EQ(s->name(), u("v") + s->objectName().mid(10));
    }
  }
  EXPECT_EQ(arrows, 11);

  chart.findChild<QTabWidget*>(u("tabChart"))->setCurrentIndex(FrmChart::kTabScores);
  auto* copy = chart.findChild<QPushButton*>(u("cmdCopyScores"));
  ASSERT_TRUE(copy->isEnabled());
  QApplication::clipboard()->clear();
  copy->click();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_EQ(copied, chart.scores_text());
  const QStringList lines = copied.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 33);
  EXPECT_EQ(lines[0], u("サンプル\t主成分1\t主成分2\t主成分3\t主成分4\t主成分5\t主成分6\t主成分7\t主成分8\t"
                         "主成分9\t主成分10\t主成分11"));
  for (int r = 1; r <= 32; ++r) {
    const QStringList fields = lines[r].split(u'\t');
    ASSERT_EQ(fields.size(), 12) << r;
    EXPECT_EQ(fields[0], u("r") + QString::number(r));
    // 15 significant digits, as the listings write them.
    const double score = data->results.score(static_cast<std::size_t>(r - 1), 0);
    EXPECT_NEAR(fields[1].toDouble(), score, 1e-14 * std::abs(score)) << r;
  }
}

// Whether an axis's ticks are the builders' round ones: a step of 1, 2, 2.5 or 5 times a power
// of ten, counted from zero.
bool round_ticks(const QValueAxis* axis) {
  if (axis->tickType() != QValueAxis::TicksDynamic || axis->tickAnchor() != 0.0) return false;
  const double step = axis->tickInterval();
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
  for (double round : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (std::abs(mantissa - round) < 1e-9) return true;
  }
  return false;
}

// 20000 grouped rows: the score plot and the biplot draw the plot sample, their titles say so,
// their ticks are round; the status of 得点をコピー says what it copied.
TEST(FrmChartLarge, SampledPlotsSaySoAndHaveRoundTicks) {
  const auto data = run_labelled(20000, 12);
  FrmChart chart;
  chart.show_results(data->results);
  for (const char* name : {"chvScores", "chvBiplot"}) {
    SCOPED_TRACE(name);
    QChart* c = chart.findChild<QChartView*>(u(name))->chart();
    EXPECT_TRUE(chart_title_text(c).endsWith(u(" (20000 行から無作為に選んだ 5000 行)"))) << chart_title_text(c).toStdString();
    int points = 0;
    for (QAbstractSeries* s : c->series()) {
      if (auto* scatter = qobject_cast<QScatterSeries*>(s)) points += static_cast<int>(scatter->count());
    }
    EXPECT_EQ(points, 5000);
    int axes = 0;
    for (QAbstractAxis* axis : c->axes()) {
      auto* value = qobject_cast<QValueAxis*>(axis);
      ASSERT_NE(value, nullptr);
      EXPECT_TRUE(round_ticks(value)) << value->tickInterval() << " from " << value->tickAnchor();
      ++axes;
    }
    EXPECT_EQ(axes, 2);
  }
  chart.findChild<QTabWidget*>(u("tabChart"))->setCurrentIndex(FrmChart::kTabScores);
  chart.findChild<QPushButton*>(u("cmdCopyScores"))->click();
  const QString status = chart.findChild<QLabel*>(u("lblStatus"))->text();
  const bool sample_held = data->results.scores.size() < data->results.sample_count;
  EXPECT_EQ(status.contains(u("無作為")), sample_held) << status.toStdString();
  EXPECT_EQ(chart.scores_text().count(u'\n'), static_cast<qsizetype>(data->results.scores.size()) + 1);
}

// The title Qt lays out, its lines joined by spaces, and where it is drawn: Qt cuts a title
// wider than the room it is given and ends it with "...".
struct LaidOutTitle {
  QString text;
  QRectF rect;
};

LaidOutTitle laid_out_title(QChart* chart) {
  for (QGraphicsItem* item : chart->childItems()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (text == nullptr || !text->isVisible()) continue;
    QString plain = text->toPlainText();
    for (const char16_t gap : {u'\n', u'\u2028', u'\u2029'}) plain.replace(QChar(gap), QChar(u' '));
    if (plain.startsWith(chart_title_text(chart).left(4))) return {plain, text->sceneBoundingRect()};
  }
  return {};
}

// A sampled biplot's title is long, and its note a line of its own: at the window's own size
// and at smaller and wider ones both lines are laid out whole within the chart, while the
// plot area stays square; and so in the saved picture.
TEST(FrmChartLarge, SampledBiplotTitleWholeAndPlotSquare) {
  const auto data = run_labelled(20000, 12);
  FrmChart chart;
  chart.show();
  chart.show_results(data->results);
  auto* tabs = chart.findChild<QTabWidget*>(u("tabChart"));
  tabs->setCurrentIndex(FrmChart::kTabBiplot);
  auto* view = chart.findChild<QChartView*>(u("chvBiplot"));
  QChart* c = view->chart();
  const QString full = chart_title_text(c);
  ASSERT_TRUE(full.endsWith(u(" (20000 行から無作為に選んだ 5000 行)"))) << full.toStdString();
  for (const QSize size : {chart.size(), QSize(640, 560), QSize(1000, 620), QSize(1240, 980)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
    chart.resize(size);
    ASSERT_TRUE(testing::wait_until([&] {
      return view->isVisible() && c->plotArea().width() > 100 && c->size() == QSizeF(view->size());
    }));
    QCoreApplication::processEvents();
    const LaidOutTitle title = laid_out_title(c);
    EXPECT_EQ(title.text, full);
    EXPECT_TRUE(QRectF(QPointF(0, 0), c->size()).contains(title.rect))
        << title.rect.left() << "," << title.rect.top() << " " << title.rect.width() << " wide";
    const QRectF area = c->plotArea();
    EXPECT_NEAR(area.width(), area.height(), 1.0);
    EXPECT_GE(area.top(), title.rect.bottom() - 1.0);
    // The saved picture is drawn from the same layout: the note there too, nothing cut.
    TempFolder folder;
    QString error;
    const std::string svg_path = folder / "b.svg";
    ASSERT_TRUE(chart.save_tab(FrmChart::kTabBiplot, QString::fromStdString(svg_path), &error))
        << error.toStdString();
    // What is drawn: the texts of the picture, the title's lines among them one after another.
    QXmlStreamReader xml(QByteArray::fromStdString(testing::read_bytes(svg_path)));
    QStringList drawn;
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
        drawn << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
      }
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_TRUE(drawn.join(u' ').contains(full)) << drawn.join(u'|').toStdString();
    EXPECT_FALSE(drawn.join(u' ').contains(u("...")));
  }
  EXPECT_EQ(chart_title_text(c), full);  // the text itself kept, however it is broken
}

// The text without its spaces.
QString squeezed(QString text) { return text.remove(u' '); }

// Two million rows: the note is long, and a narrow chart has no room for the title on one line.
// At every width the note is laid out whole on lines of its own (broken between characters
// where a word is too wide), whatever of the main title had to be cut (with "…"), within the
// chart; the title as built stays whole for a saved picture.
TEST(FrmChartLarge, ANarrowChartCutsTheTitleAndKeepsTheSampleNote) {
  const auto data = run_labelled(20000, 3);
  // The record of a table of two million rows that holds the first 5000 rows' scores.
  Results record = data->results;
  const std::size_t held = kMaxPlotPoints;
  record.scores.complete = false;
  record.scores.rows.resize(held);
  record.scores.labels.resize(held);
  if (!record.scores.groups.empty()) record.scores.groups.resize(held);
  record.scores.values.resize(held * record.n);
  record.sample_count = 2000000;
  const QString note = u(" (2000000 行から無作為に選んだ 5000 行)");
  const struct {
    const char* kind;
    std::function<QChart*()> build;
  } charts[] = {
      {"scores", [&] { return build_score_chart(record, 1, 2, true); }},
      {"biplot", [&] { return build_biplot_chart(record, 1, 2, true); }},
  };
  for (const auto& c : charts) {
    QChartView view(c.build());
    style_chart_view(&view);
    QChart* chart = view.chart();
    const QString full = chart_title_text(chart);
    ASSERT_TRUE(full.endsWith(note)) << full.toStdString();
    for (const int width : {160, 200, 240, 300, 420, 800}) {
      SCOPED_TRACE(::testing::Message() << c.kind << " " << width);
      view.resize(width, 420);
      QResizeEvent resize(view.size(), QSize());
      QCoreApplication::sendEvent(&view, &resize);
      QCoreApplication::processEvents();
      const LaidOutTitle title = laid_out_title(chart);
      // Lines are joined by spaces, and the note may be broken between characters.
      const QString shown = squeezed(title.text);
      ASSERT_TRUE(shown.endsWith(squeezed(note))) << title.text.toStdString();
      // The main part is the title's start, each line of it whole or cut with "…".
      const QString main = shown.left(shown.size() - squeezed(note).size());
      const QString whole = squeezed(full);
      qsizetype at = 0;
      for (const QString& piece : main.split(u'\u2026', Qt::SkipEmptyParts)) {
        at = whole.indexOf(piece, at);
        ASSERT_GE(at, 0) << main.toStdString();
        at += piece.size();
      }
      EXPECT_TRUE(QRectF(QPointF(0, 0), chart->size()).contains(title.rect))
          << title.rect.left() << " " << title.rect.width() << " wide";
      EXPECT_EQ(chart_title_text(chart), full);
    }
  }
}

// The main window on large results: the data-set commands refuse, 解の確認 lists the summary,
// and new data (results_cleared) drops them.
TEST(FrmInvMatLarge, CommandsOnLargeResults) {
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  FrmInvMat window(*state, names);
  window.show();
  window.large_session().set_pending(run_table(table_text(1200, 3)));
  window.large_session().adopt_pending();
  testing::ModalAnswerer answerer;
  for (const char* button : {"cmdDisplay", "cmdWrite", "cmdInvWrite"}) {
    SCOPED_TRACE(button);
    const std::size_t before = answerer.messages().size();
    window.findChild<QPushButton*>(u(button))->click();
    ASSERT_EQ(answerer.messages().size(), before + 1);
    EXPECT_EQ(answerer.messages().back().text, u(kTooLargeText));
  }
  window.findChild<QPushButton*>(u("cmdInvDisplay"))->click();
  const QString text = window.findChild<QPlainTextEdit*>(u("txtMat"))->toPlainText();
  EXPECT_EQ(text, to_display_text(results_listing_text(
                      window.large_session().current()->results)));
  window.ports().results_cleared();
  EXPECT_FALSE(window.large_session().active());
}

// 変量入力 over large results: a cancelled entry keeps them; a completed one makes the typed data
// set the current one, drops them and empties the text area, which listed them.
TEST(FrmInvMatLarge, TypingADataSetDropsTheLargeResults) {
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  FrmInvMat window(*state, names);
  window.show();
  window.large_session().set_pending(run_table(table_text(1200, 3)));
  window.large_session().adopt_pending();
  auto* text = window.findChild<QPlainTextEdit*>(u("txtMat"));
  window.findChild<QPushButton*>(u("cmdInvDisplay"))->click();
  ASSERT_FALSE(text->toPlainText().isEmpty());
  testing::ModalAnswerer answerer;
  answerer.answers = {std::nullopt};  // the sample count cancelled
  window.findChild<QPushButton*>(u("cmdInput"))->click();
  EXPECT_TRUE(window.large_session().active());
  EXPECT_FALSE(text->toPlainText().isEmpty());
  // Two samples of the two variables the option group starts with.
  answerer.answers = {u("2"), u("1"), u("2"), u("3"), u("5")};
  window.findChild<QPushButton*>(u("cmdInput"))->click();
  EXPECT_FALSE(window.large_session().active());
  EXPECT_TRUE(text->toPlainText().isEmpty());
  EXPECT_EQ(state->data_state, kHasData);
  EXPECT_EQ(state->x_raw[2][2], 5.0);
  EXPECT_TRUE(answerer.messages().empty());
}

}  // namespace
}  // namespace tesmera
