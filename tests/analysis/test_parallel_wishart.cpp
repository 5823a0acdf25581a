// Parallel analysis for tables of any size: the chi-square deviates against their law, Wishart
// draws against their moments, the line against the data method's and against Marchenko and
// Pastur's edges, the same bits on any number of threads, and the choice of method by size.
#include "analysis/parallel_wishart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/random_deviates.h"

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

TEST(WishartDraws, MatricesHaveTheMomentsOfTheirLaw) {
  // m S ~ W(m - 1, Sigma) with Sigma = diag(variances): E S(i,i) = variances(i) (m - 1) / m,
  // sd = variances(i) sqrt(2 (m - 1)) / m; E S(i,j) = 0, sd = sqrt(v(i) v(j) (m - 1)) / m.
  // A wrong number of degrees of freedom in one chi-square moves a mean by 1 / m, some 30
  // standard errors of the mean here.
  const std::uint64_t m = 10;
  const int n = 4;
  const int draws = 20000;
  const std::vector<double> variances = {1.0, 4.0, 0.25, 9.0};
  std::vector<double> sd;
  for (double v : variances) sd.push_back(std::sqrt(v));
  std::vector<double> sum(n * n, 0.0);
  for (int d = 0; d < draws; ++d) {
    const std::vector<double> s = wishart_draw_matrix(m, n, false, sd, 5, static_cast<std::uint64_t>(d));
    for (std::size_t e = 0; e < s.size(); ++e) sum[e] += s[e];
  }
  const double md = static_cast<double>(m);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double mean = sum[static_cast<std::size_t>(i * n + j)] / draws;
      const double vi = variances[static_cast<std::size_t>(i)];
      const double vj = variances[static_cast<std::size_t>(j)];
      const double expected = i == j ? vi * (md - 1) / md : 0.0;
      const double sd_one = i == j ? vi * std::sqrt(2 * (md - 1)) / md : std::sqrt(vi * vj * (md - 1)) / md;
      EXPECT_NEAR(mean, expected, 6.0 * sd_one / std::sqrt(static_cast<double>(draws))) << i << "," << j;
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

TEST(ParallelAnalysisWishart, AgreesWithTheDataMethod) {
  // The same law two ways, 1000 draws each: the 95th percentiles' Monte-Carlo error is some
  // 0.3 % of the first threshold, and less on the others.
  const int n = 10;
  const std::uint64_t m = 1000;
  std::vector<double> variances;
  VarVector one_based{};
  for (int v = 1; v <= n; ++v) {
    variances.push_back(0.5 * v);
    one_based[static_cast<std::size_t>(v)] = 0.5 * v;
  }
  for (const bool correlation : {true, false}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    const ParallelAnalysisResult data =
        parallel_analysis(static_cast<int>(m), n, correlation ? kCorrelation : kCovariance,
                          one_based);
    const ParallelAnalysisResult wishart = parallel_analysis_wishart(m, n, correlation, variances);
    ASSERT_EQ(data.status, AnalysisOutcome::done);
    ASSERT_EQ(wishart.status, AnalysisOutcome::done);
    EXPECT_EQ(wishart.method, ParallelAnalysisMethod::wishart);
    EXPECT_EQ(wishart.draws, 1000);
    EXPECT_EQ(wishart.var_count, n);
    for (int k = 1; k <= n; ++k) {
      const double a = data.threshold[static_cast<std::size_t>(k)];
      const double b = wishart.threshold[static_cast<std::size_t>(k)];
      EXPECT_NEAR(b, a, 0.02 * a) << k;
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

TEST(ParallelAnalysisLine, ChoosesTheMethodBySize) {
  ParallelAnalysisOptions options;
  options.draws = 200;
  std::vector<double> variances = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0};
  const struct {
    std::uint64_t m;
    int n;
    ParallelAnalysisMethod method;
  } rows[] = {{1000, 10, ParallelAnalysisMethod::data},
              {2, 2, ParallelAnalysisMethod::data},
              {1001, 10, ParallelAnalysisMethod::wishart},
              {500, 11, ParallelAnalysisMethod::wishart}};
  for (const auto& row : rows) {
    for (const bool correlation : {true, false}) {
      const ParallelAnalysisResult line =
          parallel_analysis_line(row.m, row.n, correlation, variances, options);
      EXPECT_EQ(line.status, AnalysisOutcome::done) << row.m << " x " << row.n;
      EXPECT_EQ(line.method, row.method) << row.m << " x " << row.n;
      if (row.method == ParallelAnalysisMethod::data) {
        VarVector one_based{};
        for (int v = 1; v <= row.n; ++v)
          one_based[static_cast<std::size_t>(v)] = variances[static_cast<std::size_t>(v - 1)];
        const ParallelAnalysisResult direct =
            parallel_analysis(static_cast<int>(row.m), row.n,
                              correlation ? kCorrelation : kCovariance, one_based, options);
        for (int k = 1; k <= row.n; ++k) {
          EXPECT_EQ(line.threshold[static_cast<std::size_t>(k)],
                    direct.threshold[static_cast<std::size_t>(k)]);
        }
      }
    }
  }
  EXPECT_STREQ(parallel_analysis_method_name(ParallelAnalysisMethod::data), "data");
  EXPECT_STREQ(parallel_analysis_method_name(ParallelAnalysisMethod::wishart), "wishart");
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
