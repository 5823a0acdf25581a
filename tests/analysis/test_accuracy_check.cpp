// The accuracy check: on the four-sample example and on results spoiled on purpose.
#include "results/accuracy_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "analysis/analysis_run.h"
#include "data_set.h"
#include "results/results_from_state.h"

namespace tesmera {
namespace {

std::unique_ptr<AnalysisState> four_samples() {
  auto state = std::make_unique<AnalysisState>();
  testing::load_four_samples(*state);
  return state;
}

// The four samples analysed on the covariance matrix, with what the solver reported and the
// accuracy check of the run.
struct AnalysedFourSamples {
  std::unique_ptr<AnalysisState> state = four_samples();
  const AnalysisRun run = run_analysis(*state, false);
  const JacobiDiagnostics& diagnostics = run.solver;
  const AccuracyReport report = check_accuracy(*state, diagnostics);
};

TEST(AccuracyCheck, FourSampleExample) {
  struct Case {
    bool correlation;
    double trace;
    double determinant;
  };
  // Covariance: rows (1.25, 1.75), (3.5); correlation: unit diagonal up to rounding.
  const Case cases[] = {{false, 4.75, 1.25 * 3.5 - 1.75 * 1.75}, {true, 2.0, 1.0 - 0.7}};
  for (const Case& c : cases) {
    auto state = four_samples();
    JacobiDiagnostics diagnostics;
    const AnalysisRun analysed = run_analysis(*state, c.correlation);
    diagnostics = analysed.solver;
    ASSERT_EQ(analysed.outcome, AnalysisOutcome::done);
    const AccuracyReport report = check_accuracy(*state, diagnostics);
    EXPECT_EQ(report.var_count, 2u);
    EXPECT_EQ(report.sample_count, 4u);
    EXPECT_EQ(report.matrix_kind, c.correlation ? kCorrelation : kCovariance);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_LT(report.residual[static_cast<size_t>(k - 1)], 1e-12) << k;
      EXPECT_EQ(report.eigenvalue[static_cast<size_t>(k - 1)], state->eig_val[static_cast<size_t>(k)]);
    }
    EXPECT_LT(report.orthogonality, 1e-12);
    EXPECT_NEAR(report.trace, c.trace, 1e-15);
    EXPECT_NEAR(report.eigen_sum, c.trace, 1e-12);
    EXPECT_LT(report.trace_error, 1e-12);
    EXPECT_NEAR(report.determinant, c.determinant, 1e-12);
    EXPECT_EQ(report.determinant, state->det_val);
    EXPECT_GE(report.solver.rotations, 1);
    EXPECT_LE(report.solver.rotations, report.solver.rotation_cap);
    EXPECT_LE(report.solver.max_relative_off_diagonal, report.solver.threshold);
  }
}

TEST(AccuracyCheck, SeesSpoiledResults) {
  const AnalysedFourSamples analysed;
  ASSERT_EQ(analysed.run.outcome, AnalysisOutcome::done);
  const AnalysisState* const state = analysed.state.get();
  const JacobiDiagnostics& diagnostics = analysed.diagnostics;
  const AccuracyReport& good = analysed.report;

  // A vector component off by 1e-6: residual of that pair and orthogonality go up to about it.
  const Results results = results_from_state(*state, diagnostics, DataNames{});
  Results spoiled = results;
  spoiled.eigenvectors[0 * 2 + 1] += 1e-6;  // variable 1 of component 2
  const AccuracyReport bad_vector = check_accuracy(spoiled);
  EXPECT_EQ(bad_vector.residual[0], good.residual[0]);
  EXPECT_GT(bad_vector.residual[1], 1e-7);
  EXPECT_LT(bad_vector.residual[1], 1e-5);
  EXPECT_GT(bad_vector.orthogonality, 5e-7);

  // An eigenvalue off by 1e-3: its residual and the trace difference show it.
  spoiled = results;
  spoiled.eigenvalues[0] += 1e-3;
  const AccuracyReport bad_value = check_accuracy(spoiled);
  EXPECT_GT(bad_value.residual[0], 1e-4);
  EXPECT_NEAR(bad_value.trace_error, 1e-3, 1e-9);
  EXPECT_EQ(bad_value.orthogonality, good.orthogonality);
}

TEST(AccuracyCheck, TableText) {
  AnalysedFourSamples analysed;
  ASSERT_EQ(analysed.run.outcome, AnalysisOutcome::done);
  AnalysisState* const state = analysed.state.get();
  const JacobiDiagnostics& diagnostics = analysed.diagnostics;
  const AccuracyReport& report = analysed.report;
  const std::vector<AccuracyRow> rows = accuracy_rows(report);
  ASSERT_EQ(rows.size(), 3u + 2u + 7u);
  EXPECT_EQ(rows[0].label.japanese(), "行列");
  EXPECT_EQ(rows[0].value.japanese(), "分散共分散行列");
  EXPECT_EQ(rows[1].value.japanese(), "4 サンプル × 2 変量");
  EXPECT_EQ(rows[2].label.japanese(), "分散の除数");
  EXPECT_EQ(rows[2].value.japanese(), "m");
  EXPECT_EQ(rows[3].label.japanese(), "主成分1の残差 max|Sv-λv|/max|S|");
  EXPECT_EQ(rows[4].label.japanese(), "主成分2の残差 max|Sv-λv|/max|S|");

  const std::string text = format_accuracy_table(report, Texts());
  EXPECT_EQ(text.rfind("精度の確認\n", 0), 0u);
  EXPECT_NE(text.find("\n対角和 trace S: 4.75\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n行列式: 1.3125\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nヤコビ法の回転数: " + std::to_string(report.solver.rotations) + " (上限 " +
                      std::to_string(report.solver.rotation_cap) + ")\n"),
            std::string::npos)
      << text;
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, rows.size() + 1);
  EXPECT_EQ(text.back(), '\n');

  // The solver's own measure of convergence, relative to each element's diagonals.
  EXPECT_EQ(rows[rows.size() - 2].label.japanese(),
            "残った最大の相対非対角要素 max|A(p,q)|/√|A(p,p)A(q,q)|");
  EXPECT_EQ(report.solver.threshold, 1e-15);
  EXPECT_LE(report.solver.max_relative_off_diagonal, 1e-15);
  EXPECT_EQ(rows[rows.size() - 2].value.japanese().find(" (収束の閾値 1.00e-15)"),
            rows[rows.size() - 2].value.japanese().size() - std::string(" (収束の閾値 1.00e-15)").size());

  state->matrix_kind = kCorrelation;
  EXPECT_EQ(accuracy_rows(check_accuracy(*state, diagnostics))[0].value.japanese(), "相関行列");
}

// A determinant that left the range of a double is shown as an overflow, not as "nan" or "inf";
// a finite one, however large or small, as its value.
TEST(AccuracyCheck, OverflowedDeterminantIsShownAsSuch) {
  // Variances near 1e304 at three variables: the run is accepted, its determinant is not finite.
  auto state = std::make_unique<AnalysisState>();
  const double data[4][3] = {{1e152, 2e152, -1e152}, {-1e152, 1e152, 3e152},
                             {2e152, -2e152, 1e152}, {-2e152, -1e152, -3e152}};
  state->sample_count = 4;
  state->var_count = 3;
  for (size_t s = 0; s < 4; ++s)
    for (size_t v = 0; v < 3; ++v) state->x_raw[s + 1][v + 1] = data[s][v];
  state->data_state = kHasData;
  JacobiDiagnostics diagnostics;
  const AnalysisRun analysed = run_analysis(*state, false);
  diagnostics = analysed.solver;
  ASSERT_EQ(analysed.outcome, AnalysisOutcome::done);
  ASSERT_FALSE(std::isfinite(state->det_val));
  EXPECT_EQ(accuracy_rows(check_accuracy(*state, diagnostics)).back().value.japanese(),
            "オーバーフロー (overflow)");

  struct Case {
    double determinant;
    const char* text;
  };
  const Case cases[] = {
      {std::numeric_limits<double>::infinity(), "オーバーフロー (overflow)"},
      {-std::numeric_limits<double>::infinity(), "オーバーフロー (overflow)"},
      {std::numeric_limits<double>::quiet_NaN(), "オーバーフロー (overflow)"},
      {-std::numeric_limits<double>::quiet_NaN(), "オーバーフロー (overflow)"},
      {1.5e300, "1.5e+300"},
      {-0.25, "-0.25"},
  };
  for (const Case& c : cases) {
    state->det_val = c.determinant;
    const std::vector<AccuracyRow> rows = accuracy_rows(check_accuracy(*state, diagnostics));
    EXPECT_EQ(rows.back().label.japanese(), "行列式");
    EXPECT_EQ(rows.back().value.japanese(), c.text) << c.determinant;
  }
}

}  // namespace
}  // namespace tesmera
