#include "analysis/var_mat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <quadmath.h>
#include <memory>
#include <random>

#include "core/table_index.h"

namespace tesmera {
namespace {

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

std::unique_ptr<AnalysisState> state_with(int m, int n, int16_t kind) {
  auto st = std::make_unique<AnalysisState>();
  st->data_state = kHasData;
  st->sample_count = static_cast<int16_t>(m);
  st->var_count = static_cast<int16_t>(n);
  st->matrix_kind = kind;
  return st;
}

void fill_seeded(AnalysisState& st, uint64_t seed) {
  std::mt19937_64 engine(seed);
  for (int s = 1; s <= st.sample_count; ++s)
    for (int v = 1; v <= st.var_count; ++v)
      st.x_raw[ix(s)][ix(v)] = 10.0 * v + static_cast<double>(engine() >> 11) * 0x1p-53 * v;
}

TEST(VarMat, TwoSamplesOfTwoVariables) {
  struct Case { int16_t kind; double off_diagonal; double diagonal2; };
  for (const Case c : {Case{kCovariance, 2.0, 4.0}, Case{kCorrelation, 1.0, 1.0}}) {
    auto st = state_with(2, 2, c.kind);
    st->x_raw[1][1] = 1.0;
    st->x_raw[1][2] = 2.0;
    st->x_raw[2][1] = 3.0;
    st->x_raw[2][2] = 6.0;
    VAR_MAT(*st);
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(st->x_raw[0][1], 2.0);
    EXPECT_EQ(st->x_raw[0][2], 4.0);
    EXPECT_EQ(st->x_dev[0][1], 1.0);
    EXPECT_EQ(st->x_dev[0][2], 4.0);
    EXPECT_EQ(st->x_dev[1][1], -1.0);
    EXPECT_EQ(st->x_dev[2][2], 2.0);
    // Standardised values are filled for the covariance kind too.
    EXPECT_EQ(st->x_std[1][1], -1.0);
    EXPECT_EQ(st->x_std[2][2], 1.0);
    EXPECT_EQ(st->x_std[0][1], 1.0);
    EXPECT_EQ(st->x_std[0][2], 1.0);
    EXPECT_EQ(st->s_mat[1][1], 1.0);
    EXPECT_EQ(st->s_mat[2][2], c.diagonal2);
    EXPECT_EQ(st->s_mat[1][2], c.off_diagonal);
    EXPECT_EQ(st->s_mat[2][1], c.off_diagonal);
  }
}

// Seeded data, 1000 x 10: the sums in sample order, the two kinds tied to each other as the
// passes prescribe, an exactly symmetric matrix, and nothing carried over from a previous run.
TEST(VarMat, PassesOnSeededData) {
  const int m = kMaxSamples;
  const int n = kMaxVars;
  auto cov = state_with(m, n, kCovariance);
  fill_seeded(*cov, 42);
  auto cor = std::make_unique<AnalysisState>(*cov);
  cor->matrix_kind = kCorrelation;
  VAR_MAT(*cov);
  VAR_MAT(*cor);

  bool some_mean_square_is_not_one = false;
  for (std::size_t v = 1; v <= ix(n); ++v) {
    double sum = 0.0;
    for (std::size_t s = 1; s <= ix(m); ++s) sum += cov->x_raw[s][v];
    const double mean = sum / m;
    EXPECT_EQ(bits(cov->x_raw[0][v]), bits(mean)) << v;
    double squares = 0.0;
    for (std::size_t s = 1; s <= ix(m); ++s) squares += std::pow(cov->x_raw[s][v] - mean, 2);
    EXPECT_EQ(bits(cov->x_dev[0][v]), bits(squares / m)) << v;
    EXPECT_EQ(bits(cov->s_mat[v][v]), bits(cov->x_dev[0][v])) << v;
    // The correlation diagonal is the computed mean square, not a forced 1.
    EXPECT_EQ(bits(cor->s_mat[v][v]), bits(cor->x_std[0][v])) << v;
    if (cor->s_mat[v][v] != 1.0) some_mean_square_is_not_one = true;
  }
  EXPECT_TRUE(some_mean_square_is_not_one) << "the data must show a mean square off 1";

  // The deviations and standardised values are made alike for both kinds: the aggregates and
  // tables are the same bits.
  for (std::size_t s = 0; s <= ix(m); ++s)
    for (std::size_t v = 1; v <= ix(n); ++v) {
      ASSERT_EQ(bits(cov->x_dev[s][v]), bits(cor->x_dev[s][v])) << s << "," << v;
      ASSERT_EQ(bits(cov->x_std[s][v]), bits(cor->x_std[s][v])) << s << "," << v;
      ASSERT_EQ(bits(cov->x_raw[s][v]), bits(cor->x_raw[s][v])) << s << "," << v;
    }

  for (std::size_t i = 1; i <= ix(n); ++i) {
    for (std::size_t j = 1; j <= ix(n); ++j) {
      EXPECT_EQ(bits(cov->s_mat[i][j]), bits(cov->s_mat[j][i])) << i << "," << j;
      EXPECT_EQ(bits(cor->s_mat[i][j]), bits(cor->s_mat[j][i])) << i << "," << j;
      if (i == j) continue;
      // Correlation = covariance / sqrt(var_i * var_j), not the mean of standardised products.
      const double expected = cov->s_mat[i][j] / std::sqrt(cov->x_dev[0][i] * cov->x_dev[0][j]);
      EXPECT_EQ(bits(cor->s_mat[i][j]), bits(expected)) << i << "," << j;
    }
  }

  // A second run over the same data starts from cleared aggregates: the same bits again.
  auto again = std::make_unique<AnalysisState>(*cor);
  VAR_MAT(*again);
  for (std::size_t v = 1; v <= ix(n); ++v) {
    EXPECT_EQ(bits(again->x_raw[0][v]), bits(cor->x_raw[0][v]));
    EXPECT_EQ(bits(again->x_dev[0][v]), bits(cor->x_dev[0][v]));
    EXPECT_EQ(bits(again->x_std[0][v]), bits(cor->x_std[0][v]));
    for (std::size_t w = 1; w <= ix(n); ++w) EXPECT_EQ(bits(again->s_mat[v][w]), bits(cor->s_mat[v][w]));
  }
}

TEST(VarMat, LeavesCellsOutsideTheDataSetAlone) {
  const double mark = -12.5;
  const int m = 4;
  const int n = 3;
  auto st = state_with(m, n, kCorrelation);
  for (auto* table : {&st->x_raw, &st->x_dev, &st->x_std})
    for (auto& row : *table) row.fill(mark);
  for (auto& row : st->s_mat) row.fill(mark);
  fill_seeded(*st, 3);
  VAR_MAT(*st);
  for (std::size_t s = 0; s <= ix(kMaxSamples); ++s) {
    for (std::size_t v = 0; v <= ix(kMaxVars); ++v) {
      if (v >= 1 && v <= n && s <= m) continue;
      ASSERT_EQ(st->x_raw[s][v], mark) << s << "," << v;
      ASSERT_EQ(st->x_dev[s][v], mark) << s << "," << v;
      ASSERT_EQ(st->x_std[s][v], mark) << s << "," << v;
    }
  }
  for (std::size_t i = 0; i <= ix(kMaxVars); ++i) {
    for (std::size_t j = 0; j <= ix(kMaxVars); ++j) {
      if (i == 0 || j == 0 || i > n || j > n) {
        EXPECT_EQ(st->s_mat[i][j], mark) << i << "," << j;
      }
    }
  }
}


// Samples (1, 1), (2, 2), (3, 3.5): deviations (-1, 0, 1) and (-7/6, -1/6, 4/3), so
// r = (5/2) / sqrt(2 * 19/6) = 2.5 sqrt(3/19) = 0.99339926...; the same at every scale where the
// variances themselves are ordinary numbers, though their product overflows (1e100, 1e150) or
// underflows (1e-80 to a subnormal, 1e-100 and 1e-150 to 0).
TEST(VarMat, CorrelationDoesNotDependOnTheScaleOfTheData) {
  const double r = static_cast<double>(static_cast<__float128>(2.5) *
                                       sqrtq(static_cast<__float128>(3) / 19));
  const double base[3][2] = {{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.5}};
  for (const double scale : {1.0, 1e100, 1e150, 1e-80, 1e-100, 1e-150}) {
    SCOPED_TRACE(scale);
    auto st = state_with(3, 2, kCorrelation);
    for (std::size_t s = 1; s <= 3; ++s)
      for (std::size_t v = 1; v <= 2; ++v) st->x_raw[s][v] = base[s - 1][v - 1] * scale;
    VAR_MAT(*st);
    EXPECT_NEAR(st->s_mat[2][1], r, 4e-16);
    EXPECT_EQ(bits(st->s_mat[1][2]), bits(st->s_mat[2][1]));
    EXPECT_NEAR(st->s_mat[1][1], 1.0, 4e-16);
    EXPECT_NEAR(st->s_mat[2][2], 1.0, 4e-16);
  }
}

}  // namespace
}  // namespace tesmera
