// Parallel analysis: the reproducible draws, the nearest-rank percentile, the simulated data of
// the oracle (tests/support), and the line against data with and without structure.
#include "analysis/parallel_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "analysis/analysis_run.h"
#include "core/table_index.h"
#include "simulated_parallel_line.h"

namespace tesmera {
namespace {

// Tests parallel analysis from its parts up to the finished line of thresholds. A seed and a draw
// number give the seed of one generator, whose uniform pairs become normal deviates through
// portable_log and fill a simulated table; the thresholds are percentiles over many such draws.
// The early tests pin the seeds, the logarithm, the percentile and the simulated data separately,
// and the later ones compare whole lines with each other and with analysed data. Variances and
// thresholds count from 1, so slot 0 stays unused.
VarVector all_variances(int n, double value) {
  VarVector v{};
  for (int i = 1; i <= n; ++i) v[ix(i)] = value;
  return v;
}

TEST(ParallelAnalysisDrawSeed, IsSplitMix64) {
  // Published first outputs of SplitMix64 started at 0.
  EXPECT_EQ(parallel_analysis_draw_seed(0, 0), 0xE220A8397B1DCDAFull);
  // Draw k of seed 0 takes output k + 1 of that one sequence, so any draw can be seeded without
  // running those before it.
  EXPECT_EQ(parallel_analysis_draw_seed(0, 1), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(parallel_analysis_draw_seed(0, 2), 0x06C45D188009454Full);
  // Consecutive draws of nearby seeds do not share streams.
  EXPECT_NE(parallel_analysis_draw_seed(1, 0), parallel_analysis_draw_seed(0, 1));
}

TEST(ParallelAnalysisDraws, PortableLogIsAccurate) {
  // Against the system's logarithm over the polar method's whole range and beyond.
  std::mt19937_64 engine(3);
  double worst_ulps = 0.0;
  for (int i = 0; i < 200000; ++i) {
    // The upper 53 bits give a fraction in [0, 1), so the exponent runs from -110 up to 10. In the
    // polar method u and v are multiples of 2^-52, so the smallest nonzero s is 2^-104, inside
    // this range.
    const double exponent = -110.0 + 120.0 * static_cast<double>(engine() >> 11) * 0x1.0p-53;
    const double x = std::exp2(exponent);
    const double expected = std::log(x);
    // One ulp is the gap from the expected value to the next larger double, so the error is
    // measured in steps of the result's own precision.
    const double ulp = std::nextafter(std::abs(expected), INFINITY) - std::abs(expected);
    worst_ulps = std::max(worst_ulps, std::abs(portable_log(x) - expected) / ulp);
  }
  EXPECT_LE(worst_ulps, 8.0);
  const struct {
    double x;
    double expected;
  } exact[] = {{1.0, 0.0}, {2.0, 0.69314718055994530942}, {0.5, -0.69314718055994530942},
               {0x1p-106, -73.473601139354200}, {0.999999999, -9.999999722180686e-10}};
  for (const auto& c : exact) {
    EXPECT_NEAR(portable_log(c.x), c.expected, 3e-16 * std::max(1.0, std::abs(c.expected))) << c.x;
  }
}

TEST(ParallelAnalysisPercentile, NearestRank) {
  struct Case {
    int count;
    int percent;
    double expected;  // values are 1..count
  };
  // The rank is count times percent over 100, rounded up: 19 values at 95 % give 18.05 and so rank
  // 19, while 20 values give exactly 19 and must not move on to 20. A single value is its own
  // percentile.
  const Case cases[] = {
      {1000, 95, 950}, {20, 95, 19}, {19, 95, 19}, {10, 95, 10}, {1000, 100, 1000},
      {1000, 1, 10},   {1, 95, 1},   {3, 50, 2},   {4, 50, 2},
  };
  std::mt19937 shuffle_engine(7);
  for (const Case& c : cases) {
    std::vector<double> values(ix(c.count));
    std::iota(values.begin(), values.end(), 1.0);
    // The values 1 to count equal their ranks once sorted; shuffling them makes sure the function
    // does not rely on sorted input.
    std::shuffle(values.begin(), values.end(), shuffle_engine);
    EXPECT_EQ(nearest_rank_percentile(values, c.percent), c.expected)
        << c.count << " values, percent " << c.percent;
  }
}

// The oracle's simulated data sets: normal, with the given variances, by the documented scheme.
using testing::fill_simulated_draw;

TEST(ParallelAnalysisDraws, NormalWithTheGivenVariances) {
  auto state = std::make_unique<AnalysisState>();
  // The variances span twelve orders of magnitude, so the checks below divide by the standard
  // deviation or the variance to use one tolerance for all.
  const VarVector variances = [] {
    VarVector v{};
    v[1] = 4.0;
    v[2] = 0.25;
    v[3] = 1e-6;
    v[4] = 1e6;
    return v;
  }();
  const int m = 1000;
  fill_simulated_draw(*state, m, 4, kCovariance, variances, 99, 3);
  EXPECT_EQ(state->sample_count, m);
  EXPECT_EQ(state->var_count, 4);
  for (int v = 1; v <= 4; ++v) {
    double sum = 0.0;
    double sum_sq = 0.0;
    int beyond_three_sd = 0;
    const double sd = std::sqrt(variances[ix(v)]);
    for (int s = 1; s <= m; ++s) {
      const double x = state->x_raw[ix(s)][ix(v)];
      sum += x;
      sum_sq += x * x;
      if (std::abs(x) > 3 * sd) ++beyond_three_sd;
    }
    const double mean = sum / m;
    const double variance = sum_sq / m - mean * mean;
    // The mean of 1000 standard normals has a standard error of about 0.032 and their variance one
    // of about 0.045, so the limits leave room for chance. Seed and draw are fixed, so the outcome
    // does not vary between runs.
    EXPECT_NEAR(mean / sd, 0.0, 0.15) << "variable " << v;
    EXPECT_NEAR(variance / variances[ix(v)], 1.0, 0.12) << "variable " << v;
    EXPECT_LE(beyond_three_sd, 10) << "variable " << v;  // 2.7 expected
  }

  // The correlation kind draws standard normals whatever the variances say.
  fill_simulated_draw(*state, 10, 4, kCorrelation, variances, 99, 3);
  // The value is saved first, because the next call fills the same state again.
  const double first_correlation = state->x_raw[1][1];
  fill_simulated_draw(*state, 10, 4, kCovariance, variances, 99, 3);
  // Seed 99 and draw 3 give the same deviate in both calls, and doubling a double is exact, so
  // equality holds to the last bit.
  EXPECT_EQ(state->x_raw[1][1], first_correlation * 2.0);  // sd of variable 1 is 2
}

TEST(ParallelAnalysisDraws, FollowTheDocumentedScheme) {
  // The generator scheme of the header, step by step: draw 0 of the program's seed, its pairs
  // of polar deviates filling x_raw row by row.
  auto state = std::make_unique<AnalysisState>();
  fill_simulated_draw(*state, 2, 3, kCorrelation, VarVector{}, kParallelAnalysisSeed, 0);
  std::mt19937_64 engine(parallel_analysis_draw_seed(kParallelAnalysisSeed, 0));
  // Shifting by 11 keeps 53 bits, which a double holds exactly; scaling by 2^-53 puts them in [0,
  // 1).
  auto uniform = [&] { return static_cast<double>(engine() >> 11) * 0x1.0p-53; };
  std::vector<double> expected;
  while (expected.size() < 6) {
    const double u = 2.0 * uniform() - 1.0;
    const double v = 2.0 * uniform() - 1.0;
    const double s = u * u + v * v;
    // A rejected pair has still used up two outputs of the engine, so the retry continues the
    // stream. The test for 0 also keeps the logarithm and the division below defined.
    if (s >= 1.0 || s == 0.0) continue;
    const double f = std::sqrt(-2.0 * portable_log(s) / s);
    // The u deviate goes before the v deviate; swapping them would exchange neighbouring cells of
    // the table.
    expected.push_back(u * f);
    expected.push_back(v * f);
  }
  for (int i = 0; i < 6; ++i) {
    // The table fills row by row with three variables: i = 4 lands in sample 2, variable 2.
    EXPECT_EQ(state->x_raw[ix(1 + i / 3)][ix(1 + i % 3)], expected[ix(i)]) << i;
  }
}

TEST(ParallelAnalysis, SameSeedSameLineForAnyThreadCount) {
  const VarVector variances = all_variances(6, 2.5);
  ParallelAnalysisOptions options;
  options.draws = 200;
  options.threads = 1;
  const ParallelAnalysisResult one = parallel_analysis(50, 6, kCovariance, variances, options);
  ASSERT_EQ(one.status, AnalysisOutcome::done);
  EXPECT_EQ(one.seed, kParallelAnalysisSeed);
  EXPECT_EQ(one.draws, 200);
  EXPECT_EQ(one.var_count, 6);
  // The 200 draws do not divide evenly by 3, so uneven shares of work are covered too. The result
  // must depend on the draw number alone, not on which thread took the draw.
  for (int threads : {1, 3, 8, 0}) {
    options.threads = threads;
    const ParallelAnalysisResult again = parallel_analysis(50, 6, kCovariance, variances, options);
    ASSERT_EQ(again.status, AnalysisOutcome::done);
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(std::bit_cast<uint64_t>(again.threshold[ix(k)]),
                std::bit_cast<uint64_t>(one.threshold[ix(k)]))
          << "threads " << threads << ", component " << k;
    }
  }
  // Descending, positive, and the first well above the mean eigenvalue 2.5.
  for (int k = 2; k <= 6; ++k) EXPECT_GE(one.threshold[ix(k - 1)], one.threshold[ix(k)]);
  EXPECT_GT(one.threshold[6], 0.0);
  EXPECT_GT(one.threshold[1], 2.5 * 1.2);

  options.seed = kParallelAnalysisSeed + 1;
  const ParallelAnalysisResult other = parallel_analysis(50, 6, kCovariance, variances, options);
  ASSERT_EQ(other.status, AnalysisOutcome::done);
  EXPECT_NE(other.threshold[1], one.threshold[1]);
  // Another seed changes the line, but as an estimate over 200 draws it should move by less than a
  // tenth.
  EXPECT_NEAR(other.threshold[1], one.threshold[1], 0.1 * one.threshold[1]);
}

TEST(ParallelAnalysis, UsesTheVariancesOnlyForTheCovarianceKind) {
  ParallelAnalysisOptions options;
  options.draws = 100;
  const auto unit = parallel_analysis(30, 4, kCovariance, all_variances(4, 1.0), options);
  const auto four = parallel_analysis(30, 4, kCovariance, all_variances(4, 4.0), options);
  const auto corr_a = parallel_analysis(30, 4, kCorrelation, all_variances(4, 1.0), options);
  const auto corr_b = parallel_analysis(30, 4, kCorrelation, all_variances(4, 9.0), options);
  ASSERT_EQ(unit.status, AnalysisOutcome::done);
  ASSERT_EQ(four.status, AnalysisOutcome::done);
  ASSERT_EQ(corr_a.status, AnalysisOutcome::done);
  ASSERT_EQ(corr_b.status, AnalysisOutcome::done);
  for (int k = 1; k <= 4; ++k) {
    // Four times the variance doubles each simulated value, which makes the covariances and so the
    // eigenvalues four times as large.
    EXPECT_NEAR(four.threshold[ix(k)], 4.0 * unit.threshold[ix(k)], 1e-12 * four.threshold[1]);
    EXPECT_EQ(corr_a.threshold[ix(k)], corr_b.threshold[ix(k)]);
  }
  // Correlation eigenvalues sum to n: the line straddles 1.
  EXPECT_GT(corr_a.threshold[1], 1.0);
  EXPECT_LT(corr_a.threshold[4], 1.0);
}

TEST(ParallelAnalysis, RefusesWhatCannotBeDrawn) {
  ParallelAnalysisOptions options;
  options.draws = 10;
  const VarVector unit = all_variances(10, 1.0);
  // The altered entries, 2 and 3, lie within the three variables that the cases below use.
  VarVector zero = unit;
  zero[2] = 0.0;
  VarVector nan = unit;
  nan[3] = std::nan("");
  struct Case {
    int m, n;
    int16_t kind;
    const VarVector* variances;
    AnalysisOutcome expected;
  };
  // The accepted sizes run from 2 to 1000 samples and from 2 to 10 variables, and fewer samples
  // than variables are allowed. A zero variance is refused for the covariance kind but ignored for
  // the correlation kind.
  const Case cases[] = {
      {1, 3, kCovariance, &unit, AnalysisOutcome::no_data},
      {1001, 3, kCovariance, &unit, AnalysisOutcome::no_data},
      {10, 1, kCovariance, &unit, AnalysisOutcome::no_data},
      {10, 11, kCovariance, &unit, AnalysisOutcome::no_data},
      {10, 3, kCovariance, &zero, AnalysisOutcome::singular},
      {10, 3, kCovariance, &nan, AnalysisOutcome::singular},
      {10, 3, kCorrelation, &zero, AnalysisOutcome::done},
      {2, 10, kCovariance, &unit, AnalysisOutcome::done},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parallel_analysis(c.m, c.n, c.kind, *c.variances, options).status, c.expected)
        << c.m << " x " << c.n;
  }
  options.draws = 0;
  EXPECT_EQ(parallel_analysis(10, 3, kCovariance, unit, options).status,
            AnalysisOutcome::no_data);
}

TEST(ParallelAnalysis, StopsWhenCancelled) {
  // The flag is set before the call, so the run must notice it by itself. The options hold just
  // its address, so it has to outlive the call.
  std::atomic<bool> cancel{true};
  ParallelAnalysisOptions options;
  options.cancel = &cancel;
  EXPECT_EQ(parallel_analysis(1000, 10, kCovariance, all_variances(10, 1.0), options).status,
            AnalysisOutcome::cancelled);
}

// A data set of m x n for the analysis: each variable loading + noise, from a seeded engine
// unrelated to the one parallel analysis uses.
std::unique_ptr<AnalysisState> make_data(int m, int n, double loading, uint32_t seed) {
  auto state = std::make_unique<AnalysisState>();
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal;
  state->sample_count = static_cast<int16_t>(m);
  state->var_count = static_cast<int16_t>(n);
  for (int s = 1; s <= m; ++s) {
    const double common = normal(engine);
    for (int v = 1; v <= n; ++v) {
      // The common term is drawn once per sample and shared by its variables, so two variables
      // correlate at loading² / (1 + loading²): 0 for a loading of 0, and 16 / 17 or about 0.94
      // for 4. The factor v gives variable v a standard deviation v times that of the first.
      state->x_raw[ix(s)][ix(v)] = 10.0 * v + v * (loading * common + normal(engine));
    }
  }
  state->data_state = kHasData;
  return state;
}

TEST(ParallelAnalysis, IndependentDataStaysNearTheLine) {
  for (uint32_t data_seed : {1u, 2u, 3u, 4u}) {
    for (bool correlation : {true, false}) {
      auto state = make_data(100, 5, 0.0, data_seed);
      ASSERT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
      const ParallelAnalysisResult line = parallel_analysis(*state);
      ASSERT_EQ(line.status, AnalysisOutcome::done);
      for (int k = 1; k <= 5; ++k) {
        // Each eigenvalue may pass its threshold by up to a tenth, because chance alone can lift
        // one of independent data a little above the line.
        EXPECT_LT(state->eig_val[ix(k)], 1.1 * line.threshold[ix(k)])
            << "data " << data_seed << (correlation ? " correlation" : " covariance")
            << ", component " << k;
      }
      // The line is in the data's own units: near the largest eigenvalue.
      EXPECT_GT(state->eig_val[1], 0.7 * line.threshold[1]);
    }
  }
}

TEST(ParallelAnalysis, StrongStructureStandsFarAbove) {
  // With the covariance kind the line already carries the largest variable's own variance
  // (x5 has 25 times the variance of x1 here), so the margin is smaller.
  const struct {
    bool correlation;
    double factor;
  } cases[] = {{true, 2.5}, {false, 1.4}};
  for (const auto& c : cases) {
    auto state = make_data(100, 5, 4.0, 11);
    ASSERT_EQ(run_analysis(*state, c.correlation).outcome, AnalysisOutcome::done);
    const ParallelAnalysisResult line = parallel_analysis(*state);
    ASSERT_EQ(line.status, AnalysisOutcome::done);
    EXPECT_GT(state->eig_val[1], c.factor * line.threshold[1]) << c.correlation;
    // The total variance is fixed, so what the first component gains the others lose, and they
    // must fall below the line.
    for (int k = 2; k <= 5; ++k) EXPECT_LT(state->eig_val[ix(k)], line.threshold[ix(k)]) << k;
  }
}

}  // namespace
}  // namespace tesmera
