// The one sign rule: on literal vectors, on the exact engine's results of a 1000-row table (the
// scores follow their vectors, nothing else moves) and against the cyclic solver's vectors of
// the same matrix.
#include "analysis/eigen_order.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "analysis/analysis_run.h"
#include "core/table_index.h"
#include "data_set.h"
#include "matrix/jacobi_cyclic.h"
#include "state_fields.h"

namespace tesmera {
namespace {

TEST(SignRule, OnLiteralVectors) {
  const double r = 1.0 / std::sqrt(2.0);
  const struct {
    const char* name;
    std::vector<double> vector;
    bool flips;
  } cases[] = {
      {"largest positive", {0.6, -0.8 * 0.5, 0.3}, false},
      {"largest negative", {0.6, -0.8, 0.0}, true},
      {"largest negative first", {-0.8, 0.6, 0.0}, true},
      {"tie within 1e-8: the first decides (+)", {r, -r * (1.0 + 1e-12)}, false},
      {"tie within 1e-8: the first decides (-)", {-r, r * (1.0 + 1e-12)}, true},
      {"tie, the first of several", {0.1, -0.7, 0.7 * (1.0 - 1e-9), 0.1}, true},
      {"not a tie beyond 1e-8", {0.7071, -0.7072}, true},
      {"zeros keep their sign", {0.0, 0.0, 0.0}, false},
      {"one component", {-1.0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign_rule_flips(c.vector), c.flips) << c.name;
  }
}

TEST(SignRule, RankAndSignOrdersDescendingStableAndSigns) {
  // Columns: values 1, 3, 3, 2; the tie at 3 keeps the solver's order (column 1 before 2).
  const std::size_t n = 4;
  std::vector<double> values = {1.0, 3.0, 3.0, 2.0};
  // Column k of the identity times a sign; column 3 negative.
  std::vector<double> vectors(n * n, 0.0);
  const double signs[] = {1.0, 1.0, -1.0, -1.0};
  for (std::size_t k = 0; k < n; ++k) vectors[k * n + k] = signs[k];
  rank_and_sign(n, values, vectors);
  EXPECT_EQ(values, (std::vector<double>{3.0, 3.0, 2.0, 1.0}));
  const std::size_t from[] = {1, 2, 3, 0};  // the solver's column of each rank
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t v = 0; v < n; ++v) {
      EXPECT_EQ(vectors[v * n + k], v == from[k] ? 1.0 : 0.0) << v << "," << k;
    }
  }
}

// 1000 samples of 5 correlated variables, the components mixing signs.
std::unique_ptr<AnalysisState> mixed_table(std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal;
  std::vector<std::vector<double>> rows(1000, std::vector<double>(5));
  for (auto& row : rows) {
    const double f = normal(engine);
    const double g = normal(engine);
    row[0] = 10.0 + f + 0.3 * normal(engine);
    row[1] = -2.0 * f + 0.5 * g + 0.3 * normal(engine);
    row[2] = g - 0.2 * f + 0.4 * normal(engine);
    row[3] = -g + 0.6 * normal(engine);
    row[4] = 0.5 * normal(engine);
  }
  return testing::state_with(rows);
}

TEST(SignRule, OnTheExactEnginesResults) {
  int flipped = 0;
  for (const bool correlation : {true, false}) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(::testing::Message() << (correlation ? "correlation" : "covariance") << " seed "
                                        << seed);
      auto state = mixed_table(seed);
      ASSERT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
      const auto before = std::make_unique<AnalysisState>(*state);
      apply_sign_rule(*state);
      const std::size_t n = ix(state->var_count);
      const std::size_t m = ix(state->sample_count);

      // The same rule on the same vectors, as the table analysis applies it.
      std::vector<double> values(n);
      std::vector<double> vectors(n * n);
      for (std::size_t k = 0; k < n; ++k) {
        values[k] = before->eig_val[k + 1];
        for (std::size_t v = 0; v < n; ++v) vectors[v * n + k] = before->eig_vec[v + 1][k + 1];
      }
      rank_and_sign(n, values, vectors);
      for (std::size_t k = 0; k < n; ++k) {
        const bool negated = state->eig_vec[1][k + 1] != before->eig_vec[1][k + 1];
        flipped += negated ? 1 : 0;
        for (std::size_t v = 0; v < n; ++v) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(state->eig_vec[v + 1][k + 1]),
                    std::bit_cast<std::uint64_t>(vectors[v * n + k]));
          EXPECT_EQ(state->eig_vec[v + 1][k + 1],
                    negated ? -before->eig_vec[v + 1][k + 1] : before->eig_vec[v + 1][k + 1]);
        }
      }

      // The scores are what the score sum gives with the signed vectors, bit for bit.
      const DataTable& source = correlation ? state->x_std : state->x_raw;
      for (std::size_t s = 1; s <= m; ++s) {
        for (std::size_t k = 1; k <= n; ++k) {
          double score = 0.0;
          for (std::size_t v = 1; v <= n; ++v) score += source[s][v] * state->eig_vec[v][k];
          ASSERT_EQ(std::bit_cast<std::uint64_t>(state->pc_score[s][k]),
                    std::bit_cast<std::uint64_t>(score))
              << s << "," << k;
        }
      }

      // Nothing else moved.
      auto rest = std::make_unique<AnalysisState>(*state);
      rest->eig_vec = before->eig_vec;
      rest->pc_score = before->pc_score;
      EXPECT_EQ(testing::changed_field(*rest, *before), "");

      // The cyclic solver's vectors of the same matrix under the rule: the same signs.
      std::vector<double> a(n * n);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) a[i * n + j] = state->s_mat[i + 1][j + 1];
      SymmetricEigen cyclic = jacobi_cyclic(n, a);
      ASSERT_TRUE(cyclic.converged);
      rank_and_sign(n, cyclic.values, cyclic.vectors);
      for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t v = 0; v < n; ++v) {
          EXPECT_NEAR(cyclic.vectors[v * n + k], state->eig_vec[v + 1][k + 1], 1e-9) << v << "," << k;
        }
      }
    }
  }
  // Some of the solver's raw vectors had a negative largest component.
  EXPECT_GT(flipped, 0);
}

TEST(SignRule, TwoByTwoCorrelationTie) {
  // (1, -1) / sqrt 2 exactly, up to rounding: the first component is made positive.
  auto state = testing::state_with({{1, 2}, {2, 1}, {3, 3}, {4, 6}});
  ASSERT_EQ(run_analysis(*state, true).outcome, AnalysisOutcome::done);
  apply_sign_rule(*state);
  EXPECT_GT(state->eig_vec[1][1], 0.0);
  EXPECT_GT(state->eig_vec[1][2], 0.0);
  EXPECT_LT(state->eig_vec[2][2], 0.0);
}

TEST(SignRule, LeavesAStateWithoutResultsAlone) {
  auto state = mixed_table(9);
  state->eig_vec[1][1] = -1.0;  // looks like a vector, but there are no results
  state->pc_score[1][1] = 2.0;
  const auto before = std::make_unique<AnalysisState>(*state);
  apply_sign_rule(*state);
  EXPECT_EQ(testing::changed_field(*state, *before), "");
}

}  // namespace
}  // namespace tesmera
