// The large engine's analysis: the same eigenpairs as the exact engine on tables both can
// analyse, eigenvalues to 1e-9 of a __float128 oracle on data far from the origin and in mixed
// units, the cyclic solver the same on any number of threads, and the refusals that name the
// variables.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <charconv>
#include <map>
#include <random>

#include "analysis/analysis_run.h"
#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "files/table_reader.h"
#include "large/large_analysis.h"
#include "large/score_pass.h"
#include "files/results_export.h"
#include "files/results_listing.h"
#include "files/score_table.h"
#include "results/accuracy_check.h"
#include "results/chart_data.h"
#include "matrix/jacobi_cyclic.h"
#include "large_support.h"
#include "quad_jacobi.h"
#include "quad_moments.h"

namespace tesmera::large {
namespace {

using oracle::Quad;

struct Analysed {
  LargeRun run;
  Results results;
};

Analysed analyse(const std::string& bytes, bool correlation, std::size_t block = 4096,
                 unsigned threads = 4) {
  testing::Streamed s = testing::stream(bytes, block, threads);
  EXPECT_TRUE(s.open_error.ok()) << s.open_error.message();
  EXPECT_EQ(s.status, StreamStatus::ok) << s.error.message();
  std::vector<std::string> names;
  for (std::size_t c : s.table.variables) names.push_back(s.table.column_names[c]);
  Analysed a;
  a.run = analyse_moments(s.summary, names, correlation, threads, a.results);
  return a;
}

// The same table through the exact engine's reader and analysis; null when either refused it.
std::unique_ptr<AnalysisState> exact_analysis(const std::string& bytes, bool correlation) {
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  // Both steps must succeed before the state is handed out, so a caller that gets a pointer can
  // read the eigenpairs at once.
  if (!read_table_text(bytes, {}, {}, *state, names).ok()) return nullptr;
  if (run_analysis(*state, correlation).outcome != AnalysisOutcome::done) return nullptr;
  return state;
}

TEST(LargeAnalysis, AgreesWithTheExactEngineWithinItsLimits) {
  struct DataCase {
    std::size_t m, n;
    double offset, low_unit, high_unit;
  };
  const DataCase data[] = {{40, 3, 0.0, 1.0, 1.0},
                           {200, 5, 50.0, 0.1, 10.0},
                           {1000, 10, 1e3, 1e-3, 1e3},
                           {25, 2, -5.0, 1.0, 3.0},
                           {500, 8, 0.0, 1.0, 1.0}};
  unsigned seed = 11;
  for (const DataCase& d : data) {
    const std::string bytes = testing::csv_of(
        testing::correlated_rows(d.m, d.n, d.offset, d.low_unit, d.high_unit, seed++));
    for (bool correlation : {false, true}) {
      SCOPED_TRACE(std::to_string(d.m) + " x " + std::to_string(d.n) +
                   (correlation ? " correlation" : " covariance"));
      const std::unique_ptr<AnalysisState> state = exact_analysis(bytes, correlation);
      ASSERT_NE(state, nullptr);
      const std::size_t n = d.n;
      std::vector<double> values(n);
      std::vector<double> vectors(n * n);
      for (std::size_t k = 0; k < n; ++k) {
        values[k] = state->eig_val[k + 1];
        for (std::size_t v = 0; v < n; ++v) vectors[v * n + k] = state->eig_vec[v + 1][k + 1];
      }
      rank_and_sign(n, values, vectors);  // the exact engine's vectors under the same sign rule

      const Analysed large = analyse(bytes, correlation, 1000, 3);
      ASSERT_EQ(large.run.outcome, LargeOutcome::done) << large.run.what.japanese();
      const Results& r = large.results;
      ASSERT_EQ(r.n, n);
      EXPECT_EQ(r.sample_count, d.m);
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(r.eigenvalues[k], values[k], 1e-12 * std::fabs(values[k]))
            << "component " << k + 1;
        for (std::size_t v = 0; v < n; ++v) {
          EXPECT_EQ(std::signbit(r.vector(v, k)), std::signbit(vectors[v * n + k]))
              << "component " << k + 1 << " variable " << v + 1;
          EXPECT_NEAR(r.vector(v, k), vectors[v * n + k], 1e-9);
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
          EXPECT_NEAR(
              r.dispersion[i * n + j], state->s_mat[i + 1][j + 1],
              1e-13 * std::sqrt(std::fabs(r.dispersion[i * n + i] * r.dispersion[j * n + j])));
        }
      }
    }
  }
}

// The interpretation (loadings, correlations, communalities, retention counts, K and the
// varimax rotation) of the large engine's eigenpairs is the exact engine's, to 1e-12 of the
// largest loading. The exact engine's eigenvectors keep the solver's signs: each of its
// columns is compared after the sign that matches the large engine's; the rotated solution has
// its own sign rule and is compared as it is.
TEST(LargeAnalysis, InterpretsAsTheExactEngineWithinItsLimits) {
  struct DataCase {
    std::size_t m, n;
    double offset, low_unit, high_unit;
  };
  const DataCase data[] = {{200, 5, 50.0, 0.1, 10.0},
                           {1000, 10, 1e3, 1e-3, 1e3},
                           {300, 6, 0.0, 1.0, 1.0},
                           {60, 4, -5.0, 1.0, 3.0}};
  unsigned seed = 31;
  for (const DataCase& d : data) {
    const std::string bytes = testing::csv_of(
        testing::correlated_rows(d.m, d.n, d.offset, d.low_unit, d.high_unit, seed++));
    for (bool correlation : {false, true}) {
      SCOPED_TRACE(std::to_string(d.m) + " x " + std::to_string(d.n) +
                   (correlation ? " correlation" : " covariance"));
      const std::unique_ptr<AnalysisState> state = exact_analysis(bytes, correlation);
      ASSERT_NE(state, nullptr);
      const Analysed large = analyse(bytes, correlation, 1000, 3);
      ASSERT_EQ(large.run.outcome, LargeOutcome::done) << large.run.what.japanese();
      const int n = static_cast<int>(d.n);

      // The large engine draws no parallel-analysis line: the exact one without it (a line of
      // other counts is not used) falls back to the Kaiser count as well.
      ParallelAnalysisResult no_line;
      for (int k : {0, 2, n}) {
        InterpretationRequest request;
        if (k > 0) request.components = k;
        request.rotate = true;
        SCOPED_TRACE("K " + std::to_string(k));
        const std::optional<Interpretation> exact = interpret_components(*state, no_line, request);
        const std::optional<Interpretation> got = interpret(large.results, request);
        ASSERT_TRUE(exact && got);
        EXPECT_TRUE(got->parallel_unavailable);
        EXPECT_FALSE(got->retention.parallel.has_value());
        EXPECT_EQ(got->retention.kaiser, exact->retention.kaiser);
        EXPECT_EQ(got->retention.cumulative80, exact->retention.cumulative80);
        EXPECT_EQ(got->components, exact->components);
        EXPECT_EQ(got->matrix_kind, exact->matrix_kind);
        EXPECT_TRUE(got->rotated_scores.empty());
        const Loadings& a = exact->loadings;
        const Loadings& b = got->loadings;
        ASSERT_EQ(b.var_count, n);
        ASSERT_EQ(b.component_count, n);
        double largest = 0.0;
        for (int v = 1; v <= n; ++v)
          for (int c = 1; c <= n; ++c) largest = std::max(largest, std::fabs(a.at(v, c)));
        const double tolerance = 1e-12 * largest;
        std::vector<double> sign(static_cast<std::size_t>(n + 1), 1.0);
        for (int c = 1; c <= n; ++c) {
          double dot = 0.0;
          for (int v = 1; v <= n; ++v) dot += a.at(v, c) * b.at(v, c);
          sign[static_cast<std::size_t>(c)] = dot < 0.0 ? -1.0 : 1.0;
          for (int v = 1; v <= n; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            const auto ci = static_cast<std::size_t>(c);
            EXPECT_NEAR(b.at(v, c), sign[ci] * a.at(v, c), tolerance) << v << ", " << c;
            EXPECT_NEAR(b.correlation[vi][ci], sign[ci] * a.correlation[vi][ci],
                        1e-12 * std::max(1.0, largest))
                << v << ", " << c;
          }
        }
        EXPECT_NEAR(b.total_variance, a.total_variance, 1e-12 * a.total_variance);
        for (int v = 1; v <= n; ++v) {
          const auto vi = static_cast<std::size_t>(v);
          EXPECT_NEAR(got->communalities[vi], exact->communalities[vi], tolerance * largest);
        }
        ASSERT_TRUE(exact->rotation && got->rotation);
        const VarimaxResult& ra = *exact->rotation;
        const VarimaxResult& rb = *got->rotation;
        EXPECT_EQ(rb.status, VarimaxStatus::converged);
        EXPECT_EQ(ra.status, VarimaxStatus::converged);
        const int kept = got->components;
        ASSERT_EQ(rb.component_count, kept);
        for (int j = 1; j <= kept; ++j) {
          const auto ji = static_cast<std::size_t>(j);
          EXPECT_NEAR(rb.sums_of_squares[ji], ra.sums_of_squares[ji], tolerance * largest);
          EXPECT_NEAR(rb.shares[ji], ra.shares[ji], 1e-12);
          for (int v = 1; v <= n; ++v) {
            EXPECT_NEAR(rb.rotated.at(v, j), ra.rotated.at(v, j), tolerance) << v << ", " << j;
          }
          // Rows of the rotation matrix belong to the unrotated components, with their signs.
          for (int r = 1; r <= kept; ++r) {
            const auto ri = static_cast<std::size_t>(r);
            EXPECT_NEAR(rb.rotation[ri][ji], sign[ri] * ra.rotation[ri][ji], 1e-12) << r << ", " << j;
          }
        }
      }
    }
  }
}

// A table wider than the exact engine's: the interpretation is sized for it, its communalities
// with every component are the variances, and the rotation keeps them.
TEST(LargeAnalysis, InterpretsTablesWiderThanTheExactEngines) {
  const std::size_t n = 24;
  const std::string bytes = testing::csv_of(testing::correlated_rows(3000, n, 10.0, 0.5, 4.0, 77));
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    const Analysed large = analyse(bytes, correlation, 4096, 4);
    ASSERT_EQ(large.run.outcome, LargeOutcome::done) << large.run.what.japanese();
    const Results& r = large.results;
    InterpretationRequest all;
    all.components = kMaxVars;
    const std::optional<Interpretation> full = interpret(r, all);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->loadings.var_count, static_cast<int>(n));
    // Loadings: eigenvector times the root of the eigenvalue, read from the results directly.
    for (std::size_t v = 0; v < n; ++v) {
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(full->loadings.at(static_cast<int>(v + 1), static_cast<int>(k + 1)),
                  r.vector(v, k) * std::sqrt(std::max(0.0, r.eigenvalues[k])));
      }
    }
    const ComponentVector h2 = communalities(full->loadings, static_cast<int>(n));
    for (std::size_t v = 0; v < n; ++v) {
      const double variance = correlation ? 1.0 : r.dispersion[v * n + v];
      EXPECT_NEAR(h2[v + 1], variance, 1e-12 * variance) << v;
    }
    InterpretationRequest rotate;
    rotate.components = 4;
    rotate.rotate = true;
    const std::optional<Interpretation> rotated = interpret(r, rotate);
    ASSERT_TRUE(rotated && rotated->rotation);
    EXPECT_EQ(rotated->rotation->status, VarimaxStatus::converged);
    const ComponentVector after = communalities(rotated->rotation->rotated, 4);
    for (std::size_t v = 1; v <= n; ++v) {
      EXPECT_NEAR(after[v], rotated->communalities[v], 1e-12 * std::max(1.0, rotated->communalities[v]));
    }
    // K beyond the variables does not fit; one component has nothing to rotate against.
    InterpretationRequest too_many;
    too_many.components = static_cast<int>(n) + 1;
    EXPECT_FALSE(interpret(r, too_many));
    InterpretationRequest one;
    one.components = 1;
    one.rotate = true;
    EXPECT_FALSE(interpret(r, one));
  }
}

// The dispersion matrix of the values in __float128, rounded to double once.
std::vector<std::vector<double>> quad_dispersion(const std::vector<std::vector<double>>& rows,
                                                 bool correlation) {
  const std::size_t n = rows.front().size();
  const Quad m = static_cast<Quad>(rows.size());
  const std::vector<std::vector<Quad>> c = oracle::quad_comoments(rows);
  std::vector<std::vector<double>> s(n, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Quad x = c[i][j] / m;
      if (correlation) {
        x = i == j ? Quad(1) : x / sqrtq((c[i][i] / m) * (c[j][j] / m));
      }
      s[i][j] = static_cast<double>(x);
    }
  }
  return s;
}

TEST(LargeAnalysis, EigenvaluesWithinOneBillionthOfTheQuadOracle) {
  struct DataCase {
    const char* what;
    double offset, low_unit, high_unit;
  };
  const DataCase data[] = {{"offset 1e8, unit 1", 1e8, 1.0, 1.0},
                           {"mixed units 1e-3 .. 1e3", 0.0, 1e-3, 1e3},
                           {"offset and mixed units", 1e6, 1e-2, 1e2}};
  unsigned seed = 101;
  for (const DataCase& d : data) {
    const auto rows = testing::correlated_rows(3000, 6, d.offset, d.low_unit, d.high_unit, seed++);
    const std::string bytes = testing::csv_of(rows);
    for (bool correlation : {false, true}) {
      SCOPED_TRACE(std::string(d.what) + (correlation ? " correlation" : " covariance"));
      const oracle::QuadEigen expected = oracle::quad_jacobi(quad_dispersion(rows, correlation));
      ASSERT_TRUE(expected.converged);
      const Analysed large = analyse(bytes, correlation, 2048, 4);
      ASSERT_EQ(large.run.outcome, LargeOutcome::done) << large.run.what.japanese();
      for (std::size_t k = 0; k < 6; ++k) {
        const double truth = oracle::to_double(expected.values[k]);
        EXPECT_NEAR(large.results.eigenvalues[k], truth, 1e-9 * std::fabs(truth))
            << "component " << k + 1;
      }
    }
  }
}

std::vector<double> random_symmetric(std::size_t n, unsigned seed, bool graded) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> a(n * n);
  std::vector<double> d(n);
  // A graded matrix needs n of at least 2, because the exponent divides by n - 1. For n = 24 the
  // factors run from 1e-3 to 1e3, so the diagonal n * d * d runs from 2.4e-5 to 2.4e7.
  for (std::size_t i = 0; i < n; ++i)
    d[i] = graded ? std::pow(10.0, -3.0 + 6.0 * static_cast<double>(i) / static_cast<double>(n - 1))
                  : 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      // Graded: D C D with C diagonally dominant, the eigenvalues spanning 12 orders.
      const double c = i == j ? static_cast<double>(n) : uniform(engine);
      // Both halves are written from one product, so the matrix is symmetric to the last bit. The
      // n - 1 other elements in a row of C add up to less than n in size, so C is positive
      // definite, and scaling by D on both sides keeps it so.
      a[i * n + j] = a[j * n + i] = d[i] * c * d[j];
    }
  }
  return a;
}

TEST(JacobiCyclic, TheSameBitsOnAnyNumberOfThreads) {
  const std::size_t n = 200;  // above the order where the steps run in parallel
  const std::vector<double> a = random_symmetric(n, 5, false);
  const SymmetricEigen one = jacobi_cyclic(n, a, 1);
  const SymmetricEigen four = jacobi_cyclic(n, a, 4);
  ASSERT_TRUE(one.converged);
  ASSERT_TRUE(four.converged);
  EXPECT_EQ(one.sweeps, four.sweeps);
  EXPECT_EQ(std::memcmp(one.values.data(), four.values.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(one.vectors.data(), four.vectors.data(), n * n * sizeof(double)), 0);
  // Without the vectors: the same values, bit for bit, on any number of threads.
  for (unsigned threads : {1u, 4u}) {
    const SymmetricEigen bare = jacobi_cyclic(n, a, threads, false);
    ASSERT_TRUE(bare.converged);
    EXPECT_TRUE(bare.vectors.empty());
    EXPECT_EQ(std::memcmp(one.values.data(), bare.values.data(), n * sizeof(double)), 0);
  }
  // And it is an eigen decomposition: A v = lambda v to rounding.
  double worst = 0.0;
  for (std::size_t k = 0; k < n; k += 13) {
    for (std::size_t i = 0; i < n; ++i) {
      double av = 0.0;
      for (std::size_t j = 0; j < n; ++j) av += a[i * n + j] * one.vectors[j * n + k];
      worst = std::max(worst, std::fabs(av - one.values[k] * one.vectors[i * n + k]));
    }
  }
  EXPECT_LT(worst, 1e-12 * static_cast<double>(n));
}

TEST(JacobiCyclic, GradedMatrixEveryEigenvalueToItself) {
  const std::size_t n = 24;
  const std::vector<double> a = random_symmetric(n, 9, true);
  std::vector<std::vector<double>> rows(n, std::vector<double>(n));
  // The oracle takes rows of vectors where the solver takes one flat array, so the same doubles
  // are copied over.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) rows[i][j] = a[i * n + j];
  const oracle::QuadEigen expected = oracle::quad_jacobi(rows);
  ASSERT_TRUE(expected.converged);
  SymmetricEigen got = jacobi_cyclic(n, a, 1);
  ASSERT_TRUE(got.converged);
  // The solver's own order is not relied on. After this call the values can be matched by position
  // with the oracle's, which run from the largest down.
  rank_and_sign(n, got.values, got.vectors);
  for (std::size_t k = 0; k < n; ++k) {
    const double truth = oracle::to_double(expected.values[k]);
    // An error bound relative to the largest eigenvalue would say nothing about the smallest here,
    // as they are more than ten orders apart.
    EXPECT_NEAR(got.values[k], truth, 1e-12 * std::fabs(truth)) << "eigenvalue " << k + 1;
  }
  // Confirms that the matrix really has the wide spread that the test is about.
  EXPECT_GT(oracle::to_double(expected.values.front() / expected.values.back()), 1e10);
}

TEST(LargeAnalysis, RefusalsNameTheVariables) {
  struct Case {
    const char* what;
    std::string bytes;
    bool correlation;
    LargeOutcome outcome;
    const char* message;
  };
  std::string dependent = "a,b,c,d\n";
  std::string constant = "a,b,c\n";
  std::mt19937_64 engine(3);
  std::uniform_int_distribution<int> digit(0, 99);
  for (int r = 0; r < 50; ++r) {
    const int a = digit(engine);
    const int b = digit(engine);
    const int d = digit(engine);
    dependent += std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(a + 2 * b) +
                 "," + std::to_string(d) + "\n";
    constant += std::to_string(a) + ",7," + std::to_string(d) + "\n";
  }
  const Case cases[] = {
      {"a linear combination", dependent, false, LargeOutcome::nearly_dependent,
       "変量 a, b, c がほぼ一次従属です。"},
      {"a linear combination, correlation", dependent, true, LargeOutcome::nearly_dependent,
       "変量 a, b, c がほぼ一次従属です。"},
      {"a constant variable", constant, false, LargeOutcome::constant_variable,
       "変量 b は値が一定です。"},
      {"a constant variable, correlation", constant, true, LargeOutcome::constant_variable,
       "変量 b は値が一定です。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Analysed a = analyse(c.bytes, c.correlation, 64, 2);
    EXPECT_EQ(a.run.outcome, c.outcome);
    EXPECT_EQ(a.run.what.japanese(), c.message);
  }
}

TEST(LargeChart, TheSampleIsFixedDistinctAndInOrder) {
  // With fewer rows than the limit there is nothing to choose, and all row indices come back,
  // counted from 0.
  EXPECT_EQ(plot_sample(3), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(plot_sample(kMaxPlotPoints).size(), kMaxPlotPoints);
  // 5001 is one row above the limit, where nearly all rows are taken and a repeated pick is most
  // likely. The largest is far too long a table to expect a list of all its rows.
  for (std::uint64_t kept :
       {std::uint64_t{5001}, std::uint64_t{123456}, std::uint64_t{100000000}}) {
    const std::vector<std::uint64_t> rows = plot_sample(kept);
    ASSERT_EQ(rows.size(), kMaxPlotPoints);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    // In sorted rows equal values stand next to each other, so finding no equal neighbours means
    // that there are no duplicates.
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end());
    // The last row is the largest after the sorted check, so this bounds them all.
    EXPECT_LT(rows.back(), kept);
    EXPECT_EQ(plot_sample(kept), rows);  // the same rows on every run
  }
  // Spread over the table, not bunched at one end: each tenth holds about a tenth.
  const std::vector<std::uint64_t> rows = plot_sample(1000000);
  for (int tenth = 0; tenth < 10; ++tenth) {
    // Dividing by 100000 gives the tenth of the million that a row falls in: row 250000 is in
    // tenth 2.
    const auto count = std::count_if(rows.begin(), rows.end(), [&](std::uint64_t r) {
      return r / 100000 == static_cast<std::uint64_t>(tenth);
    });
    // About 500 of 5000 are expected in a tenth, with a standard deviation near 21, so the limits
    // of 400 and 600 lie more than four deviations away. The sample is fixed, so the result does
    // not vary between runs.
    EXPECT_GT(count, 400);
    EXPECT_LT(count, 600);
  }
}

// A covariance score plot is of raw scores unless asked to centre them (the chart window's
// tests hold the title that says which); centring takes off the mean of the drawn scores (the score of the mean row, by
// linearity), so the centred points average to zero.
TEST(LargeChart, CovarianceScoresCentredOnRequestAndTitled) {
  const std::vector<std::vector<double>> rows =
      testing::correlated_rows(300, 4, 1e3, 0.5, 20.0, 5);
  const std::string bytes = testing::csv_of(rows);
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    const Analysed a = analyse(bytes, correlation);
    ASSERT_EQ(a.run.outcome, LargeOutcome::done);
    // Every row as drawn: its scores computed here from the means and vectors.
    Results r = a.results;
    std::vector<ScoredRow> sample;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ScoredRow row;
      row.index = i;
      for (std::size_t k = 0; k < r.n; ++k) {
        long double score = 0.0L;
        for (std::size_t v = 0; v < r.n; ++v) {
          const long double x = correlation ? (rows[i][v] - r.mean[v]) / r.sd[v] : rows[i][v];
          score += x * r.vector(v, k);
        }
        row.scores.push_back(static_cast<double>(score));
      }
      sample.push_back(row);
    }
    r.scores = {};
    for (const ScoredRow& row : sample) {
      r.scores.rows.push_back(row.index);
      r.scores.labels.push_back(std::to_string(row.index + 1));
      r.scores.values.insert(r.scores.values.end(), row.scores.begin(), row.scores.end());
    }
    // The charts centre only the covariance kind's scores (the builders ask for it so).
    const ScorePlotData raw_data = score_plot_data(r, 1, 3, false);
    const ScorePlotData centred_data = score_plot_data(r, 1, 3, !correlation);
    ASSERT_EQ(raw_data.points.size(), rows.size());
    ASSERT_EQ(centred_data.points.size(), rows.size());
    struct Xy {
      std::vector<double> x, y;
    } raw, centred;
    for (const auto& [data, out] : {std::pair{&raw_data, &raw}, std::pair{&centred_data, &centred}}) {
      for (const PlotPoint& p : data->points) {
        out->x.push_back(p.x);
        out->y.push_back(p.y);
      }
    }
    long double mean_x = 0.0L;
    long double mean_y = 0.0L;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(raw.x[i], sample[i].scores[0]);
      EXPECT_EQ(raw.y[i], sample[i].scores[2]);
      mean_x += raw.x[i];
      mean_y += raw.y[i];
    }
    mean_x /= static_cast<long double>(rows.size());
    mean_y /= static_cast<long double>(rows.size());
    if (!correlation) {
      EXPECT_GT(std::fabs(static_cast<double>(mean_x)), 100.0);  // far from 0
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double want_x = static_cast<double>(raw.x[i] - mean_x);
      const double want_y = static_cast<double>(raw.y[i] - mean_y);
      EXPECT_NEAR(centred.x[i], correlation ? raw.x[i] : want_x, 1e-9 * (1.0 + std::fabs(raw.x[i])));
      EXPECT_NEAR(centred.y[i], correlation ? raw.y[i] : want_y, 1e-9 * (1.0 + std::fabs(raw.y[i])));
    }
  }
}

// The text area's listing: one value a line in the listings' form (15 significant digits, as
// the listings give them), every eigenvalue, ratio and loading there under its own label.
TEST(LargeOutput, ListingHasOneValueALineThatReadsBack) {
  const std::string bytes = testing::csv_of(testing::correlated_rows(1200, 3, 10.0, 0.5, 2.0, 7));
  const Analysed a = analyse(bytes, false);
  ASSERT_EQ(a.run.outcome, LargeOutcome::done);
  const Results& r = a.results;
  const std::string text = results_listing_text(r);
  std::map<std::string, double> values;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    const std::size_t open = line.find(" ... [");
    if (open == std::string::npos) continue;
    ASSERT_EQ(line.back(), ']') << line;
    const std::string number = line.substr(open + 6, line.size() - open - 7);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    ASSERT_TRUE(ec == std::errc() && ptr == number.data() + number.size()) << line;
    values[line.substr(0, open)] = value;
  }
  ASSERT_EQ(values.size(), 3 * r.n + r.n * r.n);
  const auto near = [](double shown, double value) {
    return std::fabs(shown - value) <= 5e-15 * std::fabs(value);
  };
  for (std::size_t k = 0; k < r.n; ++k) {
    const std::string rank = std::to_string(k + 1);
    EXPECT_TRUE(near(values.at("固有値=" + rank), r.eigenvalues[k])) << rank;
    EXPECT_TRUE(near(values.at("寄与率=" + rank), r.contributions[k])) << rank;
    EXPECT_TRUE(near(values.at("累積寄与率=" + rank), r.cumulative[k])) << rank;
    for (std::size_t v = 0; v < r.n; ++v) {
      EXPECT_TRUE(near(values.at("負荷量(" + rank + ") " + r.variable_names[v]), r.loading(v, k)))
          << rank << " " << r.variable_names[v];
    }
  }
}

// The accuracy table of the tables' solver's results: the same rows as the exact solver's, with
// its sweeps in place of the rotation cap, the cosine between the factor's columns in place of
// the relative off-diagonal element, and the determinant as the product of eigenvalues.
TEST(LargeOutput, AccuracyRowsOfTheTablesSolver) {
  const std::size_t n = 14;
  const std::string bytes = testing::csv_of(testing::correlated_rows(1500, n, 10.0, 0.5, 4.0, 5));
  const Analysed a = analyse(bytes, false);
  ASSERT_EQ(a.run.outcome, LargeOutcome::done);
  const Results& r = a.results;
  const AccuracyReport report = check_accuracy(r);
  ASSERT_EQ(report.residual.size(), n);
  for (double residual : report.residual) EXPECT_LT(residual, 1e-13);
  EXPECT_LT(report.orthogonality, 1e-13);
  double trace = 0.0;
  for (std::size_t i = 0; i < n; ++i) trace += r.dispersion[i * n + i];
  EXPECT_NEAR(report.trace, trace, 1e-12 * trace);
  EXPECT_LT(report.trace_error, 1e-11 * trace);
  const std::vector<AccuracyRow> rows = accuracy_rows(report);
  ASSERT_EQ(rows.size(), 3 + n + 7);
  EXPECT_EQ(rows[1].value.japanese(), "1500 サンプル × 14 変量");
  const AccuracyRow& solver = rows[rows.size() - 3];
  EXPECT_EQ(solver.label.japanese(), "片側ヤコビ法 (コレスキー因子) の掃引数");
  EXPECT_EQ(solver.value.japanese(), std::to_string(r.solver.sweeps) + " (回転 " +
                              std::to_string(r.solver.rotations) + ")");
  EXPECT_GT(r.solver.sweeps, 0);
  const AccuracyRow& left = rows[rows.size() - 2];
  EXPECT_EQ(left.label.japanese(), "因子の列の間に残った最大の余弦 max|gₚ·g_q|/(‖gₚ‖‖g_q‖)");
  EXPECT_EQ(r.solver.threshold, std::sqrt(14.0) * std::numeric_limits<double>::epsilon());
  EXPECT_LE(r.solver.max_relative_off_diagonal, r.solver.threshold);
  double product = 1.0;
  for (double value : r.eigenvalues) product *= value;
  EXPECT_EQ(rows.back().label.japanese(), "行列式 (固有値の積)");
  double shown = 0.0;
  const std::string value = rows.back().value.japanese();
  ASSERT_EQ(std::from_chars(value.data(), value.data() + value.size(), shown).ec, std::errc());
  EXPECT_NEAR(shown, product, 1e-12 * std::fabs(product));
}

// Every output that shows scores says when they are a sample of the rows, and where all of
// them went.
TEST(LargeOutput, SampledScoresAreSaidToBeSo) {
  const std::string bytes = testing::csv_of(testing::correlated_rows(1200, 3, 10.0, 0.5, 2.0, 9));
  testing::Streamed s = testing::stream(bytes, 4096, 2);
  ASSERT_EQ(s.status, StreamStatus::ok);
  Results r;
  ASSERT_EQ(analyse_moments(s.summary, {"a", "b", "c"}, false, 2, r).outcome, LargeOutcome::done);
  TableError error;
  // Room for 100 rows' scores: the pass keeps the plot sample, here every one of the rows.
  ASSERT_EQ(score_pass(s.table, {}, r, {}, error, 100 * 3 * sizeof(double)), StreamStatus::ok);
  ASSERT_FALSE(r.scores.complete);
  ASSERT_EQ(r.scores.size(), 1200u);
  r.scores.streamed_to = "all.csv";

  const std::string listing = results_listing_text(r);
  EXPECT_NE(listing.find("得点 (標本): 全 1200 行のうち、固定の種 " + std::to_string(kPlotSampleSeed) +
                         " で選んだ 1200 行の得点です。\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("全行の得点のファイル: all.csv\n"), std::string::npos);
  EXPECT_NE(results_summary_text(r).find("(標本)"), std::string::npos);
  bool noted = false;
  for (const ExportTable& table : results_tables(r)) {
    if (table.name != "主成分得点") continue;
    noted = true;
    ASSERT_EQ(table.rows.size(), 1201u);
    EXPECT_EQ(std::get<std::string>(table.rows.back()[0]), "注");
    EXPECT_NE(std::get<std::string>(table.rows.back()[1]).find("all.csv"), std::string::npos);
  }
  EXPECT_TRUE(noted);
  const std::string copied = score_table_text(r);
  EXPECT_NE(copied.find("\n注\t全 1200 行のうち"), std::string::npos);

  r.scores.complete = true;
  EXPECT_EQ(score_table_text(r).find("注"), std::string::npos);
  EXPECT_EQ(results_listing_text(r).find("標本"), std::string::npos);
}

}  // namespace
}  // namespace tesmera::large
