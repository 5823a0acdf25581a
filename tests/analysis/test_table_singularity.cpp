// The scale-free test of a table's dispersion matrix: the variables of every dependency are
// named, whatever the units; ordinary data in mixed units pass.
#include "analysis/table_singularity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tesmera {
namespace {

using Columns = std::vector<std::vector<double>>;  // [variable][sample]

// The covariance matrix with the divisor m, two passes (the test's own, not the program's).
// The mean is a running one, which stays exactly the value of a constant column.
std::vector<double> covariance(const Columns& x) {
  const std::size_t n = x.size();
  const std::size_t m = x[0].size();
  std::vector<double> mean(n, 0.0);
  for (std::size_t v = 0; v < n; ++v) {
    for (std::size_t k = 0; k < m; ++k) mean[v] += (x[v][k] - mean[v]) / static_cast<double>(k + 1);
  }
  std::vector<double> s(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      double sum = 0.0;
      for (std::size_t k = 0; k < m; ++k) sum += (x[i][k] - mean[i]) * (x[j][k] - mean[j]);
      s[i * n + j] = s[j * n + i] = sum / static_cast<double>(m);
    }
  }
  return s;
}

std::vector<std::string> names_of(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t v = 1; v <= n; ++v) {
    std::string name = "x";  // appended: GCC 12 takes "x" + to_string for an overlapping copy
    name += std::to_string(v);
    names.push_back(std::move(name));
  }
  return names;
}

Columns normal_columns(std::size_t n, std::size_t m, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal;
  Columns x(n, std::vector<double>(m));
  for (auto& column : x)
    for (double& value : column) value = normal(engine);
  return x;
}

TableSingularityVerdict verdict_on(const Columns& x) {
  return table_singularity(x.size(), covariance(x), names_of(x.size()));
}

struct Case {
  const char* name;
  std::function<void(Columns&)> make;  // edits 8 independent columns of 200 samples
  TableSingularity outcome;
  std::vector<std::size_t> named;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"independent", [](Columns&) {}, TableSingularity::ok, {}},
      {"x2 = x4 = x5 among others",
       [](Columns& x) { x[3] = x[4] = x[1]; }, TableSingularity::nearly_dependent, {1, 3, 4}},
      {"x6 = x1 + x3",
       [](Columns& x) {
         for (std::size_t k = 0; k < x[0].size(); ++k) x[5][k] = x[0][k] + x[2][k];
       },
       TableSingularity::nearly_dependent, {0, 2, 5}},
      {"x3 = 2000 x1 - 1e-4 x8, x1 and x8 in other units",
       [](Columns& x) {
         for (std::size_t k = 0; k < x[0].size(); ++k) {
           x[0][k] *= 1e-3;
           x[7][k] *= 1e4;
           x[2][k] = 2000.0 * x[0][k] - 1e-4 * x[7][k];
         }
       },
       TableSingularity::nearly_dependent, {0, 2, 7}},
      {"two dependencies apart: x1 = x2 and x7 = -3 x5",
       [](Columns& x) {
         x[1] = x[0];
         for (std::size_t k = 0; k < x[0].size(); ++k) x[6][k] = -3.0 * x[4][k];
       },
       TableSingularity::nearly_dependent, {0, 1, 4, 6}},
      {"a constant column",
       [](Columns& x) { x[2].assign(x[2].size(), 7.25); }, TableSingularity::constant_variables,
       {2}},
      {"two constant columns and a dependency",
       [](Columns& x) {
         x[1].assign(x[1].size(), 0.0);
         x[6].assign(x[6].size(), -1e300);
         x[4] = x[3];
       },
       TableSingularity::constant_variables, {1, 6}},
  };
  return all;
}

TEST(TableSingularity, NamesTheVariablesOfEveryDependency) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Columns x = normal_columns(8, 200, 11);
    c.make(x);
    const TableSingularityVerdict verdict = verdict_on(x);
    EXPECT_EQ(verdict.outcome, c.outcome);
    EXPECT_EQ(verdict.variables, c.named);
  }
}

TEST(TableSingularity, ScalingColumnsChangesNothing) {
  // One column times 1e150; then one times 1e150 and another times 1e-150, whose variances'
  // product leaves the range of a double. The columns scaled have variances near 1 in every
  // case, so that 1e300 times them stays finite.
  const std::vector<std::vector<std::pair<std::size_t, double>>> scalings = {
      {{5, 1e150}}, {{0, 1e150}}, {{3, 1e150}, {5, 1e-150}}, {{0, 1e-150}, {1, 1e150}}};
  for (const Case& c : cases()) {
    Columns x = normal_columns(8, 200, 11);
    c.make(x);
    const TableSingularityVerdict plain = verdict_on(x);
    for (const auto& scaling : scalings) {
      SCOPED_TRACE(::testing::Message() << c.name << ", column " << scaling[0].first + 1);
      Columns scaled = x;
      for (auto [v, factor] : scaling)
        for (double& value : scaled[v]) value *= factor;
      const TableSingularityVerdict verdict = verdict_on(scaled);
      EXPECT_EQ(verdict.outcome, plain.outcome);
      EXPECT_EQ(verdict.variables, plain.variables);
    }
  }
}

TEST(TableSingularity, OrdinaryDataInMixedUnitsPass) {
  // 200 independent variables, 3000 samples, standard deviations from 1e-3 to 1e3 and means
  // far from their spread.
  const std::size_t n = 200;
  const std::size_t m = 3000;
  Columns x = normal_columns(n, m, 20240607);
  for (std::size_t v = 0; v < n; ++v) {
    const double scale = std::pow(10.0, -3.0 + 6.0 * static_cast<double>(v) / (n - 1));
    for (double& value : x[v]) value = scale * (value + 50.0);
  }
  const TableSingularityVerdict verdict = verdict_on(x);
  EXPECT_EQ(verdict.outcome, TableSingularity::ok) << verdict.what().japanese();
  EXPECT_TRUE(verdict.variables.empty());
  ASSERT_EQ(verdict.eigenvalues.size(), n);
  // Independent columns: the smallest eigenvalue near Marchenko-Pastur's lower edge
  // (1 - sqrt(n/m))^2 = 0.55, far above the tolerance.
  const double edge = std::pow(1.0 - std::sqrt(static_cast<double>(n) / m), 2.0);
  EXPECT_GT(verdict.eigenvalues.back(), 0.8 * edge);
  EXPECT_GT(verdict.eigenvalues.back(), 1e9 * near_null_tolerance(n));
}

TEST(TableSingularity, MessagesAreTemplatesWithTheNames) {
  Columns x = normal_columns(5, 50, 3);
  x[4] = x[0];
  TableSingularityVerdict verdict = verdict_on(x);
  EXPECT_STREQ(verdict.message_id, "変量 %1 がほぼ一次従属です。");
  EXPECT_EQ(verdict.names, "x1, x5");
  EXPECT_EQ(verdict.what().japanese(), "変量 x1, x5 がほぼ一次従属です。");

  x = normal_columns(5, 50, 3);
  x[1].assign(50, 2.0);
  x[3][7] = std::numeric_limits<double>::infinity();
  std::vector<double> s = covariance(x);
  verdict = table_singularity(5, s, {"身長", "体重", "年齢", "握力", "視力"});
  EXPECT_EQ(verdict.outcome, TableSingularity::constant_variables);
  EXPECT_STREQ(verdict.message_id, "変量 %1 は値が一定です。");
  EXPECT_EQ(verdict.what().japanese(), "変量 体重, 握力 は値が一定です。");

  x = normal_columns(5, 50, 3);
  verdict = verdict_on(x);
  EXPECT_EQ(verdict.outcome, TableSingularity::ok);
  EXPECT_EQ(verdict.what().japanese(), "");
}

TEST(TableSingularity, ToleranceIsOfTheOrderOfRounding) {
  // A correlation matrix [[1, r], [r, 1]] has eigenvalues 1 - r and 1 + r, exactly as r is
  // stored: 1 - r well below, at and well above the tolerance.
  const double tolerance = near_null_tolerance(2);
  EXPECT_EQ(tolerance, 2 * 64 * std::numeric_limits<double>::epsilon());
  const struct {
    double gap;  // 1 - r
    TableSingularity outcome;
  } rows[] = {{0.0, TableSingularity::nearly_dependent},
              {0x1p-52, TableSingularity::nearly_dependent},
              {tolerance / 2, TableSingularity::nearly_dependent},
              {tolerance * 4, TableSingularity::ok},
              {1e-10, TableSingularity::ok}};
  for (const auto& row : rows) {
    const double r = 1.0 - row.gap;
    const TableSingularityVerdict verdict = table_singularity(2, {1.0, r, r, 1.0}, {"a", "b"});
    EXPECT_EQ(verdict.outcome, row.outcome) << row.gap;
    if (row.outcome == TableSingularity::nearly_dependent) {
      EXPECT_EQ(verdict.variables, (std::vector<std::size_t>{0, 1}));
    }
  }
}

}  // namespace
}  // namespace tesmera
