// Published data sets (R's datasets package, copied once into tests/data/datasets): the whole run
// against the quad oracle on the matrix the run built, and against R's eigen() as a second,
// independent reference; the parallel-analysis line and its count against R's own simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/parallel_analysis.h"
#include "analysis/retention.h"
#include "core/table_index.h"
#include "data_set.h"
#include "eigen_compare.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

using oracle::Quad;
using Rows = std::vector<std::vector<double>>;

std::string data_path(const std::string& name) { return testing::fixture("datasets/" + name); }

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

double number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << text;
  return value;
}

// R's eigen() on the population covariance or the correlation: per component, its value and
// vector.
struct Reference {
  std::vector<double> values;
  Rows vectors;
};

Reference read_reference(const std::string& path, const std::string& kind) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  Reference ref;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split(line);
    if (f.size() < 4 || f[0] != kind) continue;
    ref.values.push_back(number(f[2]));
    std::vector<double> v;
    for (size_t i = 3; i < f.size(); ++i) v.push_back(number(f[i]));
    ref.vectors.push_back(v);
  }
  return ref;
}

using testing::state_with;

using testing::PublishedDataSet;
using testing::published_rows;

class RealDataSet : public ::testing::TestWithParam<std::tuple<PublishedDataSet, bool>> {};

TEST_P(RealDataSet, EigenpairsAndScoresAgreeWithTheQuadOracle) {
  const auto [set, correlation] = GetParam();
  const Rows rows = published_rows(set.name);
  ASSERT_EQ(static_cast<int>(rows.size()), set.samples);
  ASSERT_EQ(static_cast<int>(rows[0].size()), set.variables);
  auto st = state_with(rows);
  ASSERT_EQ(run_analysis(*st, correlation).outcome, AnalysisOutcome::done);
  const int n = set.variables;
  const oracle::EigenComparison cmp = oracle::compare_with_quad(n, st->s_mat, st->eig_val,
                                                                st->eig_vec);
  ASSERT_TRUE(cmp.oracle_converged);
  const oracle::QuadEigen exact = oracle::quad_jacobi(oracle::to_rows(n, st->s_mat));
  for (int k = 1; k <= n; ++k) {
    EXPECT_LT(cmp.value_error[ix(k - 1)], 1e-10) << "component " << k;
    EXPECT_LT(cmp.vector_error[ix(k - 1)], 1e-12) << "component " << k;
    // The run ranks its eigenpairs, so component k is the oracle's k-th; its sign is the run's.
    const std::vector<Quad>& truth = exact.vectors[ix(k - 1)];
    Quad dot = 0;
    for (int v = 1; v <= n; ++v) dot += static_cast<Quad>(st->eig_vec[ix(v)][ix(k)]) * truth[ix(v - 1)];
    const Quad sign = dot < 0 ? -1 : 1;
    const DataTable& source = correlation ? st->x_std : st->x_raw;
    std::vector<double> expected(ix(set.samples + 1));
    double column_scale = 0.0;
    for (int s = 1; s <= set.samples; ++s) {
      Quad sum = 0;
      for (int v = 1; v <= n; ++v) sum += static_cast<Quad>(source[ix(s)][ix(v)]) * truth[ix(v - 1)];
      expected[ix(s)] = oracle::to_double(sign * sum);
      column_scale = std::max(column_scale, std::fabs(expected[ix(s)]));
    }
    for (int s = 1; s <= set.samples; ++s) {
      const double error = std::fabs(st->pc_score[ix(s)][ix(k)] - expected[ix(s)]) / column_scale;
      ASSERT_LT(error, 1e-12) << "sample " << s << " component " << k;
    }
  }
}

// R's eigen() (LAPACK) on R's own matrix, which may differ from the run's in the last bits:
// eigenvalues within rounding of the largest one, eigenvectors within 1e-9 and within what that
// rounding allows at each eigenvalue's gap.
TEST_P(RealDataSet, EigenpairsAgreeWithR) {
  const auto [set, correlation] = GetParam();
  const Rows rows = published_rows(set.name);
  const Reference ref = read_reference(data_path(std::string(set.name) + ".r_eigen.csv"),
                                       correlation ? "cor" : "cov");
  const int n = set.variables;
  ASSERT_EQ(static_cast<int>(ref.values.size()), n);
  auto st = state_with(rows);
  ASSERT_EQ(run_analysis(*st, correlation).outcome, AnalysisOutcome::done);
  const double largest = ref.values[0];
  for (int k = 1; k <= n; ++k) {
    const double value = st->eig_val[ix(k)];
    const double r = ref.values[ix(k - 1)];
    double gap = largest;
    for (int j = 1; j <= n; ++j)
      if (j != k) gap = std::min(gap, std::fabs(ref.values[ix(j - 1)] - r));
    double plus = 0.0, minus = 0.0;
    for (int v = 1; v <= n; ++v) {
      plus = std::max(plus, std::fabs(st->eig_vec[ix(v)][ix(k)] - ref.vectors[ix(k - 1)][ix(v - 1)]));
      minus = std::max(minus, std::fabs(st->eig_vec[ix(v)][ix(k)] + ref.vectors[ix(k - 1)][ix(v - 1)]));
    }
    EXPECT_LT(std::fabs(value - r), 1e-13 * largest) << "component " << k;
    EXPECT_LT(std::min(plus, minus), std::min(1e-9, 1e-13 * largest / gap)) << "component " << k;
  }
}

// R's line (export_parallel.R): 20000 simulated data sets of the set's size analysed by cov() or
// cor() and eigen(), and the spread of a line of 1000 draws. The program's line (1000 Wishart
// draws of its own generator) within 5 spreads of it, and the count of leading eigenvalues above
// the line the same against either line: no eigenvalue of these sets lies near enough to its
// threshold for the draws to decide.
TEST_P(RealDataSet, ParallelLineAndCountAgreeWithR) {
  const auto [set, correlation] = GetParam();
  std::ifstream in(data_path(std::string(set.name) + ".r_parallel.csv"));
  ASSERT_TRUE(in);
  std::vector<double> r_line;
  std::vector<double> spread;
  std::string text;
  while (std::getline(in, text)) {
    const std::vector<std::string> f = split(text);
    ASSERT_EQ(f.size(), 4u) << text;
    if (f[0] != (correlation ? "cor" : "cov")) continue;
    r_line.push_back(number(f[2]));
    spread.push_back(number(f[3]));
  }
  const int n = set.variables;
  ASSERT_EQ(static_cast<int>(r_line.size()), n);
  auto st = state_with(published_rows(set.name));
  ASSERT_EQ(run_analysis(*st, correlation).outcome, AnalysisOutcome::done);
  const ParallelAnalysisResult line = parallel_analysis(*st);
  ASSERT_EQ(line.status, AnalysisOutcome::done);
  ASSERT_EQ(line.draws, 1000);
  int r_count = 0;
  while (r_count < n && st->eig_val[ix(r_count + 1)] > r_line[ix(r_count)]) ++r_count;
  for (int k = 1; k <= n; ++k) {
    const double band = 5.0 * spread[ix(k - 1)];
    EXPECT_NEAR(line.threshold[ix(k)], r_line[ix(k - 1)], band) << "component " << k;
    if (k <= r_count + 1) {
      EXPECT_GT(std::fabs(st->eig_val[ix(k)] - r_line[ix(k - 1)]), band) << "component " << k;
    }
  }
  EXPECT_EQ(parallel_count(*st, line), r_count);
}

INSTANTIATE_TEST_SUITE_P(
    RDatasets, RealDataSet, ::testing::Combine(::testing::ValuesIn(testing::kPublishedDataSets), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<PublishedDataSet, bool>>& param_info) {
      return std::string(std::get<0>(param_info.param).name) +
             (std::get<1>(param_info.param) ? "_correlation" : "_covariance");
    });

}  // namespace
}  // namespace tesmera
