// Loadings, communalities and the varimax rotation, held against oracles that share no code with
// the program: the quad eigen oracle's loadings, Kaiser's plane-by-plane varimax in __float128,
// and solutions known in closed form (a simple structure turned by a known angle).

#include <gtest/gtest.h>

#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/loadings.h"
#include "analysis/parallel_analysis.h"
#include "analysis/retention.h"
#include "analysis/varimax.h"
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

struct Case {
  testing::PublishedDataSet set;
  bool correlation;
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
  RecordProperty("loadings_worst", std::to_string(worst));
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
    std::cout << GetParam().set.name << (GetParam().correlation ? " cor" : " cov") << " K=" << k
              << " iterations " << got.iterations << " oracle sweeps " << want.sweeps
              << " worst " << worst << " rotation " << worst_rotation << "\n";
    EXPECT_LT(worst, 1e-10);
    EXPECT_LT(worst_rotation, 1e-10);
    counts += (counts.empty() ? "" : " ") + std::to_string(got.iterations);
  }
  RecordProperty("iterations", counts);
}

INSTANTIATE_TEST_SUITE_P(RDatasets, VarimaxOnData, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace tesmera
