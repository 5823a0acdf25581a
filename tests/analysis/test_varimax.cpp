// Loadings, communalities and the varimax rotation, held against oracles that share no code with
// the program: the quad eigen oracle's loadings, Kaiser's plane-by-plane varimax in __float128,
// and solutions known in closed form (a simple structure turned by a known angle).

#include <gtest/gtest.h>

#include <quadmath.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/loadings.h"
#include "analysis/parallel_analysis.h"
#include "analysis/retention.h"
#include "analysis/varimax.h"
#include "files/interpretation_listing.h"
#include "core/data_names.h"
#include "core/number_text.h"
#include "core/table_index.h"
#include "data_set.h"
#include "eigen_compare.h"
#include "quad_varimax.h"

namespace tesmera {
namespace {

using oracle::Quad;
using oracle::QuadRows;
using Rows = std::vector<std::vector<double>>;

double as_double(Quad x) { return static_cast<double>(x); }

// A figure for the test record, in three significant digits.
std::string figure(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3g", x);
  return buffer;
}

struct Case {
  testing::PublishedDataSet set;
  bool correlation;
  friend void PrintTo(const Case& c, std::ostream* out) {
    *out << c.set.name << (c.correlation ? " (correlation)" : " (covariance)");
  }
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.set.name) + (info.param.correlation ? "_correlation" : "_covariance");
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const auto& set : testing::kPublishedDataSets) {
    cases.push_back({set, false});
    cases.push_back({set, true});
  }
  return cases;
}

class VarimaxOnData : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    state_ = testing::state_with(testing::published_rows(c.set.name));
    ASSERT_EQ(state_->sample_count, c.set.samples);
    ASSERT_EQ(state_->var_count, c.set.variables);
    ASSERT_EQ(run_analysis(*state_, c.correlation).outcome, AnalysisOutcome::done);
    n_ = c.set.variables;
    loadings_ = compute_loadings(*state_);
  }

  std::unique_ptr<AnalysisState> state_;
  int n_ = 0;
  Loadings loadings_;
};

// Largest |x| over the table's rows 1..p and columns 1..k.
double largest_of(const VarMatrix& table, int p, int k) {
  double largest = 0.0;
  for (int v = 1; v <= p; ++v)
    for (int j = 1; j <= k; ++j) largest = std::max(largest, std::fabs(table[ix(v)][ix(j)]));
  return largest;
}

TEST_P(VarimaxOnData, LoadingsAndCorrelationsAgreeWithTheQuadOracle) {
  const QuadRows exact = oracle::quad_loadings(oracle::to_rows(n_, state_->s_mat), n_);
  const double largest = largest_of(loadings_.value, n_, n_);
  double worst = 0.0;
  for (int k = 1; k <= n_; ++k) {
    // The eigenvector's sign is arbitrary: take the one that fits.
    Quad dot = 0;
    for (int v = 1; v <= n_; ++v) dot += static_cast<Quad>(loadings_.at(v, k)) * exact[ix(v - 1)][ix(k - 1)];
    const Quad sign = dot < 0 ? -1 : 1;
    for (int v = 1; v <= n_; ++v) {
      const Quad truth = sign * exact[ix(v - 1)][ix(k - 1)];
      const double error = std::fabs(as_double(static_cast<Quad>(loadings_.at(v, k)) - truth)) / largest;
      worst = std::max(worst, error);
      EXPECT_LT(error, 1e-10) << "variable " << v << " component " << k;
      // The correlation of variable and component: the loading over the variable's spread.
      const Quad sd = GetParam().correlation ? 1 : sqrtq(static_cast<Quad>(state_->s_mat[ix(v)][ix(v)]));
      EXPECT_LT(std::fabs(as_double(static_cast<Quad>(loadings_.correlation[ix(v)][ix(k)]) - truth / sd)),
                1e-10)
          << "variable " << v << " component " << k;
    }
  }
  RecordProperty("loadings_worst", figure(worst));
}

TEST_P(VarimaxOnData, RotationAgreesWithKaisersPlaneByPlaneMethod) {
  QuadRows all = oracle::quad_loadings(oracle::to_rows(n_, state_->s_mat), n_);
  // The rotated loadings do not depend on the signs of the eigenvectors, the rotation matrix
  // does (its rows turn with them): the oracle starts from the program's signs.
  for (int k = 1; k <= n_; ++k) {
    Quad dot = 0;
    for (int v = 1; v <= n_; ++v) dot += static_cast<Quad>(loadings_.at(v, k)) * all[ix(v - 1)][ix(k - 1)];
    if (dot < 0) {
      for (int v = 1; v <= n_; ++v) all[ix(v - 1)][ix(k - 1)] = -all[ix(v - 1)][ix(k - 1)];
    }
  }
  std::string counts;
  double worst_of_all = 0.0;
  for (int k = 2; k <= n_; ++k) {
    SCOPED_TRACE("K = " + std::to_string(k));
    const VarimaxResult got = varimax(loadings_, k);
    ASSERT_EQ(got.status, VarimaxStatus::converged) << got.iterations;
    QuadRows first(ix(n_), std::vector<Quad>(ix(k)));
    for (int v = 0; v < n_; ++v)
      for (int j = 0; j < k; ++j) first[ix(v)][ix(j)] = all[ix(v)][ix(j)];
    const oracle::QuadVarimax want = oracle::quad_varimax(first);
    ASSERT_TRUE(want.converged);
    const double largest = largest_of(got.rotated.value, n_, k);
    double worst = 0.0;
    double worst_rotation = 0.0;
    for (int v = 1; v <= n_; ++v) {
      for (int j = 1; j <= k; ++j) {
        worst = std::max(worst, std::fabs(as_double(static_cast<Quad>(got.rotated.at(v, j)) -
                                                    want.rotated[ix(v - 1)][ix(j - 1)])) /
                                    largest);
      }
    }
    for (int r = 1; r <= k; ++r) {
      for (int j = 1; j <= k; ++j) {
        worst_rotation = std::max(worst_rotation,
                                  std::fabs(as_double(static_cast<Quad>(got.rotation[ix(r)][ix(j)]) -
                                                      want.rotation[ix(r - 1)][ix(j - 1)])));
      }
    }
    EXPECT_LT(worst, 1e-10);
    EXPECT_LT(worst_rotation, 1e-10);
    if (!counts.empty()) counts += ' ';
    counts += std::to_string(got.iterations);
    worst_of_all = std::max(worst_of_all, worst);
  }
  RecordProperty("iterations", counts);
  RecordProperty("rotated_worst", figure(worst_of_all));
}

// What a rotation must leave alone, and what the rotated scores are: each variable's
// communality, the variance the K components keep, an orthogonal rotation matrix; scores of
// mean 0, variance 1 and no correlation, equal to the oracle's standardised scores turned by the
// oracle's rotation.
TEST_P(VarimaxOnData, RotationKeepsTheVarianceAndTurnsTheScores) {
  const int m = state_->sample_count;
  const oracle::QuadEigen eigen = oracle::quad_jacobi(oracle::to_rows(n_, state_->s_mat));
  ASSERT_TRUE(eigen.converged);
  const DataTable& source = GetParam().correlation ? state_->x_std : state_->x_raw;
  for (int k = 2; k <= n_; ++k) {
    SCOPED_TRACE("K = " + std::to_string(k));
    const VarimaxResult got = varimax(loadings_, k);
    ASSERT_EQ(got.status, VarimaxStatus::converged);
    const VarVector before = communalities(loadings_, k);
    const VarVector after = communalities(got.rotated, k);
    long double kept = 0;
    for (int j = 1; j <= k; ++j) kept += state_->eig_val[ix(j)];
    long double squares = 0;
    for (int j = 1; j <= k; ++j) squares += got.sums_of_squares[ix(j)];
    EXPECT_LT(std::fabs(static_cast<double>(squares - kept)), 1e-13 * static_cast<double>(kept));
    for (int j = 1; j <= k; ++j) {
      EXPECT_DOUBLE_EQ(got.shares[ix(j)], got.sums_of_squares[ix(j)] / state_->eig_val[0]);
      if (j > 1) {
        EXPECT_GE(got.sums_of_squares[ix(j - 1)], got.sums_of_squares[ix(j)]);
      }
      long double sum = 0;
      for (int v = 1; v <= n_; ++v) sum += got.rotated.at(v, j);
      EXPECT_GT(sum, 0) << "column " << j;
    }
    for (int v = 1; v <= n_; ++v) EXPECT_LT(std::fabs(after[ix(v)] - before[ix(v)]), 1e-13 * state_->eig_val[1]);
    for (int a = 1; a <= k; ++a) {
      for (int b = 1; b <= k; ++b) {
        long double dot = 0;
        for (int r = 1; r <= k; ++r) dot += static_cast<long double>(got.rotation[ix(r)][ix(a)]) * got.rotation[ix(r)][ix(b)];
        EXPECT_LT(std::fabs(static_cast<double>(dot) - (a == b ? 1.0 : 0.0)), 1e-14);
      }
    }

    // The oracle's standardised scores of the first K components, with the program's signs.
    QuadRows first(ix(n_), std::vector<Quad>(ix(k)));
    std::vector<std::vector<Quad>> z(ix(m), std::vector<Quad>(ix(k)));
    for (int j = 0; j < k; ++j) {
      const std::vector<Quad>& vec = eigen.vectors[ix(j)];
      Quad dot = 0;
      for (int v = 0; v < n_; ++v) dot += static_cast<Quad>(state_->eig_vec[ix(v + 1)][ix(j + 1)]) * vec[ix(v)];
      const Quad sign = dot < 0 ? -1 : 1;
      const Quad root = sqrtq(eigen.values[ix(j)]);
      for (int v = 0; v < n_; ++v) first[ix(v)][ix(j)] = sign * vec[ix(v)] * root;
      Quad mean = 0;
      for (int s = 0; s < m; ++s) {
        Quad score = 0;
        for (int v = 0; v < n_; ++v) score += static_cast<Quad>(source[ix(s + 1)][ix(v + 1)]) * vec[ix(v)];
        z[ix(s)][ix(j)] = sign * score;
        mean += z[ix(s)][ix(j)];
      }
      mean /= m;
      for (int s = 0; s < m; ++s) z[ix(s)][ix(j)] = (z[ix(s)][ix(j)] - mean) / root;
    }
    const oracle::QuadVarimax want = oracle::quad_varimax(first);
    ASSERT_TRUE(want.converged);
    const std::vector<VarVector> scores = rotated_scores(*state_, got);
    ASSERT_EQ(scores.size(), ix(m + 1));
    double worst = 0.0;
    double largest = 0.0;
    for (int s = 1; s <= m; ++s) {
      for (int j = 1; j <= k; ++j) {
        Quad truth = 0;
        for (int r = 0; r < k; ++r) truth += z[ix(s - 1)][ix(r)] * want.rotation[ix(r)][ix(j - 1)];
        worst = std::max(worst, std::fabs(as_double(static_cast<Quad>(scores[ix(s)][ix(j)]) - truth)));
        largest = std::max(largest, std::fabs(as_double(truth)));
      }
    }
    EXPECT_LT(worst, 1e-10 * largest);
    for (int a = 1; a <= k; ++a) {
      long double mean = 0;
      for (int s = 1; s <= m; ++s) mean += scores[ix(s)][ix(a)];
      EXPECT_LT(std::fabs(static_cast<double>(mean / m)), 1e-12) << "mean of " << a;
      for (int b = 1; b <= k; ++b) {
        long double product = 0;
        for (int s = 1; s <= m; ++s) product += static_cast<long double>(scores[ix(s)][ix(a)]) * scores[ix(s)][ix(b)];
        EXPECT_LT(std::fabs(static_cast<double>(product / m) - (a == b ? 1.0 : 0.0)), 1e-10)
            << a << ", " << b;
      }
    }
  }
}

// The count of iterations at the number of components the retention rules suggest, for the
// record of the test run (and a bound that a regression in the iteration would break).
TEST_P(VarimaxOnData, TheSuggestedNumberOfComponentsConvergesWellBeforeTheCap) {
  const ParallelAnalysisResult line = parallel_analysis(*state_);
  ASSERT_EQ(line.status, AnalysisOutcome::done);
  const int k = default_components(retention_counts(*state_, line), n_, true);
  ASSERT_GE(k, 2);
  const VarimaxResult got = varimax(loadings_, k);
  EXPECT_EQ(got.status, VarimaxStatus::converged);
  EXPECT_LT(got.iterations, kVarimaxMaxIterations / 2);
  RecordProperty("components", k);
  RecordProperty("iterations", got.iterations);
}

INSTANTIATE_TEST_SUITE_P(RDatasets, VarimaxOnData, ::testing::ValuesIn(all_cases()), case_name);

// Loadings of p variables on k components, from rows of values.
Loadings loadings_of(const Rows& rows) {
  Loadings l;
  l.var_count = static_cast<int>(rows.size());
  l.component_count = static_cast<int>(rows[0].size());
  for (size_t v = 0; v < rows.size(); ++v) {
    for (size_t j = 0; j < rows[v].size(); ++j) {
      l.value[v + 1][j + 1] = rows[v][j];
      l.correlation[v + 1][j + 1] = rows[v][j] / 2;  // as if every variable had sd 2
      l.total_variance += rows[v][j] * rows[v][j];
    }
  }
  return l;
}

// A plane rotation of the identity of order k by `degrees` in the plane (a, b), 1-based.
VarMatrix turn(int k, int a, int b, double degrees) {
  VarMatrix g{};
  for (int i = 1; i <= k; ++i) g[ix(i)][ix(i)] = 1.0;
  const double phi = degrees * std::acos(-1.0) / 180.0;
  g[ix(a)][ix(a)] = std::cos(phi);
  g[ix(b)][ix(b)] = std::cos(phi);
  g[ix(a)][ix(b)] = -std::sin(phi);
  g[ix(b)][ix(a)] = std::sin(phi);
  return g;
}

VarMatrix times(const VarMatrix& a, const VarMatrix& b, int k) {
  VarMatrix c{};
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j)
      for (int r = 1; r <= k; ++r) c[ix(i)][ix(j)] += a[ix(i)][ix(r)] * b[ix(r)][ix(j)];
  return c;
}

// A perfect simple structure (every variable on one component) turned away by a known rotation
// G: varimax must turn it back, so the rotated loadings are the structure and the rotation
// matrix is G itself (the structure's columns are already in the order and sign the rule asks
// for), and the criterion is its closed form Σ_j [c_j / p − (c_j / p)²], c_j the variables on j.
TEST(Varimax, TurnsASimpleStructureBackByTheKnownRotation) {
  struct Example {
    const char* name;
    Rows structure;
    VarMatrix g;
    std::vector<int> on;  // variables per component
  };
  const Example examples[] = {
      {"two components, 30 degrees",
       {{0.9, 0}, {0.8, 0}, {0.7, 0}, {0, 0.6}, {0, 0.5}},
       turn(2, 1, 2, 30.0),
       {3, 2}},
      {"two components, -40 degrees",
       {{0.95, 0}, {0, 0.3}, {0.6, 0}, {0, 0.4}},
       turn(2, 1, 2, -40.0),
       {2, 2}},
      {"three components, two turns",
       {{0.9, 0, 0}, {0.85, 0, 0}, {0.8, 0, 0}, {0, 0.7, 0}, {0, 0.6, 0}, {0, 0, 0.5}, {0, 0, 0.45}},
       times(turn(3, 1, 2, 25.0), turn(3, 2, 3, -35.0), 3),
       {3, 2, 2}},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    const int p = static_cast<int>(e.structure.size());
    const int k = static_cast<int>(e.structure[0].size());
    // L = S Gᵀ, so that L G = S.
    Rows turned(ix(p), std::vector<double>(ix(k), 0.0));
    for (int v = 0; v < p; ++v)
      for (int j = 0; j < k; ++j)
        for (int r = 0; r < k; ++r) turned[ix(v)][ix(j)] += e.structure[ix(v)][ix(r)] * e.g[ix(j + 1)][ix(r + 1)];
    const VarimaxResult got = varimax(loadings_of(turned), k);
    ASSERT_EQ(got.status, VarimaxStatus::converged);
    for (int v = 1; v <= p; ++v)
      for (int j = 1; j <= k; ++j)
        EXPECT_NEAR(got.rotated.at(v, j), e.structure[ix(v - 1)][ix(j - 1)], 1e-13) << v << ", " << j;
    for (int r = 1; r <= k; ++r)
      for (int j = 1; j <= k; ++j) EXPECT_NEAR(got.rotation[ix(r)][ix(j)], e.g[ix(r)][ix(j)], 1e-13) << r << ", " << j;
    double criterion = 0.0;
    for (int c : e.on) criterion += static_cast<double>(c) / p - (static_cast<double>(c) / p) * (static_cast<double>(c) / p);
    EXPECT_NEAR(got.criterion, criterion, 1e-14);
    // The correlations turn with the same rotation.
    for (int v = 1; v <= p; ++v)
      for (int j = 1; j <= k; ++j)
        EXPECT_NEAR(got.rotated.correlation[ix(v)][ix(j)], e.structure[ix(v - 1)][ix(j - 1)] / 2, 1e-14);
    // The quad oracle finds the same.
    QuadRows quad(ix(p), std::vector<Quad>(ix(k)));
    for (int v = 0; v < p; ++v)
      for (int j = 0; j < k; ++j) quad[ix(v)][ix(j)] = turned[ix(v)][ix(j)];
    const oracle::QuadVarimax want = oracle::quad_varimax(quad);
    ASSERT_TRUE(want.converged);
    for (int v = 0; v < p; ++v)
      for (int j = 0; j < k; ++j)
        EXPECT_NEAR(as_double(want.rotated[ix(v)][ix(j)]), e.structure[ix(v)][ix(j)], 1e-15);
  }
}

// Near a simple structure (small cross loadings, so no closed form) the plain step swings
// about the maximum; the rotation must still settle there, where the quad oracle is.
TEST(Varimax, NearASimpleStructureItSettlesWhereTheOracleDoes) {
  const struct {
    const char* name;
    Rows structure;
    VarMatrix g;
  } examples[] = {
      {"two components", {{0.9, 0.05}, {0.8, -0.04}, {0.7, 0.08}, {0.03, 0.6}, {-0.06, 0.5}}, turn(2, 1, 2, 35.0)},
      {"three components",
       {{0.9, 0.02, 0.05}, {0.8, 0.07, -0.03}, {0.06, 0.7, 0.01}, {0.02, 0.6, 0.09}, {0.04, -0.05, 0.5}, {0.01, 0.03, 0.45}},
       times(turn(3, 1, 3, 50.0), turn(3, 1, 2, -20.0), 3)},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.name);
    const int p = static_cast<int>(e.structure.size());
    const int k = static_cast<int>(e.structure[0].size());
    Rows turned(ix(p), std::vector<double>(ix(k), 0.0));
    for (int v = 0; v < p; ++v)
      for (int j = 0; j < k; ++j)
        for (int r = 0; r < k; ++r) turned[ix(v)][ix(j)] += e.structure[ix(v)][ix(r)] * e.g[ix(j + 1)][ix(r + 1)];
    const VarimaxResult got = varimax(loadings_of(turned), k);
    ASSERT_EQ(got.status, VarimaxStatus::converged);
    QuadRows quad(ix(p), std::vector<Quad>(ix(k)));
    for (int v = 0; v < p; ++v)
      for (int j = 0; j < k; ++j) quad[ix(v)][ix(j)] = turned[ix(v)][ix(j)];
    const oracle::QuadVarimax want = oracle::quad_varimax(quad);
    ASSERT_TRUE(want.converged);
    for (int v = 1; v <= p; ++v)
      for (int j = 1; j <= k; ++j)
        EXPECT_NEAR(got.rotated.at(v, j), as_double(want.rotated[ix(v - 1)][ix(j - 1)]), 1e-12) << v << ", " << j;
    EXPECT_NEAR(got.criterion, as_double(want.criterion), 1e-15);
  }
}

// Loadings drawn at random (3..10 variables, 2..5 components): the rotation either converges
// or says it stopped at the cap, never a NaN; where it reaches the maximum the oracle reaches
// (varimax can have several, and the two methods may climb to different ones), it agrees with
// it. Nearly all of them must converge to the oracle's.
TEST(Varimax, RandomLoadingsConvergeToTheOraclesMaximum) {
  std::mt19937 engine(7);
  std::normal_distribution<double> normal(0.0, 0.5);
  int same = 0;
  int capped = 0;
  const int draws = 300;
  for (int draw = 0; draw < draws; ++draw) {
    const int p = 3 + draw % 8;
    const int k = 2 + (draw / 8) % std::min(4, p - 1);
    Rows rows(ix(p), std::vector<double>(ix(k)));
    QuadRows quad(ix(p), std::vector<Quad>(ix(k)));
    for (int v = 0; v < p; ++v) {
      for (int j = 0; j < k; ++j) {
        rows[ix(v)][ix(j)] = normal(engine);
        quad[ix(v)][ix(j)] = rows[ix(v)][ix(j)];
      }
    }
    const VarimaxResult got = varimax(loadings_of(rows), k);
    ASSERT_NE(got.status, VarimaxStatus::no_data);
    if (got.status == VarimaxStatus::iteration_cap) {
      ++capped;
      EXPECT_EQ(got.iterations, kVarimaxMaxIterations);
    }
    const oracle::QuadVarimax want = oracle::quad_varimax(quad);
    ASSERT_TRUE(want.converged) << draw;
    double worst = 0.0;
    double largest = 0.0;
    for (int v = 1; v <= p; ++v) {
      for (int j = 1; j <= k; ++j) {
        ASSERT_TRUE(std::isfinite(got.rotated.at(v, j))) << draw;
        worst = std::max(worst, std::fabs(got.rotated.at(v, j) - as_double(want.rotated[ix(v - 1)][ix(j - 1)])));
        largest = std::max(largest, std::fabs(got.rotated.at(v, j)));
      }
    }
    const bool same_maximum = std::fabs(got.criterion - as_double(want.criterion)) <= 1e-12 * as_double(want.criterion);
    if (got.status == VarimaxStatus::converged && same_maximum) {
      ++same;
      EXPECT_LT(worst, 1e-10 * largest) << "draw " << draw << ": " << p << " x " << k;
    }
  }
  EXPECT_GE(same, draws * 98 / 100);
  EXPECT_LE(capped, draws / 100);
  RecordProperty("same_maximum", same);
  RecordProperty("capped", capped);
}

// The solution is unique up to the order and sign of its columns, so the order and signs of
// the components that go in change nothing that comes out but the rotation matrix's rows.
TEST(Varimax, TheOrderAndSignsOfTheComponentsGivenDoNotMatter) {
  auto state = testing::state_with(testing::published_rows("swiss"));
  ASSERT_EQ(run_analysis(*state, true).outcome, AnalysisOutcome::done);
  const Loadings loadings = compute_loadings(*state);
  const VarimaxResult plain = varimax(loadings, 3);
  ASSERT_EQ(plain.status, VarimaxStatus::converged);
  Loadings shuffled = loadings;
  const int from[] = {3, 1, 2};
  const double sign[] = {-1.0, 1.0, -1.0};
  for (int v = 1; v <= loadings.var_count; ++v) {
    for (int j = 1; j <= 3; ++j) {
      shuffled.value[ix(v)][ix(j)] = sign[j - 1] * loadings.at(v, from[j - 1]);
      shuffled.correlation[ix(v)][ix(j)] = sign[j - 1] * loadings.correlation[ix(v)][ix(from[j - 1])];
    }
  }
  const VarimaxResult other = varimax(shuffled, 3);
  ASSERT_EQ(other.status, VarimaxStatus::converged);
  for (int v = 1; v <= loadings.var_count; ++v)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(other.rotated.at(v, j), plain.rotated.at(v, j), 1e-12);
  for (int j = 1; j <= 3; ++j) {
    for (int r = 1; r <= 3; ++r) {
      EXPECT_NEAR(other.rotation[ix(r)][ix(j)], sign[r - 1] * plain.rotation[ix(from[r - 1])][ix(j)], 1e-12);
    }
  }
}

TEST(Varimax, RefusesWhatItCannotRotate) {
  const Loadings l = loadings_of({{0.9, 0.1, 0.2}, {0.8, 0.3, 0.1}, {0.2, 0.7, 0.3}});
  VarimaxOptions no_steps;
  no_steps.max_iterations = 0;
  VarimaxOptions no_tolerance;
  no_tolerance.tolerance = std::nan("");
  const struct {
    const char* name;
    int k;
    VarimaxOptions options;
  } cases[] = {{"one component", 1, {}}, {"none", 0, {}}, {"more than there are", 4, {}},
               {"no iterations allowed", 2, no_steps}, {"a tolerance that is no number", 2, no_tolerance}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VarimaxResult got = varimax(l, c.k, c.options);
    EXPECT_EQ(got.status, VarimaxStatus::no_data);
    EXPECT_EQ(got.iterations, 0);
    EXPECT_EQ(got.rotated.component_count, 0);
    EXPECT_NE(varimax_listing(got, default_names(3, 3), Texts()).find("回転する主成分がありません"), std::string::npos);
    AnalysisState state;
    state.sample_count = 3;
    EXPECT_TRUE(rotated_scores(state, got).empty());
  }
  EXPECT_EQ(varimax(l, 3).status, VarimaxStatus::converged);  // all of them is fine
}

// A cap reached is said, in the result and in the text; the rotation reached so far is still an
// orthogonal one with the columns in order.
TEST(Varimax, ACapReachedIsReportedNeverHidden) {
  auto state = testing::state_with(testing::published_rows("iris"));
  ASSERT_EQ(run_analysis(*state, false).outcome, AnalysisOutcome::done);
  VarimaxOptions two_steps;
  two_steps.max_iterations = 2;
  const VarimaxResult got = varimax(compute_loadings(*state), 3, two_steps);
  EXPECT_EQ(got.status, VarimaxStatus::iteration_cap);
  EXPECT_EQ(got.iterations, 2);
  const std::string text = varimax_listing(got, default_names(150, 4), Texts());
  EXPECT_NE(text.find("反復: 上限の 2 回に達しました。収束していません。\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("収束しました"), std::string::npos) << text;
  for (int a = 1; a <= 3; ++a) {
    if (a > 1) {
      EXPECT_GE(got.sums_of_squares[ix(a - 1)], got.sums_of_squares[ix(a)]);
    }
    for (int b = 1; b <= 3; ++b) {
      double dot = 0.0;
      for (int r = 1; r <= 3; ++r) dot += got.rotation[ix(r)][ix(a)] * got.rotation[ix(r)][ix(b)];
      EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-14);
    }
  }
  const VarimaxResult full = varimax(compute_loadings(*state), 3);
  EXPECT_EQ(full.status, VarimaxStatus::converged);
  EXPECT_GT(full.iterations, 2);
  EXPECT_NE(varimax_listing(full, default_names(150, 4), Texts()).find("反復: " + std::to_string(full.iterations) + " 回で収束しました。\n"),
            std::string::npos);
}

// A variable that none of the K components reaches (a component of a negative eigenvalue has
// loadings 0; so has a variable without spread) has no length to normalise: it stays 0, and
// nothing becomes a NaN.
TEST(Varimax, AVariableThatNoComponentReachesStaysZero) {
  const Loadings l = loadings_of({{0.9, 0.3}, {0.0, 0.0}, {0.7, -0.5}, {0.2, 0.8}});
  const VarimaxResult got = varimax(l, 2);
  ASSERT_EQ(got.status, VarimaxStatus::converged);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(got.rotated.at(2, j), 0.0);
    for (int v = 1; v <= 4; ++v) EXPECT_TRUE(std::isfinite(got.rotated.at(v, j)));
  }
  // The other three rotate as they would alone.
  const VarimaxResult alone = varimax(loadings_of({{0.9, 0.3}, {0.7, -0.5}, {0.2, 0.8}}), 2);
  ASSERT_EQ(alone.status, VarimaxStatus::converged);
  // The criterion's 1/p weights differ with p, so the same rows need not give the same angle:
  // only finite, orthogonal and the row lengths kept.
  for (int v : {1, 3, 4}) {
    const double before = l.at(v, 1) * l.at(v, 1) + l.at(v, 2) * l.at(v, 2);
    const double after = got.rotated.at(v, 1) * got.rotated.at(v, 1) + got.rotated.at(v, 2) * got.rotated.at(v, 2);
    EXPECT_NEAR(after, before, 1e-15);
  }
}

// The text: a title, the rotated loadings under the variables' names, the sums of squares and
// shares, the rotation matrix; every number as the listings write it.
TEST(Varimax, TextTableReadsBack) {
  const Rows structure = {{0.9, 0}, {0.8, 0}, {0, 0.6}};
  const Loadings l = loadings_of(structure);  // already simple: the identity keeps it
  const VarimaxResult got = varimax(l, 2);
  ASSERT_EQ(got.status, VarimaxStatus::converged);
  DataNames names = default_names(5, 3);
  names.variable_names = {"身長", "体重\t(kg)", "年齢"};
  const std::string text = varimax_listing(got, names, Texts());
  std::vector<std::string> lines;
  for (size_t begin = 0, end; begin < text.size(); begin = end + 1) {
    end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end - begin));
  }
  ASSERT_EQ(lines.size(), 13u) << text;
  EXPECT_EQ(lines[0], "バリマックス回転 (カイザーの正規化、主成分1〜2)");
  EXPECT_EQ(lines[1], "変数\t回転後の主成分1\t回転後の主成分2");
  auto row = [&](int v) {
    return real_to_text(got.rotated.at(v, 1)) + "\t" + real_to_text(got.rotated.at(v, 2));
  };
  EXPECT_EQ(lines[2], "身長\t" + row(1));
  EXPECT_EQ(lines[3], "体重 (kg)\t" + row(2));
  EXPECT_EQ(lines[4], "年齢\t" + row(3));
  EXPECT_EQ(lines[5], "二乗和\t" + real_to_text(got.sums_of_squares[1]) + "\t" + real_to_text(got.sums_of_squares[2]));
  EXPECT_EQ(lines[6], "寄与率\t" + real_to_text(got.shares[1]) + "\t" + real_to_text(got.shares[2]));
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "回転行列 (行: 主成分、列: 回転後の主成分)");
  EXPECT_EQ(lines[9], "\t回転後の主成分1\t回転後の主成分2");
  EXPECT_EQ(lines[10].rfind("主成分1\t", 0), 0u) << lines[10];
  EXPECT_EQ(lines[11].rfind("主成分2\t", 0), 0u) << lines[11];
  EXPECT_NEAR(got.sums_of_squares[1], 0.81 + 0.64, 1e-15);
  EXPECT_NEAR(got.shares[1], (0.81 + 0.64) / (0.81 + 0.64 + 0.36), 1e-15);
  EXPECT_EQ(lines[12], "反復: " + std::to_string(got.iterations) + " 回で収束しました。");
}

}  // namespace
}  // namespace tesmera
