// The tables' solver (pivoted Cholesky, then one-sided Jacobi on the factor) against the
// __float128 referees, on covariance matrices in mixed units (scales 1e-3 to 1e3) and on their
// correlation form; the same bits on any number of threads and in either build of the
// rotations (baseline and x86-64-v3); and the refusal of a matrix that is
// not positive definite.

#include "matrix/cholesky_jacobi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "quad_jacobi.h"
#include "quad_rayleigh.h"

namespace tesmera {
namespace {

// The covariance of 3n rows of independent normal data, variable i scaled by
// 10^(-3 + 6 i / (n - 1)), or its correlation form. The correlation has a condition of about
// ((1 + sqrt(1/3)) / (1 - sqrt(1/3)))^2 = 14, the covariance's eigenvalues span some 13 orders.
std::vector<double> graded(std::size_t n, bool correlation, unsigned seed) {
  const std::size_t m = 3 * n;
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> x(m * n);
  for (double& value : x) value = normal(engine);
  std::vector<double> a(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      double sum = 0.0;
      for (std::size_t r = 0; r < m; ++r) sum += x[r * n + i] * x[r * n + j];
      a[i * n + j] = a[j * n + i] = sum / static_cast<double>(m);
    }
  }
  std::vector<double> scale(n);
  for (std::size_t i = 0; i < n; ++i) {
    scale[i] = correlation ? 1.0 / std::sqrt(a[i * n + i])
                           : std::pow(10.0, -3.0 + 6.0 * static_cast<double>(i) /
                                                       static_cast<double>(n - 1));
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      const double s = i == j && correlation ? 1.0 : a[i * n + j] * scale[i] * scale[j];
      a[i * n + j] = a[j * n + i] = s;
    }
  }
  return a;
}

unsigned referee_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

struct GradedCase {
  std::size_t n;
  bool correlation;
};

class CholeskyJacobiGraded : public ::testing::TestWithParam<GradedCase> {};

// Every eigenvalue within 1e-12 of itself: the Rayleigh quotient of its computed vector in
// quad precision is an eigenvalue to within `bound` (below 1e-13 of it), and the computed value
// is within 1e-12 of that eigenvalue, its distance to the quotient plus the bound. At order 50 the quad Jacobi gives the eigenvalues too.
TEST_P(CholeskyJacobiGraded, EveryEigenvalueToItselfAgainstTheQuadReferee) {
  const auto [n, correlation] = GetParam();
  const std::vector<double> a = graded(n, correlation, static_cast<unsigned>(n) + 7u);
  const CholeskyJacobi got = cholesky_jacobi(n, a, 1e-10, 8);
  ASSERT_EQ(got.outcome, CholeskyJacobiOutcome::done);
  EXPECT_LE(got.max_relative_off_diagonal, got.threshold);
  EXPECT_GT(got.sweeps, 1);

  // Orthonormal vectors, so that no two of them found the same eigenvalue.
  double worst_dot = 0.0;
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = p; q < n; ++q) {
      double dot = 0.0;
      for (std::size_t i = 0; i < n; ++i) dot += got.vectors[i * n + p] * got.vectors[i * n + q];
      worst_dot = std::max(worst_dot, std::fabs(dot - (p == q ? 1.0 : 0.0)));
    }
  }
  EXPECT_LT(worst_dot, 1e-12);

  const std::vector<oracle::QuadPairCheck> checks =
      oracle::quad_rayleigh(n, a, got.vectors, referee_threads());
  double worst = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const oracle::Quad rho = checks[k].rayleigh;
    ASSERT_GT(oracle::to_double(rho), 0.0) << k;
    const double bound = oracle::to_double(checks[k].bound / rho);
    EXPECT_LT(bound, 1e-13) << "eigenpair " << k;  // the referee itself is sharp enough
    oracle::Quad off = static_cast<oracle::Quad>(got.values[k]) - rho;
    if (off < 0) off = -off;
    const double error = oracle::to_double(off / rho) + bound;
    worst = std::max(worst, error);
    EXPECT_LE(error, 1e-12) << "eigenvalue " << k << " = " << got.values[k];
  }
  RecordProperty("worst_relative_error", std::to_string(worst));
  std::printf("order %zu %s: worst |lambda - eigenvalue| / eigenvalue <= %.2e\n", n,
              correlation ? "correlation" : "covariance", worst);
  const auto [low, high] = std::minmax_element(got.values.begin(), got.values.end());
  EXPECT_GT(*high / *low, correlation ? 10.0 : 1e10);

  if (n <= 50) {
    std::vector<std::vector<double>> rows(n, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) rows[i][j] = a[i * n + j];
    const oracle::QuadEigen expected = oracle::quad_jacobi(rows);
    ASSERT_TRUE(expected.converged);
    std::vector<double> values = got.values;
    std::sort(values.begin(), values.end(), [](double x, double y) { return x > y; });
    for (std::size_t k = 0; k < n; ++k) {
      const double truth = oracle::to_double(expected.values[k]);
      EXPECT_NEAR(values[k], truth, 1e-12 * truth) << "eigenvalue " << k + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, CholeskyJacobiGraded,
                         ::testing::Values(GradedCase{50, false}, GradedCase{50, true},
                                           GradedCase{200, false}, GradedCase{200, true},
                                           GradedCase{500, false}, GradedCase{500, true}),
                         [](const ::testing::TestParamInfo<GradedCase>& param_info) {
                           return std::to_string(param_info.param.n) +
                                  (param_info.param.correlation ? "_correlation" : "_covariance");
                         });

TEST(CholeskyJacobi, TheSameBitsOnAnyNumberOfThreads) {
  for (const std::size_t n : {std::size_t{200}, std::size_t{500}}) {
    for (const bool correlation : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (correlation ? " correlation" : " covariance"));
      const std::vector<double> a = graded(n, correlation, 11);
      const CholeskyJacobi one = cholesky_jacobi(n, a, 1e-10, 1);
      ASSERT_EQ(one.outcome, CholeskyJacobiOutcome::done);
      for (const unsigned threads : {2u, 3u, 8u}) {
        const CholeskyJacobi many = cholesky_jacobi(n, a, 1e-10, threads);
        ASSERT_EQ(many.outcome, CholeskyJacobiOutcome::done) << threads;
        EXPECT_EQ(many.sweeps, one.sweeps) << threads;
        EXPECT_EQ(many.rotations, one.rotations) << threads;
        EXPECT_EQ(std::memcmp(&many.max_relative_off_diagonal, &one.max_relative_off_diagonal,
                              sizeof(double)),
                  0)
            << threads;
        EXPECT_EQ(std::memcmp(many.values.data(), one.values.data(), n * sizeof(double)), 0)
            << threads;
        EXPECT_EQ(std::memcmp(many.vectors.data(), one.vectors.data(), n * n * sizeof(double)), 0)
            << threads;
      }
    }
  }
}

// The x86-64-v3 build of the rotations sums in the baseline's order with nothing fused, so
// every eigenvalue and every element of every eigenvector has the baseline's bits, also with
// the sweeps shared out among threads.
TEST(CholeskyJacobi, TheSameBitsInEitherBuild) {
  if (!isa_available(Isa::x86_64_v3)) GTEST_SKIP() << "this processor runs no x86-64-v3 code";
  struct Case {
    std::size_t n;
    bool correlation;
    unsigned threads;
  };
  const Case cases[] = {{50, false, 1}, {50, true, 1},   {200, false, 1},
                        {200, true, 1}, {200, false, 3}, {200, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.correlation ? " correlation" : " covariance") + ", " +
                 std::to_string(c.threads) + " threads");
    const std::vector<double> a = graded(c.n, c.correlation, 23);
    const CholeskyJacobi base = cholesky_jacobi(c.n, a, 1e-10, c.threads, Isa::baseline);
    const CholeskyJacobi v3 = cholesky_jacobi(c.n, a, 1e-10, c.threads, Isa::x86_64_v3);
    ASSERT_EQ(base.outcome, CholeskyJacobiOutcome::done);
    ASSERT_EQ(v3.outcome, CholeskyJacobiOutcome::done);
    EXPECT_GT(base.rotations, 0);
    EXPECT_EQ(v3.sweeps, base.sweeps);
    EXPECT_EQ(v3.rotations, base.rotations);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v3.max_relative_off_diagonal),
              std::bit_cast<std::uint64_t>(base.max_relative_off_diagonal));
    ASSERT_EQ(v3.values.size(), c.n);
    ASSERT_EQ(v3.vectors.size(), c.n * c.n);
    for (std::size_t k = 0; k < c.n; ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(v3.values[k]),
                std::bit_cast<std::uint64_t>(base.values[k]))
          << "eigenvalue " << k;
    }
    for (std::size_t e = 0; e < c.n * c.n; ++e) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(v3.vectors[e]),
                std::bit_cast<std::uint64_t>(base.vectors[e]))
          << "eigenvector " << e % c.n << ", element " << e / c.n;
    }
  }
}

// x3 = x1 + 2 x2 (exactly, in the covariance's elements), in mixed units: the factorisation
// meets a pivot of about eps relative to its diagonal and gives no eigenpairs; a well-posed
// neighbour with the same scales goes through.
TEST(CholeskyJacobi, NotPositiveDefiniteIsRefused) {
  const double s[3] = {1e-3, 1.0, 1e3};
  auto covariance = [&](double extra) {
    // Var(x1) = 1, Var(x2) = 2, Cov = 0.5; x3 = x1 + 2 x2 (+ independent noise of variance
    // `extra`), each then scaled by s.
    const double c[3][3] = {{1.0, 0.5, 2.0}, {0.5, 2.0, 4.5}, {2.0, 4.5, 11.0 + extra}};
    std::vector<double> a(9);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[static_cast<std::size_t>(i * 3 + j)] = c[i][j] * s[i] * s[j];
    return a;
  };
  const CholeskyJacobi singular = cholesky_jacobi(3, covariance(0.0), 1e-12);
  EXPECT_EQ(singular.outcome, CholeskyJacobiOutcome::not_positive_definite);
  EXPECT_TRUE(singular.values.empty());
  EXPECT_LE(singular.smallest_relative_pivot, 1e-12);
  const CholeskyJacobi regular = cholesky_jacobi(3, covariance(0.01), 1e-12);
  ASSERT_EQ(regular.outcome, CholeskyJacobiOutcome::done);
  EXPECT_GT(regular.smallest_relative_pivot, 1e-4);
  // The eigenvalues sum to the trace and multiply to the determinant.
  const std::vector<double> a = covariance(0.01);
  double sum = 0.0;
  double product = 1.0;
  for (double value : regular.values) {
    sum += value;
    product *= value;
  }
  EXPECT_NEAR(sum, a[0] + a[4] + a[8], 1e-12 * (a[0] + a[4] + a[8]));
  // det = s1^2 s2^2 s3^2 (det of the unscaled part, 1 * 2 * 0.01 * ... as computed here)
  const double det_c = 1.0 * (2.0 * 11.01 - 4.5 * 4.5) - 0.5 * (0.5 * 11.01 - 4.5 * 2.0) +
                       2.0 * (0.5 * 4.5 - 2.0 * 2.0);
  EXPECT_NEAR(product, det_c, 1e-9 * det_c);
}

}  // namespace
}  // namespace tesmera
