// Parallel analysis by Wishart draws: the chi-square deviates against their law, the draws by
// their documented scheme and against their moments (also with fewer samples than variables),
// the line against simulated data sets analysed the literal way and against Marchenko and
// Pastur's edges, the same bits on any number of threads, and one line for every size.
#include "analysis/parallel_wishart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/random_deviates.h"
#include "simulated_parallel_line.h"

namespace tesmera {
namespace {

TEST(ChiSquareDeviates, MeanAndVarianceOfTheLaw) {
  // A chi-square with df degrees of freedom has mean df and variance 2 df; the sample variance
  // of N draws has a standard error of about 2 df sqrt((1 + 6 / df) / N). Within 8 standard
  // errors: a fixed seed, and a margin that a correct sampler does not come near.
  const int count = 200000;
  for (std::uint64_t df : {1ull, 2ull, 3ull, 7ull, 50ull, 999ull, 1000000ull}) {
    DeviateSource deviates(parallel_analysis_draw_seed(77, df));
    double mean = 0.0;
    double m2 = 0.0;
    for (int i = 1; i <= count; ++i) {
      const double x = deviates.chi_square(df);
      ASSERT_GE(x, 0.0);
      const double delta = x - mean;
      mean += delta / i;
      m2 += delta * (x - mean);
    }
    const double variance = m2 / (count - 1);
    const double d = static_cast<double>(df);
    const double mean_error = std::sqrt(2.0 * d / count);
    const double variance_error = 2.0 * d * std::sqrt((1.0 + 6.0 / d) / count);
    EXPECT_NEAR(mean, d, 8.0 * mean_error) << df;
    EXPECT_NEAR(variance, 2.0 * d, 8.0 * variance_error) << df;
  }
}

TEST(WishartDraws, FewerWhereTheVariablesAreMany) {
  const struct {
    int n;
    int requested;
    int expected;
  } rows[] = {{2, 1000, 1000}, {10, 1000, 1000}, {100, 1000, 1000}, {101, 1000, 970},
              {200, 1000, 125}, {215, 1000, 100}, {216, 1000, 100}, {500, 1000, 100},
              {500, 50, 50},    {100, 100, 100},  {10, 1, 1}};
  for (const auto& row : rows) {
    EXPECT_EQ(wishart_draws(row.n, row.requested), row.expected) << row.n << " " << row.requested;
  }
}

TEST(WishartDraws, FollowTheDocumentedScheme) {
  // L built by hand from the draw's own deviates, row by row, then (L L^T)(i,j) / m sd(i) sd(j):
  // with as many columns as variables, and with fewer (m - 1 < n: the last rows all normals).
  const struct {
    std::uint64_t m;
    int n;
  } rows[] = {{50, 3}, {4, 3}, {3, 5}, {2, 4}};
  const std::vector<double> sd = {2.0, 0.5, 3.0, 1.5, 0.25};
  for (const auto& row : rows) {
    const auto nn = static_cast<std::size_t>(row.n);
    const std::size_t c = std::min<std::size_t>(row.m - 1, nn);
    DeviateSource deviates(parallel_analysis_draw_seed(11, 4));
    std::vector<std::vector<double>> l(nn, std::vector<double>(c, 0.0));
    for (std::size_t i = 0; i < nn; ++i) {
      for (std::size_t j = 0; j < std::min(i, c); ++j) l[i][j] = deviates.normal();
      if (i < c) l[i][i] = std::sqrt(deviates.chi_square(row.m - 1 - i));
    }
    const std::vector<double> s = wishart_draw_matrix(row.m, row.n, false, sd, 11, 4);
    ASSERT_EQ(s.size(), nn * nn);
    for (std::size_t i = 0; i < nn; ++i) {
      for (std::size_t j = 0; j < nn; ++j) {
        double w = 0.0;
        for (std::size_t k = 0; k < c; ++k) w += l[i][k] * l[j][k];
        const double expected = w / static_cast<double>(row.m) * sd[i] * sd[j];
        EXPECT_NEAR(s[i * nn + j], expected, 1e-14 * std::abs(expected) + 1e-300)
            << row.m << " x " << row.n << " at " << i << "," << j;
      }
    }
  }
}

TEST(WishartDraws, MatricesHaveTheMomentsOfTheirLaw) {
  // m S ~ W(m - 1, Sigma) with Sigma = diag(variances), also of rank m - 1 < n:
  // E S(i,i) = variances(i) (m - 1) / m, sd = variances(i) sqrt(2 (m - 1)) / m; E S(i,j) = 0,
  // sd = sqrt(v(i) v(j) (m - 1)) / m. A wrong number of degrees of freedom in one chi-square
  // moves a mean by 1 / m, some 30 standard errors of the mean here.
  const int n = 4;
  const int draws = 20000;
  const std::vector<double> variances = {1.0, 4.0, 0.25, 9.0};
  std::vector<double> sd;
  for (double v : variances) sd.push_back(std::sqrt(v));
  for (const std::uint64_t m : {10ull, 4ull, 3ull, 2ull}) {
    std::vector<double> sum(n * n, 0.0);
    for (int d = 0; d < draws; ++d) {
      const std::vector<double> s =
          wishart_draw_matrix(m, n, false, sd, 5, static_cast<std::uint64_t>(d));
      for (std::size_t e = 0; e < s.size(); ++e) sum[e] += s[e];
    }
    const double md = static_cast<double>(m);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double mean = sum[static_cast<std::size_t>(i * n + j)] / draws;
        const double vi = variances[static_cast<std::size_t>(i)];
        const double vj = variances[static_cast<std::size_t>(j)];
        const double expected = i == j ? vi * (md - 1) / md : 0.0;
        const double sd_one =
            i == j ? vi * std::sqrt(2 * (md - 1)) / md : std::sqrt(vi * vj * (md - 1)) / md;
        EXPECT_NEAR(mean, expected, 6.0 * sd_one / std::sqrt(static_cast<double>(draws)))
            << "m " << m << " at " << i << "," << j;
      }
    }
  }
}

TEST(WishartDraws, TheCorrelationKindIsTheCorrelationOfTheSameDraw) {
  const std::uint64_t m = 300;
  const int n = 6;
  const std::vector<double> sd = {1e-3, 1.0, 2.0, 1e3, 0.5, 7.0};
  for (std::uint64_t index : {0ull, 1ull, 17ull}) {
    const std::vector<double> s = wishart_draw_matrix(m, n, false, sd, 9, index);
    const std::vector<double> r = wishart_draw_matrix(m, n, true, sd, 9, index);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const auto ij = static_cast<std::size_t>(i * n + j);
        EXPECT_EQ(r[ij], r[static_cast<std::size_t>(j * n + i)]);
        EXPECT_EQ(s[ij], s[static_cast<std::size_t>(j * n + i)]);
        const double from_s = s[ij] / std::sqrt(s[static_cast<std::size_t>(i * n + i)] *
                                                s[static_cast<std::size_t>(j * n + j)]);
        EXPECT_NEAR(r[ij], from_s, 1e-14) << i << "," << j;
        if (i == j) {
          EXPECT_EQ(r[ij], 1.0);
        }
      }
    }
  }
}

TEST(ParallelAnalysisWishart, AgreesWithSimulatedDataSets) {
  // The same law two ways: the program's Wishart draws against data sets simulated value by
  // value and analysed by VAR_MAT and eigen_jacobi (tests/support), from other deviates. The
  // tolerance is some 5 times the 95th percentiles' Monte-Carlo spread at these draws (0.3 % of
  // the first threshold at 1000 samples and 1000 draws); with fewer samples than variables the
  // matrices are singular and the last thresholds 0.
  const struct {
    int m;
    int n;
    int draws;
    double tolerance;
  } rows[] = {{1000, 10, 1000, 0.02}, {40, 5, 20000, 0.02}, {6, 10, 20000, 0.03}, {3, 4, 100000, 0.03}};
  for (const auto& row : rows) {
    VarVector one_based{};
    for (int v = 1; v <= row.n; ++v) one_based[static_cast<std::size_t>(v)] = 0.5 * v;
    ParallelAnalysisOptions options;
    options.draws = row.draws;
    for (const bool correlation : {true, false}) {
      SCOPED_TRACE(::testing::Message() << row.m << " x " << row.n
                                      << (correlation ? " correlation" : " covariance"));
      const int16_t kind = correlation ? kCorrelation : kCovariance;
      const std::vector<double> simulated = testing::simulated_parallel_line(
          row.m, row.n, kind, one_based, kParallelAnalysisSeed + 1, row.draws, 95);
      const ParallelAnalysisResult line = parallel_analysis(row.m, row.n, kind, one_based, options);
      ASSERT_EQ(simulated.size(), static_cast<std::size_t>(row.n));
      ASSERT_EQ(line.status, AnalysisOutcome::done);
      EXPECT_EQ(line.method, ParallelAnalysisMethod::wishart);
      EXPECT_EQ(line.draws, row.draws);
      for (int k = 1; k <= row.n; ++k) {
        const double a = simulated[static_cast<std::size_t>(k - 1)];
        const double b = line.threshold[static_cast<std::size_t>(k)];
        if (k >= row.m) {
          // Rank m - 1: rounding residues of the largest.
          EXPECT_LT(std::abs(a), 1e-12 * simulated[0]) << k;
          EXPECT_LT(std::abs(b), 1e-12 * line.threshold[1]) << k;
        } else {
          EXPECT_NEAR(b, a, row.tolerance * a) << k;
        }
      }
    }
  }
}

TEST(ParallelAnalysisWishart, TheSameBitsOnAnyNumberOfThreads) {
  ParallelAnalysisOptions options;
  options.draws = 150;
  const int n = 60;
  std::vector<double> variances(n);
  for (int v = 0; v < n; ++v) variances[static_cast<std::size_t>(v)] = 1.0 + v;
  for (const bool correlation : {true, false}) {
    options.threads = 1;
    const ParallelAnalysisResult one = parallel_analysis_wishart(5000, n, correlation, variances, options);
    ASSERT_EQ(one.status, AnalysisOutcome::done);
    for (int threads : {2, 7, 64}) {
      options.threads = threads;
      const ParallelAnalysisResult more =
          parallel_analysis_wishart(5000, n, correlation, variances, options);
      ASSERT_EQ(more.status, AnalysisOutcome::done);
      EXPECT_EQ(std::memcmp(one.threshold.data(), more.threshold.data(),
                            (n + 1) * sizeof(double)),
                0)
          << threads;
    }
  }
}

TEST(ParallelAnalysisWishart, NearMarchenkoPasturEdges) {
  // Independent variables, n / m = 0.01: the eigenvalues of the correlation matrix fill
  // [(1 - 0.1)^2, (1 + 0.1)^2] as m grows. The extremes fluctuate on the Tracy-Widom scale,
  // about 0.004 here: the 95th percentile of the largest lies some 1 scale above the upper
  // edge (0.3 %), that of the smallest some 3 scales above the lower one (1.6 %).
  const std::uint64_t m = 10000;
  const int n = 100;
  const ParallelAnalysisResult line = parallel_analysis_wishart(m, n, true, {});
  ASSERT_EQ(line.status, AnalysisOutcome::done);
  EXPECT_EQ(line.draws, 1000);
  const double ratio = std::sqrt(static_cast<double>(n) / static_cast<double>(m));
  const double upper = (1.0 + ratio) * (1.0 + ratio);
  const double lower = (1.0 - ratio) * (1.0 - ratio);
  EXPECT_NEAR(line.threshold[1], upper, 0.01 * upper);
  EXPECT_NEAR(line.threshold[static_cast<std::size_t>(n)], lower, 0.03 * lower);
  for (int k = 1; k < n; ++k) {
    EXPECT_GE(line.threshold[static_cast<std::size_t>(k)],
              line.threshold[static_cast<std::size_t>(k + 1)]);
  }
}

TEST(ParallelAnalysisLine, WishartDrawsAtEverySize) {
  // Within the exact engine's limits parallel_analysis (any m >= 2), beyond them
  // parallel_analysis_wishart (m > n); the same draws, so at 1000 x 10 and 1001 x 10 the lines
  // nearly agree.
  ParallelAnalysisOptions options;
  options.draws = 200;
  std::vector<double> variances = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0};
  const struct {
    std::uint64_t m;
    int n;
    bool exact_limits;
  } rows[] = {{1000, 10, true}, {2, 2, true}, {3, 10, true}, {1001, 10, false}, {500, 11, false}};
  for (const auto& row : rows) {
    for (const bool correlation : {true, false}) {
      const ParallelAnalysisResult line =
          parallel_analysis_line(row.m, row.n, correlation, variances, options);
      EXPECT_EQ(line.status, AnalysisOutcome::done) << row.m << " x " << row.n;
      EXPECT_EQ(line.method, ParallelAnalysisMethod::wishart) << row.m << " x " << row.n;
      EXPECT_EQ(line.draws, 200);
      const ParallelAnalysisResult direct = [&] {
        if (!row.exact_limits) return parallel_analysis_wishart(row.m, row.n, correlation, variances, options);
        VarVector one_based{};
        for (int v = 1; v <= row.n; ++v)
          one_based[static_cast<std::size_t>(v)] = variances[static_cast<std::size_t>(v - 1)];
        return parallel_analysis(static_cast<int>(row.m), row.n,
                                 correlation ? kCorrelation : kCovariance, one_based, options);
      }();
      ASSERT_EQ(direct.status, AnalysisOutcome::done);
      for (int k = 1; k <= row.n; ++k) {
        EXPECT_EQ(line.threshold[static_cast<std::size_t>(k)],
                  direct.threshold[static_cast<std::size_t>(k)]);
      }
    }
  }
  const ParallelAnalysisResult at_1000 = parallel_analysis_line(1000, 10, true, variances, options);
  const ParallelAnalysisResult at_1001 = parallel_analysis_line(1001, 10, true, variances, options);
  for (int k = 1; k <= 10; ++k) {
    const double a = at_1000.threshold[static_cast<std::size_t>(k)];
    EXPECT_NEAR(at_1001.threshold[static_cast<std::size_t>(k)], a, 1e-3 * a) << k;
  }
  EXPECT_STREQ(parallel_analysis_method_name(ParallelAnalysisMethod::wishart), "wishart");
}

TEST(ParallelAnalysisWishart, ThreadsSizedToTheWork) {
  const struct {
    int n;
    int draws;
    int requested;
    int expected;
  } rows[] = {{4, 1000, 15, 1},  {10, 1000, 15, 4},   {10, 1000, 2, 2},  {10, 1, 15, 1},
              {100, 1000, 15, 15}, {500, 100, 64, 64}, {500, 3, 64, 3},   {2, 1000, 1, 1}};
  for (const auto& row : rows) {
    EXPECT_EQ(wishart_threads(row.n, row.draws, row.requested), row.expected)
        << row.n << " " << row.draws << " " << row.requested;
  }
}

TEST(ParallelAnalysisWishart, RefusesWhatCannotBeDrawn) {
  std::vector<double> ones(600, 1.0);
  std::vector<double> bad = ones;
  bad[3] = 0.0;
  std::vector<double> infinite = ones;
  infinite[1] = INFINITY;
  const std::atomic<bool> stop{true};
  ParallelAnalysisOptions cancelled;
  cancelled.cancel = &stop;
  ParallelAnalysisOptions no_draws;
  no_draws.draws = 0;
  const struct {
    const char* name;
    std::uint64_t m;
    int n;
    bool correlation;
    const std::vector<double>* variances;
    ParallelAnalysisOptions options;
    AnalysisOutcome status;
  } rows[] = {
      {"one variable", 5000, 1, true, &ones, {}, AnalysisOutcome::no_data},
      {"beyond 500 variables", 5000, 501, true, &ones, {}, AnalysisOutcome::no_data},
      {"no more samples than variables", 20, 20, true, &ones, {}, AnalysisOutcome::no_data},
      {"no draws", 5000, 20, true, &ones, no_draws, AnalysisOutcome::no_data},
      {"a variance of 0", 5000, 20, false, &bad, {}, AnalysisOutcome::singular},
      {"an infinite variance", 5000, 20, false, &infinite, {}, AnalysisOutcome::singular},
      {"the correlation kind ignores the variances", 5000, 20, true, &bad, {},
       AnalysisOutcome::done},
      {"cancelled", 5000, 20, true, &ones, cancelled, AnalysisOutcome::cancelled},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parallel_analysis_wishart(row.m, row.n, row.correlation, *row.variances,
                                        row.options)
                  .status,
              row.status)
        << row.name;
  }
}

}  // namespace
}  // namespace tesmera
