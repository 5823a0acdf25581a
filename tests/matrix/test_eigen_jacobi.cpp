#include "matrix/eigen_jacobi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace tesmera {
namespace {

constexpr double kSentinel = 7.25;

struct Solve {
  VarVector values{};
  VarMatrix vectors{};
  int16_t status = -99;
  JacobiDiagnostics diagnostics{};
};

Solve solve(int n, const VarMatrix& a, double fill = 0.0) {
  Solve r;
  r.values.fill(fill);
  for (auto& row : r.vectors) row.fill(fill);
  eigen_jacobi(static_cast<int16_t>(n), a, r.values, r.vectors, r.status, r.diagnostics);
  return r;
}

bool untouched(const Solve& r) {
  for (double v : r.values)
    if (std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(kSentinel)) return false;
  for (const auto& row : r.vectors)
    for (double v : row)
      if (std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(kSentinel)) return false;
  return true;
}

double uniform(std::mt19937_64& engine) {  // [0, 1), the same on every library
  return static_cast<double>(engine() >> 11) * 0x1p-53;
}

VarMatrix random_symmetric(int n, double scale, std::mt19937_64& engine) {
  VarMatrix a{};
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) a[i][j] = a[j][i] = scale * (2.0 * uniform(engine) - 1.0);
  return a;
}

double max_magnitude(int n, const VarMatrix& a) {
  double m = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m = std::max(m, std::fabs(a[i][j]));
  return m;
}

// The identities every solve must meet: A v = lambda v, orthonormal columns, sum = trace.
void expect_eigen_identities(int n, const VarMatrix& a, const Solve& r, double scale) {
  ASSERT_EQ(r.status, kJacobiOk);
  double residual = 0.0;
  double orthogonality = 0.0;
  double sum = 0.0;
  double trace = 0.0;
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i <= n; ++i) {
      double av = 0.0;
      for (int j = 1; j <= n; ++j) av += a[i][j] * r.vectors[j][k];
      residual = std::max(residual, std::fabs(av - r.values[k] * r.vectors[i][k]));
    }
    for (int l = 1; l <= n; ++l) {
      double dot = 0.0;
      for (int i = 1; i <= n; ++i) dot += r.vectors[i][k] * r.vectors[i][l];
      orthogonality = std::max(orthogonality, std::fabs(dot - (k == l ? 1.0 : 0.0)));
    }
    sum += r.values[k];
    trace += a[k][k];
  }
  EXPECT_LT(residual, 1e-6 * scale) << "n=" << n;
  EXPECT_LT(orthogonality, 1e-12) << "n=" << n;
  EXPECT_NEAR(sum, trace, 1e-12 * n * scale) << "n=" << n;
}

TEST(EigenJacobi, DiagonalMatrixNeedsNoRotation) {
  VarMatrix a{};
  a[1][1] = 3.0;
  a[2][2] = -1.5;
  a[3][3] = 3.0;
  a[4][4] = 0.0;
  const Solve r = solve(4, a);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_EQ(r.diagnostics.rotations, 0);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(r.values[i], a[i][i]);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(r.vectors[i][j], i == j ? 1.0 : 0.0);
  }
}

TEST(EigenJacobi, ZeroMatrixAndOrderOneStopAtOnce) {
  const VarMatrix zero{};
  const Solve z = solve(10, zero, kSentinel);
  ASSERT_EQ(z.status, kJacobiOk);
  EXPECT_EQ(z.diagnostics.rotations, 0);
  EXPECT_EQ(z.diagnostics.threshold, 0.0);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(z.values[i], 0.0);
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(z.vectors[i][j], i == j ? 1.0 : 0.0);
  }
  // Index 0 of the results is not the solver's.
  EXPECT_EQ(z.values[0], kSentinel);
  EXPECT_EQ(z.vectors[0][0], kSentinel);

  VarMatrix one{};
  one[1][1] = -4.5;
  one[1][2] = 99.0;  // beyond the order: never read
  const Solve r = solve(1, one, kSentinel);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_EQ(r.values[1], -4.5);
  EXPECT_EQ(r.vectors[1][1], 1.0);
  EXPECT_EQ(r.values[2], kSentinel);
}

// Rows (2, b), (b, 2): equal diagonals give 45 degrees whatever the sign of b, so the vectors
// are the same and the eigenvalues trade places.
TEST(EigenJacobi, EqualDiagonalsRotateByFortyFiveDegrees) {
  const double pi = 4.0 * std::atan(1.0);
  const double c = std::cos(45.0 / 180.0 * pi);
  const double s = std::sin(45.0 / 180.0 * pi);
  struct Case { double b; double first; double second; };
  for (const Case k : {Case{1.0, 3.0, 1.0}, Case{-1.0, 1.0, 3.0}}) {
    VarMatrix a{};
    a[1][1] = a[2][2] = 2.0;
    a[1][2] = a[2][1] = k.b;
    const Solve r = solve(2, a);
    ASSERT_EQ(r.status, kJacobiOk);
    EXPECT_EQ(r.diagnostics.rotations, 1) << k.b;
    EXPECT_NEAR(r.values[1], k.first, 1e-15) << k.b;
    EXPECT_NEAR(r.values[2], k.second, 1e-15) << k.b;
    EXPECT_EQ(r.vectors[1][1], c);
    EXPECT_EQ(r.vectors[2][1], s);
    EXPECT_EQ(r.vectors[1][2], -s);
    EXPECT_EQ(r.vectors[2][2], c);
    EXPECT_NEAR(r.vectors[1][1], 0.70710678118654752, 1e-15);
  }
}

TEST(EigenJacobi, RefusesWhatIsNotExactlySymmetric) {
  VarMatrix a{};
  a[1][1] = 2.0;
  a[2][2] = 3.0;
  a[1][2] = 1.0;
  a[2][1] = 1.0000000001;
  const Solve r = solve(2, a, kSentinel);
  EXPECT_EQ(r.status, kJacobiNotSymmetric);
  EXPECT_TRUE(untouched(r));

  VarMatrix b{};
  b[1][1] = 1.0;
  b[2][2] = std::numeric_limits<double>::quiet_NaN();
  const Solve q = solve(2, b, kSentinel);
  EXPECT_EQ(q.status, kJacobiNotSymmetric);
  EXPECT_TRUE(untouched(q));

  // Only rows and columns 1..n are compared.
  VarMatrix c{};
  c[1][1] = c[2][2] = 1.0;
  c[2][3] = 5.0;
  EXPECT_EQ(solve(2, c).status, kJacobiOk);
}

TEST(EigenJacobi, OrderOutsideOneToTenWritesNothing) {
  const VarMatrix a{};
  for (int n : {0, -1, 11}) {
    const Solve r = solve(n, a, kSentinel);
    EXPECT_EQ(r.status, kJacobiBadOrder) << n;
    EXPECT_TRUE(untouched(r)) << n;
  }
}

TEST(EigenJacobi, OverflowIsNotConvergenceAndWritesNothing) {
  VarMatrix a{};
  a[1][1] = a[1][2] = a[2][1] = a[3][3] = 1.7e308;
  a[2][2] = -1.7e308;
  a[1][3] = a[3][1] = 1.5e308;
  const Solve r = solve(3, a, kSentinel);
  EXPECT_EQ(r.status, kJacobiNotConverged);
  EXPECT_TRUE(untouched(r));

  VarMatrix b{};
  b[1][1] = 1.0;
  b[1][2] = b[2][1] = std::numeric_limits<double>::infinity();
  const Solve s = solve(2, b, kSentinel);
  EXPECT_EQ(s.status, kJacobiNotConverged);
  EXPECT_TRUE(untouched(s));
}

// Equal largest magnitudes at (1, 3) and (2, 3): the first in row-by-row order, (1, 3), is
// rotated. The rest of the solve then matches a solve of the matrix after that one rotation,
// eigenvalues in the same places; starting in the plane (2, 3) would place them differently.
TEST(EigenJacobi, TieOfLargestElementsRotatesTheFirstPlane) {
  VarMatrix a{};
  a[1][1] = 2.0;
  a[2][2] = -2.0;
  a[3][3] = 2.0;
  a[1][3] = a[3][1] = 1.0;
  a[2][3] = a[3][2] = 1.0;
  a[1][2] = a[2][1] = 0.25;

  const double pi = 4.0 * std::atan(1.0);
  auto rotated = [&](int p, int q) {
    const double diff = a[p][p] - a[q][q];
    const double theta = diff != 0.0 ? std::atan(2.0 * a[p][q] / diff) / pi * 180.0 / 2.0 : 45.0;
    VarMatrix r{};
    for (int i = 1; i <= 3; ++i) r[i][i] = 1.0;
    r[p][p] = r[q][q] = std::cos(theta / 180.0 * pi);
    r[p][q] = -std::sin(theta / 180.0 * pi);
    r[q][p] = -r[p][q];
    VarMatrix b{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 3; ++k)
          for (int l = 1; l <= 3; ++l) b[i][j] += r[k][i] * a[k][l] * r[l][j];
    for (int i = 1; i <= 3; ++i)  // symmetric, so that the solver takes it
      for (int j = i + 1; j <= 3; ++j) b[j][i] = b[i][j];
    return b;
  };
  const Solve full = solve(3, a);
  const Solve after13 = solve(3, rotated(1, 3));
  const Solve after23 = solve(3, rotated(2, 3));
  ASSERT_EQ(full.status, kJacobiOk);
  ASSERT_EQ(after13.status, kJacobiOk);
  ASSERT_EQ(after23.status, kJacobiOk);
  bool placed_differently = false;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(full.values[i], after13.values[i], 1e-9) << i;
    if (std::fabs(after13.values[i] - after23.values[i]) > 1e-3) placed_differently = true;
  }
  EXPECT_TRUE(placed_differently) << "the two planes must be told apart by this matrix";
  EXPECT_EQ(full.diagnostics.rotations, after13.diagnostics.rotations + 1);
}

TEST(EigenJacobi, SeededRandomMatricesOfEveryOrderAndScale) {
  std::mt19937_64 engine(20240611);
  for (double scale : {1.0, 1e-9, 1e9}) {
    for (int n = 2; n <= kMaxVars; ++n) {
      for (int trial = 0; trial < 5; ++trial) {
        const VarMatrix a = random_symmetric(n, scale, engine);
        const Solve r = solve(n, a);
        SCOPED_TRACE(testing::Message() << "scale " << scale << " n " << n << " trial " << trial);
        expect_eigen_identities(n, a, r, max_magnitude(n, a));
        EXPECT_LE(r.diagnostics.max_off_diagonal, r.diagnostics.threshold);
        EXPECT_EQ(r.diagnostics.threshold, 1e-7 * max_magnitude(n, a));
        EXPECT_EQ(r.diagnostics.rotation_cap, std::max(100, n * (n - 1) / 2 * 100));
      }
    }
  }
}

// The same matrix in other units has the same eigenvectors and scaled eigenvalues: a tolerance
// fixed in absolute terms would stop a matrix of small entries before any rotation.
TEST(EigenJacobi, SmallEntriesAreRotatedLikeLargeOnes) {
  std::mt19937_64 engine(5);
  const int n = 6;
  const VarMatrix a = random_symmetric(n, 1.0, engine);
  VarMatrix small = a;
  for (auto& row : small)
    for (double& v : row) v *= 0x1p-40;  // exact: the rotations see the same numbers
  const Solve big = solve(n, a);
  const Solve tiny = solve(n, small);
  ASSERT_EQ(big.status, kJacobiOk);
  ASSERT_EQ(tiny.status, kJacobiOk);
  EXPECT_GT(tiny.diagnostics.rotations, 0);
  EXPECT_EQ(tiny.diagnostics.rotations, big.diagnostics.rotations);
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(tiny.values[i] * 0x1p40, big.values[i], 1e-12);
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(tiny.vectors[i][j], big.vectors[i][j], 1e-12);
  }
}

// A 10 x 10 covariance matrix typically needs 120 to 150 rotations: more than the old cap of 100.
TEST(EigenJacobi, TenByTenCovarianceNeedsMoreThanOneHundredRotations) {
  std::mt19937_64 engine(31);
  const int n = 10;
  const int m = 50;
  double x[m][n];
  for (auto& row : x)
    for (double& v : row) v = uniform(engine);
  VarMatrix cov{};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double mi = 0.0, mj = 0.0, sum = 0.0;
      for (int s = 0; s < m; ++s) mi += x[s][i], mj += x[s][j];
      mi /= m, mj /= m;
      for (int s = 0; s < m; ++s) sum += (x[s][i] - mi) * (x[s][j] - mj);
      cov[i + 1][j + 1] = sum / m;
    }
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) cov[j][i] = cov[i][j];
  const Solve r = solve(n, cov);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_GT(r.diagnostics.rotations, 100);
  EXPECT_EQ(r.diagnostics.rotation_cap, 4500);
  expect_eigen_identities(n, cov, r, max_magnitude(n, cov));
  EXPECT_LE(r.diagnostics.max_off_diagonal, 1e-7 * max_magnitude(n, cov));
}

TEST(EigenJacobi, LeavesItsArgumentAndResultsBeyondTheOrderAlone) {
  std::mt19937_64 engine(77);
  VarMatrix a = random_symmetric(kMaxVars, 1.0, engine);
  const VarMatrix before = a;
  const Solve r = solve(5, a, kSentinel);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);
  for (int i = 0; i <= kMaxVars; ++i) {
    if (i == 0 || i > 5) {
      EXPECT_EQ(r.values[i], kSentinel) << i;
    }
    for (int j = 0; j <= kMaxVars; ++j) {
      if (i == 0 || j == 0 || i > 5 || j > 5) {
        EXPECT_EQ(r.vectors[i][j], kSentinel) << i << "," << j;
      }
    }
  }
  // Same input, same bits: nothing is carried from one call to the next.
  const Solve again = solve(5, a, kSentinel);
  EXPECT_EQ(std::memcmp(&again.values, &r.values, sizeof r.values), 0);
  EXPECT_EQ(std::memcmp(&again.vectors, &r.vectors, sizeof r.vectors), 0);
}

}  // namespace
}  // namespace tesmera
