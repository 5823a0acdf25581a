#include "matrix/eigen_jacobi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/table_index.h"
#include "eigen_compare.h"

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
  for (std::size_t i = 1; i <= ix(n); ++i)
    for (std::size_t j = i; j <= ix(n); ++j) a[i][j] = a[j][i] = scale * (2.0 * uniform(engine) - 1.0);
  return a;
}

double max_magnitude(int n, const VarMatrix& a) {
  double m = 0.0;
  for (std::size_t i = 1; i <= ix(n); ++i)
    for (std::size_t j = 1; j <= ix(n); ++j) m = std::max(m, std::fabs(a[i][j]));
  return m;
}

// The identities every solve must meet: A v = lambda v, orthonormal columns, sum = trace.
void expect_eigen_identities(int n, const VarMatrix& a, const Solve& r, double scale) {
  ASSERT_EQ(r.status, kJacobiOk);
  double residual = 0.0;
  double orthogonality = 0.0;
  double sum = 0.0;
  double trace = 0.0;
  for (std::size_t k = 1; k <= ix(n); ++k) {
    for (std::size_t i = 1; i <= ix(n); ++i) {
      double av = 0.0;
      for (std::size_t j = 1; j <= ix(n); ++j) av += a[i][j] * r.vectors[j][k];
      residual = std::max(residual, std::fabs(av - r.values[k] * r.vectors[i][k]));
    }
    for (std::size_t l = 1; l <= ix(n); ++l) {
      double dot = 0.0;
      for (std::size_t i = 1; i <= ix(n); ++i) dot += r.vectors[i][k] * r.vectors[i][l];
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
  for (std::size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(r.values[i], a[i][i]);
    for (std::size_t j = 1; j <= 4; ++j) EXPECT_EQ(r.vectors[i][j], i == j ? 1.0 : 0.0);
  }
}

TEST(EigenJacobi, ZeroMatrixAndOrderOneStopAtOnce) {
  const VarMatrix zero{};
  const Solve z = solve(10, zero, kSentinel);
  ASSERT_EQ(z.status, kJacobiOk);
  EXPECT_EQ(z.diagnostics.rotations, 0);
  EXPECT_EQ(z.diagnostics.max_relative_off_diagonal, 0.0);
  for (std::size_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(z.values[i], 0.0);
    for (std::size_t j = 1; j <= 10; ++j) EXPECT_EQ(z.vectors[i][j], i == j ? 1.0 : 0.0);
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
  auto rotated = [&](std::size_t p, std::size_t q) {
    const double diff = a[p][p] - a[q][q];
    const double theta = diff != 0.0 ? std::atan(2.0 * a[p][q] / diff) / pi * 180.0 / 2.0 : 45.0;
    VarMatrix r{};
    for (std::size_t i = 1; i <= 3; ++i) r[i][i] = 1.0;
    r[p][p] = r[q][q] = std::cos(theta / 180.0 * pi);
    r[p][q] = -std::sin(theta / 180.0 * pi);
    r[q][p] = -r[p][q];
    VarMatrix b{};
    for (std::size_t i = 1; i <= 3; ++i)
      for (std::size_t j = 1; j <= 3; ++j)
        for (std::size_t k = 1; k <= 3; ++k)
          for (std::size_t l = 1; l <= 3; ++l) b[i][j] += r[k][i] * a[k][l] * r[l][j];
    for (std::size_t i = 1; i <= 3; ++i)  // symmetric, so that the solver takes it
      for (std::size_t j = i + 1; j <= 3; ++j) b[j][i] = b[i][j];
    return b;
  };
  const Solve full = solve(3, a);
  const Solve after13 = solve(3, rotated(1, 3));
  const Solve after23 = solve(3, rotated(2, 3));
  ASSERT_EQ(full.status, kJacobiOk);
  ASSERT_EQ(after13.status, kJacobiOk);
  ASSERT_EQ(after23.status, kJacobiOk);
  bool placed_differently = false;
  for (std::size_t i = 1; i <= 3; ++i) {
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
        EXPECT_LE(r.diagnostics.max_relative_off_diagonal, r.diagnostics.threshold);
        EXPECT_EQ(r.diagnostics.threshold, 1e-15);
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
  for (std::size_t i = 1; i <= ix(n); ++i) {
    EXPECT_NEAR(tiny.values[i] * 0x1p40, big.values[i], 1e-12);
    for (std::size_t j = 1; j <= ix(n); ++j) EXPECT_NEAR(tiny.vectors[i][j], big.vectors[i][j], 1e-12);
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
      cov[ix(i + 1)][ix(j + 1)] = sum / m;
    }
  for (std::size_t i = 1; i <= ix(n); ++i)
    for (std::size_t j = i + 1; j <= ix(n); ++j) cov[j][i] = cov[i][j];
  const Solve r = solve(n, cov);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_GT(r.diagnostics.rotations, 100);
  EXPECT_EQ(r.diagnostics.rotation_cap, 4500);
  expect_eigen_identities(n, cov, r, max_magnitude(n, cov));
  EXPECT_LE(r.diagnostics.max_relative_off_diagonal, 1e-15);
}

TEST(EigenJacobi, LeavesItsArgumentAndResultsBeyondTheOrderAlone) {
  std::mt19937_64 engine(77);
  VarMatrix a = random_symmetric(kMaxVars, 1.0, engine);
  const VarMatrix before = a;
  const Solve r = solve(5, a, kSentinel);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);
  for (std::size_t i = 0; i <= ix(kMaxVars); ++i) {
    if (i == 0 || i > 5) {
      EXPECT_EQ(r.values[i], kSentinel) << i;
    }
    for (std::size_t j = 0; j <= ix(kMaxVars); ++j) {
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


// --- Accuracy against the quad oracle ------------------------------------------------------

// Population covariance of m seeded samples whose n variables are in units from 10^-3 to 10^3:
// two shared factors and noise, so the matrix is far from diagonal and graded by the units.
VarMatrix mixed_units_covariance(int n, int m, std::mt19937_64& engine) {
  std::vector<std::vector<double>> x(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(n)));
  for (auto& row : x) {
    const double f = uniform(engine);
    const double g = uniform(engine);
    for (std::size_t i = 0; i < ix(n); ++i) {
      const double unit = std::pow(10.0, -3.0 + 6.0 * static_cast<double>(i) / (n - 1));
      row[i] = unit * (1.0 + static_cast<double>(i % 3) * f + static_cast<double>(i * 7 % 5) * 0.5 * g +
                      uniform(engine));
    }
  }
  VarMatrix c{};
  for (std::size_t i = 0; i < ix(n); ++i) {
    for (std::size_t j = i; j < ix(n); ++j) {
      double mi = 0.0, mj = 0.0, sum = 0.0;
      for (const auto& row : x) mi += row[i], mj += row[j];
      mi /= m, mj /= m;
      for (const auto& row : x) sum += (row[static_cast<size_t>(i)] - mi) * (row[static_cast<size_t>(j)] - mj);
      c[i + 1][j + 1] = c[j + 1][i + 1] = sum / m;
    }
  }
  return c;
}

// A seeded orthogonal matrix: the product of n Householder reflections of random directions.
VarMatrix random_orthogonal(int n, std::mt19937_64& engine) {
  VarMatrix q{};
  for (std::size_t i = 1; i <= ix(n); ++i) q[i][i] = 1.0;
  for (int step = 0; step < n; ++step) {
    VarVector h{};
    double norm = 0.0;
    for (std::size_t i = 1; i <= ix(n); ++i) norm += (h[i] = 2.0 * uniform(engine) - 1.0) * h[i];
    VarMatrix next{};
    for (std::size_t i = 1; i <= ix(n); ++i)
      for (std::size_t j = 1; j <= ix(n); ++j) {
        double sum = 0.0;
        for (std::size_t k = 1; k <= ix(n); ++k) sum += q[i][k] * ((k == j ? 1.0 : 0.0) - 2.0 * h[k] * h[j] / norm);
        next[i][j] = sum;
      }
    q = next;
  }
  return q;
}

// D Q diag(lambda) Q^T D, made exactly symmetric.
VarMatrix spectral(int n, const VarMatrix& q, const VarVector& lambda, const VarVector& d) {
  VarMatrix a{};
  for (std::size_t i = 1; i <= ix(n); ++i)
    for (std::size_t j = i; j <= ix(n); ++j) {
      double sum = 0.0;
      for (std::size_t k = 1; k <= ix(n); ++k) sum += q[i][k] * lambda[k] * q[j][k];
      a[i][j] = a[j][i] = d[i] * sum * d[j];
    }
  return a;
}

double worst(const std::vector<double>& errors) {
  return errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end());
}

// Every eigenvalue, the smallest included, to rounding relative to itself: with the stopping rule
// relative to the largest element, the small ones stopped up to 1000 times too large.
TEST(EigenJacobi, MixedUnitsCovarianceEigenvaluesAgreeWithTheQuadOracle) {
  std::mt19937_64 engine(424242);
  for (int n = 3; n <= kMaxVars; ++n) {
    for (int trial = 0; trial < 25; ++trial) {
      const VarMatrix a = mixed_units_covariance(n, 30, engine);
      const Solve r = solve(n, a);
      ASSERT_EQ(r.status, kJacobiOk);
      const oracle::EigenComparison cmp = oracle::compare_with_quad(n, a, r.values, r.vectors);
      ASSERT_TRUE(cmp.oracle_converged);
      SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial << " smallest "
                                      << cmp.value.back() << " largest " << cmp.largest);
      EXPECT_LT(worst(cmp.value_error), 1e-12);
      EXPECT_LE(r.diagnostics.max_relative_off_diagonal, 1e-15);
    }
  }
}

// Spectra over 14 orders. Graded (D C D, C well conditioned, D from 1 down to 10^-7): the small
// eigenvalues are fixed by the entries, and found to rounding of themselves. Ungraded (Q diag Q^T):
// every entry is of the size of the largest eigenvalue, so the double entries fix the small
// eigenvalues only to rounding of the largest one, which no double solver can beat.
TEST(EigenJacobi, SpectraOverFourteenOrdersAgreeWithTheQuadOracle) {
  struct Case {
    const char* name;
    bool graded;
    double value_tolerance;  // relative to each eigenvalue, or to the largest when ungraded
  };
  const Case cases[] = {{"graded", true, 1e-12}, {"ungraded", false, 1e-14}};
  std::mt19937_64 engine(1414);
  for (const Case& c : cases) {
    for (int n = 2; n <= kMaxVars; ++n) {
      for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(testing::Message() << c.name << " n " << n << " trial " << trial);
        const VarMatrix q = random_orthogonal(n, engine);
        VarVector lambda{};
        VarVector d{};
        for (std::size_t k = 1; k <= ix(n); ++k) {
          const double t = static_cast<double>(k - 1) / (n - 1);
          lambda[k] = c.graded ? 1.0 + 9.0 * uniform(engine) : std::pow(10.0, -14.0 * t);
          d[k] = c.graded ? std::pow(10.0, -7.0 * t) : 1.0;
        }
        const VarMatrix a = spectral(n, q, lambda, d);
        const Solve r = solve(n, a);
        ASSERT_EQ(r.status, kJacobiOk);
        const oracle::EigenComparison cmp = oracle::compare_with_quad(n, a, r.values, r.vectors);
        ASSERT_TRUE(cmp.oracle_converged);
        if (c.graded) {
          EXPECT_GT(cmp.largest / std::fabs(cmp.value.back()), 1e11);
        }
        for (size_t k = 0; k < cmp.value.size(); ++k) {
          const double error = c.graded ? cmp.value_error[k]
                                        : cmp.value_error[k] * std::fabs(cmp.value[k]) / cmp.largest;
          EXPECT_LT(error, c.value_tolerance) << "eigenvalue " << cmp.value[k];
          // An eigenvector is fixed to about rounding / gap.
          if (cmp.gap[k] > 1e-3) {
            EXPECT_LT(cmp.vector_error[k], 1e-12 / cmp.gap[k]) << "eigenvalue " << cmp.value[k];
          }
        }
      }
    }
  }
}

// The hard inputs, each against the oracle.
TEST(EigenJacobi, HardInputsAgreeWithTheQuadOracle) {
  std::mt19937_64 engine(99);
  struct Case {
    const char* name;
    int n;
    VarMatrix a;
  };
  std::vector<Case> cases;
  cases.push_back({"zero", 10, VarMatrix{}});
  {
    VarMatrix a{};
    const double diagonal[] = {3.0, -1.5, 0.0, 1e-300, 7e200};
    for (std::size_t i = 1; i <= 5; ++i) a[i][i] = diagonal[i - 1];
    cases.push_back({"diagonal", 5, a});
  }
  {
    VarMatrix a{};
    a[1][1] = a[2][2] = 2.0;
    a[1][2] = a[2][1] = 1.0;
    cases.push_back({"rows (2,1), (1,2)", 2, a});
  }
  {
    VarVector lambda{};
    const double tied[] = {2.0, 2.0, 2.0, 1.0, 1.0, 0.5};
    for (std::size_t k = 1; k <= 6; ++k) lambda[k] = tied[k - 1];
    VarVector d{};
    d.fill(1.0);
    cases.push_back({"tied eigenvalues", 6, spectral(6, random_orthogonal(6, engine), lambda, d)});
  }
  {
    VarMatrix a{};  // 1 / (i + j - 1), positive definite, eigenvalues from 1.75 down to 1e-13
    for (std::size_t i = 1; i <= 10; ++i)
      for (std::size_t j = 1; j <= 10; ++j) a[i][j] = 1.0 / static_cast<double>(i + j - 1);
    cases.push_back({"order 10, Hilbert", 10, a});
  }
  {
    VarMatrix a = random_symmetric(10, 1.0, engine);
    cases.push_back({"order 10, indefinite", 10, a});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solve r = solve(c.n, c.a);
    ASSERT_EQ(r.status, kJacobiOk);
    expect_eigen_identities(c.n, c.a, r, std::max(max_magnitude(c.n, c.a), 0x1p-1000));
    const oracle::EigenComparison cmp = oracle::compare_with_quad(c.n, c.a, r.values, r.vectors);
    ASSERT_TRUE(cmp.oracle_converged);
    for (size_t k = 0; k < cmp.value.size(); ++k) {
      EXPECT_LE(cmp.value_error[k] * std::fabs(cmp.value[k]), 1e-14 * cmp.largest) << k;
      if (cmp.gap[k] > 1e-3) {
        EXPECT_LT(cmp.vector_error[k], 1e-12 / cmp.gap[k]) << k;
      }
    }
  }
}

// The pivot is the largest element not yet converged: beside diagonals of 10^6, an element of
// 10^-10 is already negligible, while 10^-12 beside diagonals of 10^-6 is not. Only the plane
// (3, 4) is rotated; rotating the largest element first would also turn the plane (1, 2).
TEST(EigenJacobi, ConvergedElementsAreNotRotatedWhateverTheirSize) {
  VarMatrix a{};
  a[1][1] = 1e6;
  a[2][2] = 2e6;
  a[3][3] = 1e-6;
  a[4][4] = 3e-6;
  a[1][2] = a[2][1] = 1e-10;
  a[3][4] = a[4][3] = 1e-12;
  const Solve r = solve(4, a);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_EQ(r.diagnostics.rotations, 1);
  EXPECT_EQ(r.vectors[1][1], 1.0);
  EXPECT_EQ(r.vectors[2][2], 1.0);
  EXPECT_EQ(r.values[1], 1e6);
  EXPECT_NE(r.vectors[3][4], 0.0);
  EXPECT_NEAR(r.diagnostics.max_relative_off_diagonal, 1e-10 / std::sqrt(2e12), 1e-30);
}

// Beside a zero diagonal only an exact 0 is negligible, and a subnormal element cannot be rotated
// smaller: the first rotation leaves (1, 2) as it was, the element then counts as converged, and
// the solve ends instead of repeating that rotation up to the cap.
TEST(EigenJacobi, AnElementAtTheRoundingFloorCountsAsConverged) {
  VarMatrix a{};
  a[1][1] = 1.0;
  a[1][2] = a[2][1] = 3e-310;
  const Solve r = solve(2, a);
  ASSERT_EQ(r.status, kJacobiOk);
  EXPECT_LE(r.diagnostics.rotations, 2);
  EXPECT_EQ(r.values[1], 1.0);
  EXPECT_EQ(r.values[2], 0.0);  // the true value, -9e-620, is below the range
  EXPECT_GT(r.diagnostics.max_relative_off_diagonal, r.diagnostics.threshold);
}

// Over many random matrices of order 10 (covariance in mixed units, of full rank and of fewer
// samples than variables, whose small eigenvalues are rounding noise; indefinite ones; tied and
// zero eigenvalues) the rule converges far below the cap: it never cycles.
TEST(EigenJacobi, OrderTenConvergesWellBelowTheCap) {
  std::mt19937_64 engine(1010);
  int most = 0;
  for (int trial = 0; trial < 800; ++trial) {
    SCOPED_TRACE(trial);
    const int kind = trial % 4;
    const VarMatrix a = kind == 0   ? mixed_units_covariance(10, 30 + trial % 40, engine)
                        : kind == 1 ? mixed_units_covariance(10, 2 + trial % 8, engine)
                        : kind == 2 ? random_symmetric(10, 1.0, engine)
                                    : spectral(10, random_orthogonal(10, engine),
                                               VarVector{0, 5, 4, 3, 3, 2, 1, 1e-3, 1e-6, 0, -1},
                                               VarVector{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    const Solve r = solve(10, a);
    ASSERT_EQ(r.status, kJacobiOk);
    expect_eigen_identities(10, a, r, max_magnitude(10, a));
    most = std::max(most, r.diagnostics.rotations);
  }
  EXPECT_LE(most, 250);
  EXPECT_GT(most, 100);
}

}  // namespace
}  // namespace tesmera
