#include "analysis/analysis_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <quadmath.h>
#include <random>
#include <vector>

#include "core/table_index.h"
#include "data_set.h"
#include "det_inv_literal.h"
#include "state_fields.h"

namespace tesmera {
namespace {

using Data = std::vector<std::vector<double>>;

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

using testing::state_with;

void load(AnalysisState& st, const Data& rows) {
  st.sample_count = static_cast<int16_t>(rows.size());
  st.var_count = static_cast<int16_t>(rows[0].size());
  for (size_t s = 0; s < rows.size(); ++s)
    for (size_t v = 0; v < rows[s].size(); ++v) st.x_raw[s + 1][v + 1] = rows[s][v];
}

// Correlated seeded data: three shared factors, loaded differently by each variable, plus noise.
Data correlated_data(int m, int n, uint64_t seed, double unit = 1.0) {
  std::mt19937_64 engine(seed);
  auto uniform = [&] { return static_cast<double>(engine() >> 11) * 0x1p-53; };
  Data rows(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(n)));
  for (auto& row : rows) {
    const double f1 = uniform();
    const double f2 = uniform();
    const double f3 = uniform();
    for (std::size_t i = 0; i < ix(n); ++i) {
      const int v = static_cast<int>(i) + 1;
      row[i] =
          unit * (5.0 + v * f1 + (v * 3 % 7) * f2 + (v * 5 % 11) * 0.5 * f3 + uniform());
    }
  }
  return rows;
}

using testing::changed_field;

// A run's own identities: S v = lambda v, orthonormal columns, ranked values summing to the trace.
void expect_accurate_eigenpairs(const AnalysisState& st) {
  const int n = st.var_count;
  double scale = 0.0;
  double trace = 0.0;
  for (std::size_t i = 1; i <= ix(n); ++i) {
    trace += st.s_mat[i][i];
    for (std::size_t j = 1; j <= ix(n); ++j) scale = std::max(scale, std::fabs(st.s_mat[i][j]));
  }
  for (std::size_t k = 1; k <= ix(n); ++k) {
    if (k > 1) {
      EXPECT_GE(st.eig_val[k - 1], st.eig_val[k]);
    }
    for (std::size_t i = 1; i <= ix(n); ++i) {
      double sv = 0.0;
      for (std::size_t j = 1; j <= ix(n); ++j) sv += st.s_mat[i][j] * st.eig_vec[j][k];
      EXPECT_LT(std::fabs(sv - st.eig_val[k] * st.eig_vec[i][k]), 1e-6 * scale) << k << "," << i;
    }
    for (std::size_t l = 1; l <= ix(n); ++l) {
      double dot = 0.0;
      for (std::size_t i = 1; i <= ix(n); ++i) dot += st.eig_vec[i][k] * st.eig_vec[i][l];
      EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-12);
    }
  }
  EXPECT_NEAR(st.eig_val[0], trace, 1e-12 * n * scale);
}

const Data kFourSamples = testing::four_sample_rows();

TEST(AnalysisRun, FourSampleExample) {
  struct Expected {
    bool correlation;
    double s11, s12, s22;
    double value1, value2;
    double vec11, vec21, vec12, vec22;  // column 1 then column 2
    double score1, score2;              // sample 1
    double det;
  };
  const double r = 1.75 / std::sqrt(1.25 * 3.5);
  const double h = std::sqrt(0.5);
  const Expected cases[] = {
      {false, 1.25, 1.75, 3.5, 4.455414622136654, 0.29458537786334515, 0.4791880678222807,
       0.8777122510576854, 0.8777122510576854, -0.4791880678222807, 2.2346125699376516,
       -0.08066388458687601, 1.3125},
      {true, 1.0, 0.8366600265340756, 1.0, 1.8366600265340756, 0.16333997346592444, h, h, -h, h,
       -1.326647771059741, 0.5707188250412866, 1.0 - r * r},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.correlation ? "correlation" : "covariance");
    auto st = state_with(kFourSamples);
    JacobiDiagnostics diagnostics;
    const AnalysisRun analysed = run_analysis(*st, e.correlation);
    diagnostics = analysed.solver;
    ASSERT_EQ(analysed.outcome, AnalysisOutcome::done);
    EXPECT_EQ(st->data_state, kHasResults);
    EXPECT_EQ(st->matrix_kind, e.correlation ? kCorrelation : kCovariance);
    EXPECT_EQ(diagnostics.rotations, 1);
    const double tol = 1e-13;
    EXPECT_NEAR(st->s_mat[1][1], e.s11, tol);
    EXPECT_NEAR(st->s_mat[1][2], e.s12, tol);
    EXPECT_NEAR(st->s_mat[2][2], e.s22, tol);
    EXPECT_NEAR(st->det_val, e.det, tol);
    // inv_mat is the inverse of s_mat.
    for (std::size_t i = 1; i <= 2; ++i)
      for (std::size_t j = 1; j <= 2; ++j)
        EXPECT_NEAR(st->s_mat[i][1] * st->inv_mat[1][j] + st->s_mat[i][2] * st->inv_mat[2][j],
                    i == j ? 1.0 : 0.0, 1e-12);
    EXPECT_NEAR(st->eig_val[1], e.value1, tol);
    EXPECT_NEAR(st->eig_val[2], e.value2, tol);
    EXPECT_EQ(st->eig_val[0], st->eig_val[1] + st->eig_val[2]);
    EXPECT_NEAR(st->eig_vec[1][1], e.vec11, tol);
    EXPECT_NEAR(st->eig_vec[2][1], e.vec21, tol);
    EXPECT_NEAR(st->eig_vec[1][2], e.vec12, tol);
    EXPECT_NEAR(st->eig_vec[2][2], e.vec22, tol);
    EXPECT_EQ(st->contrib[1], st->eig_val[1] / st->eig_val[0]);
    EXPECT_EQ(st->contrib[2], st->eig_val[2] / st->eig_val[0]);
    EXPECT_NEAR(st->contrib[1], e.value1 / (e.value1 + e.value2), tol);
    EXPECT_EQ(st->cum_contrib[1], st->contrib[1]);
    EXPECT_EQ(st->cum_contrib[2], st->contrib[1] + st->contrib[2]);
    EXPECT_EQ(st->contrib[0], st->cum_contrib[2]);
    EXPECT_NEAR(st->cum_contrib[2], 1.0, 1e-15);
    EXPECT_NEAR(st->pc_score[1][1], e.score1, 1e-12);
    EXPECT_NEAR(st->pc_score[1][2], e.score2, 1e-12);
    // The printed examples, to the digits given.
    EXPECT_NEAR(st->eig_val[1], e.correlation ? 1.83666 : 4.45541, 1e-5);
    EXPECT_NEAR(st->pc_score[1][1], e.correlation ? -1.32664 : 2.23461, 1e-5);
  }
}

// Equal eigenvalues keep the solver's order: the first one found is taken first.
TEST(AnalysisRun, RankingKeepsTheOrderOfEqualEigenvalues) {
  // Orthogonal +-1 patterns: a diagonal covariance matrix with variances 1, 4, 1.
  const Data rows = {{1, 2, 1}, {1, -2, -1}, {-1, 2, -1}, {-1, -2, 1}};
  struct Case { bool correlation; int order[3]; double values[3]; };
  for (const Case c : {Case{false, {2, 1, 3}, {4, 1, 1}}, Case{true, {1, 2, 3}, {1, 1, 1}}}) {
    auto st = state_with(rows);
    ASSERT_EQ(run_analysis(*st, c.correlation).outcome, AnalysisOutcome::done);
    for (std::size_t k = 1; k <= 3; ++k) {
      EXPECT_EQ(st->eig_val[k], c.values[k - 1]) << k;
      for (std::size_t v = 1; v <= 3; ++v)
        EXPECT_EQ(st->eig_vec[v][k], v == ix(c.order[k - 1]) ? 1.0 : 0.0) << v << "," << k;
    }
  }
}

TEST(AnalysisRun, SameDataPassesAsCovarianceAndIsRefusedAsCorrelation) {
  const Data rows = {{13, 65}, {5, 25}, {3, 15}};
  auto st = state_with(rows);
  ASSERT_EQ(run_analysis(*st, false).outcome, AnalysisOutcome::done);
  // Exactly singular in exact arithmetic; the rounding residue of the two terms is 2^-39.
  EXPECT_EQ(st->det_val, 0x1p-39);
  auto refused = state_with(rows);
  const auto before = std::make_unique<AnalysisState>(*refused);
  EXPECT_EQ(run_analysis(*refused, true).outcome, AnalysisOutcome::singular);
  EXPECT_EQ(changed_field(*refused, *before), "");
}

// A refused run after a successful one, for every reason: the state stays bit for bit as it was,
// data_state 2 included.
TEST(AnalysisRun, RefusedRunLeavesTheStateAsItWas) {
  struct Case {
    const char* name;
    Data rows;
    bool correlation;
    AnalysisOutcome outcome;
  };
  const Case cases[] = {
      {"second twice the first", {{1, 2}, {2, 4}, {4, 8}, {7, 14}}, false,
       AnalysisOutcome::singular},
      {"constant variable, correlation", {{1, 5}, {2, 5}, {4, 5}}, true,
       AnalysisOutcome::singular},
      {"constant variable, covariance", {{1, 5}, {2, 5}, {4, 5}}, false,
       AnalysisOutcome::singular},
      {"proportional, correlation", {{13, 65}, {5, 25}, {3, 15}}, true,
       AnalysisOutcome::singular},
      {"all zero", {{0, 0, 0}, {0, 0, 0}}, true, AnalysisOutcome::singular},
      {"variance overflows", {{1e300, 1}, {-1e300, 2}}, false, AnalysisOutcome::singular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = state_with(kFourSamples);
    ASSERT_EQ(run_analysis(*st, !c.correlation).outcome, AnalysisOutcome::done);
    st->file_mode = kFileSaveReport;
    load(*st, c.rows);
    const auto before = std::make_unique<AnalysisState>(*st);
    JacobiDiagnostics diagnostics;
    const AnalysisRun analysed = run_analysis(*st, c.correlation);
    diagnostics = analysed.solver;
    EXPECT_EQ(analysed.outcome, c.outcome);
    EXPECT_EQ(changed_field(*st, *before), "");
    EXPECT_EQ(st->data_state, kHasResults);
  }
}

// Counts a failed file read can leave behind: refused before any table is touched (and, under
// the sanitizers, without reading outside one).
TEST(AnalysisRun, CountsOutsideTheTablesAreNoData) {
  struct Case { int16_t m; int16_t n; int16_t data_state; };
  const Case cases[] = {
      {4, 2, kNoData}, {0, 2, kHasData},    {1, 2, kHasData},     {1001, 2, kHasData},
      {-3, 2, kHasData}, {32767, 10, kHasResults}, {4, 0, kHasData}, {4, 1, kHasData},
      {4, 11, kHasData}, {4, -1, kHasData}, {1000, 32767, kHasResults}, {4, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "m " << c.m << " n " << c.n << " state " << c.data_state);
    auto st = state_with(kFourSamples);
    st->sample_count = c.m;
    st->var_count = c.n;
    st->data_state = c.data_state;
    const auto before = std::make_unique<AnalysisState>(*st);
    for (bool correlation : {false, true}) {
      EXPECT_EQ(run_analysis(*st, correlation).outcome, AnalysisOutcome::no_data);
      EXPECT_EQ(changed_field(*st, *before), "");
    }
  }
  // The largest data set is taken.
  auto st = state_with(correlated_data(kMaxSamples, 2, 9));
  EXPECT_EQ(run_analysis(*st, true).outcome, AnalysisOutcome::done);
}

// The run writes its cells and only those: a state full of leftovers ends with the same results
// as a fresh one, and every cell outside the data set keeps its leftover.
TEST(AnalysisRun, WritesExactlyTheCellsOfTheRun) {
  const int m = 7;
  const int n = 4;
  const Data rows = correlated_data(m, n, 11);
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation);
    const double mark = 0.375;
    auto fresh = state_with(rows);
    auto used = std::make_unique<AnalysisState>();
    used->det_val = mark;
    for (auto* v : {&used->eig_val, &used->cum_contrib, &used->contrib}) v->fill(mark);
    for (auto* t : {&used->s_mat, &used->inv_mat, &used->eig_vec})
      for (auto& row : *t) row.fill(mark);
    for (auto* t : {&used->pc_score, &used->x_raw, &used->x_std, &used->x_dev})
      for (auto& row : *t) row.fill(mark);
    used->data_state = kHasResults;
    load(*used, rows);
    ASSERT_EQ(run_analysis(*fresh, correlation).outcome, AnalysisOutcome::done);
    ASSERT_EQ(run_analysis(*used, correlation).outcome, AnalysisOutcome::done);

    auto check = [&](const char* name, double a, double b, bool written) {
      if (written) {
        EXPECT_EQ(bits(a), bits(b)) << name;
      } else {
        EXPECT_EQ(b, mark) << name;
      }
    };
    check("det_val", fresh->det_val, used->det_val, true);
    for (std::size_t i = 0; i <= ix(kMaxVars); ++i) {
      const bool in = i >= 1 && i <= n;
      check("eig_val", fresh->eig_val[i], used->eig_val[i], i <= n);
      check("contrib", fresh->contrib[i], used->contrib[i], i <= n);
      check("cum_contrib", fresh->cum_contrib[i], used->cum_contrib[i], in);
      for (std::size_t j = 0; j <= ix(kMaxVars); ++j) {
        const bool both = in && j >= 1 && j <= n;
        check("s_mat", fresh->s_mat[i][j], used->s_mat[i][j], both);
        check("inv_mat", fresh->inv_mat[i][j], used->inv_mat[i][j], both);
        check("eig_vec", fresh->eig_vec[i][j], used->eig_vec[i][j], both);
      }
    }
    for (std::size_t s = 0; s <= ix(kMaxSamples); ++s) {
      for (std::size_t v = 0; v <= ix(kMaxVars); ++v) {
        const bool column = v >= 1 && v <= n;
        check("pc_score", fresh->pc_score[s][v], used->pc_score[s][v], column && s >= 1 && s <= m);
        check("x_raw", fresh->x_raw[s][v], used->x_raw[s][v], column && s <= m);
        check("x_std", fresh->x_std[s][v], used->x_std[s][v], column && s <= m);
        check("x_dev", fresh->x_dev[s][v], used->x_dev[s][v], column && s <= m);
      }
    }
    if (HasFailure()) return;
  }
}

// Scores: the covariance kind projects the raw values, not centred; the correlation kind the
// standardised ones. Each sum takes the variables in order.
TEST(AnalysisRun, ScoresProjectTheSourceOfTheKind) {
  const int m = 30;
  const int n = 5;
  for (bool correlation : {false, true}) {
    auto st = state_with(correlated_data(m, n, 21));
    ASSERT_EQ(run_analysis(*st, correlation).outcome, AnalysisOutcome::done);
    const DataTable& source = correlation ? st->x_std : st->x_raw;
    for (std::size_t s = 1; s <= ix(m); ++s)
      for (std::size_t k = 1; k <= ix(n); ++k) {
        double sum = 0.0;
        for (std::size_t v = 1; v <= ix(n); ++v) sum += source[s][v] * st->eig_vec[v][k];
        ASSERT_EQ(bits(st->pc_score[s][k]), bits(sum)) << s << "," << k;
      }
  }
}

// Ten variables take more than the old cap of 100 rotations; the run converges and is accurate.
TEST(AnalysisRun, TenVariablesConvergeBeyondOneHundredRotations) {
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation);
    auto st = state_with(correlated_data(kMaxSamples, kMaxVars, 2024));
    JacobiDiagnostics diagnostics;
    const AnalysisRun analysed = run_analysis(*st, correlation);
    diagnostics = analysed.solver;
    ASSERT_EQ(analysed.outcome, AnalysisOutcome::done);
    EXPECT_GT(diagnostics.rotations, 100);
    EXPECT_LE(diagnostics.max_relative_off_diagonal, diagnostics.threshold);
    expect_accurate_eigenpairs(*st);
  }
}

// Data in small units: the same analysis, eigenvalues scaled by the square of the unit. (A unit
// of 2^-20 keeps every operation exact, so the results are the scaled bits.)
TEST(AnalysisRun, SmallUnitsGetTheirTrueEigenvalues) {
  const int n = 5;
  auto unit = state_with(correlated_data(200, n, 8));
  auto small = state_with(correlated_data(200, n, 8, 0x1p-20));
  JacobiDiagnostics d_unit;
  JacobiDiagnostics d_small;
  const AnalysisRun run_d_unit = run_analysis(*unit, false);
  d_unit = run_d_unit.solver;
  ASSERT_EQ(run_d_unit.outcome, AnalysisOutcome::done);
  const AnalysisRun run_d_small = run_analysis(*small, false);
  d_small = run_d_small.solver;
  ASSERT_EQ(run_d_small.outcome, AnalysisOutcome::done);
  EXPECT_LT(small->s_mat[1][1], 1e-9);
  EXPECT_EQ(d_small.rotations, d_unit.rotations);
  EXPECT_GT(d_small.rotations, 0);
  for (std::size_t k = 1; k <= ix(n); ++k) {
    EXPECT_EQ(small->eig_val[k] * 0x1p40, unit->eig_val[k]) << k;
    EXPECT_EQ(small->contrib[k], unit->contrib[k]) << k;
    for (std::size_t v = 1; v <= ix(n); ++v) EXPECT_EQ(small->eig_vec[v][k], unit->eig_vec[v][k]);
  }
  expect_accurate_eigenpairs(*small);
}

// The benchmark's variant with the literal determinant gives the same state as the real run.
TEST(AnalysisRun, LiteralDeterminantGivesTheSameRun) {
  for (int n : {2, 3, 6}) {
    for (bool correlation : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " correlation " << correlation);
      auto fast = state_with(correlated_data(40, n, 100 + static_cast<uint64_t>(n)));
      auto literal = std::make_unique<AnalysisState>(*fast);
      JacobiDiagnostics d_fast;
      JacobiDiagnostics d_literal;
      const AnalysisRun run_d_fast = run_analysis(*fast, correlation);
      d_fast = run_d_fast.solver;
      ASSERT_EQ(run_d_fast.outcome, AnalysisOutcome::done);
      const AnalysisRun literal_run = run_analysis(*literal, correlation, det_inv_literal);
      d_literal = literal_run.solver;
      ASSERT_EQ(literal_run.outcome, AnalysisOutcome::done);
      EXPECT_EQ(changed_field(*fast, *literal), "");
      EXPECT_EQ(d_fast.rotations, d_literal.rotations);
    }
  }
}


// The same three samples at any scale are the same correlation analysis: eigenvalues 1 + r and
// 1 - r with r = 2.5 sqrt(3/19). The product of the variances used to overflow (r became 0) or
// underflow (r became infinite, and the run was refused as singular).
TEST(AnalysisRun, CorrelationRunDoesNotDependOnTheScaleOfTheData) {
  const double r = static_cast<double>(static_cast<__float128>(2.5) *
                                       sqrtq(static_cast<__float128>(3) / 19));
  for (const double scale : {1.0, 1e100, 1e-80, 1e-100}) {
    SCOPED_TRACE(scale);
    auto st = state_with({{1 * scale, 1 * scale}, {2 * scale, 2 * scale}, {3 * scale, 3.5 * scale}});
    ASSERT_EQ(run_analysis(*st, true).outcome, AnalysisOutcome::done);
    EXPECT_NEAR(st->det_val, 1.0 - r * r, 1e-14);
    EXPECT_NEAR(st->eig_val[1], 1.0 + r, 1e-15);
    EXPECT_NEAR(st->eig_val[2], 1.0 - r, 1e-15);
  }
}

// Variances near 1e304 at three variables: the determinant's terms overflow and it comes out
// NaN or infinite, which is no zero determinant. The run goes on; eigenvalues and scores are
// still right.
TEST(AnalysisRun, OverflowingDeterminantIsNotRefused) {
  const Data rows = {{1e152, 2e152, -1e152}, {-1e152, 1e152, 3e152}, {2e152, -2e152, 1e152},
                     {-2e152, -1e152, -3e152}};
  auto st = state_with(rows);
  ASSERT_EQ(run_analysis(*st, false).outcome, AnalysisOutcome::done);
  EXPECT_FALSE(std::isfinite(st->det_val));
  expect_accurate_eigenpairs(*st);
  EXPECT_GT(st->eig_val[3], 0.0);
}

}  // namespace
}  // namespace tesmera
