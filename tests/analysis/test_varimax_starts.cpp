// Varimax that finds the maximum. Two components: Kaiser's closed-form angle, held against a
// brute-force scan of the rotation angle (the criterion written out in __float128 here) on every
// two-variable table of the R data sets and on each whole data set, and against R's
// stats::varimax (tests/data/r_reference/varimax.csv, written by reference.R there). Three
// components: the unrotated start and ten random ones, at least as good as R.

#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/loadings.h"
#include "analysis/varimax.h"
#include "core/table_index.h"
#include "data_set.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

using Quad = __float128;

struct RCase {
  std::string name;
  bool correlation = false;
  int k = 0;
  std::vector<int> variables;  // 1-based columns of the data set
  double criterion = 0.0;      // of R's normalised rotated loadings
};

std::vector<RCase> r_cases() {
  std::vector<RCase> out;
  std::ifstream in(testing::fixture("r_reference/varimax.csv"));
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string name, kind, k, vars, criterion;
    std::getline(fields, name, ',');
    std::getline(fields, kind, ',');
    std::getline(fields, k, ',');
    std::getline(fields, vars, ',');
    std::getline(fields, criterion, ',');
    RCase c{name, kind == "cor", std::stoi(k), {}, std::stod(criterion)};
    std::stringstream list(vars);
    for (std::string v; std::getline(list, v, ':');) c.variables.push_back(std::stoi(v));
    out.push_back(c);
  }
  return out;
}

// The loadings of the case's columns of its data set, as the program computes them.
Loadings loadings_of_case(const RCase& c) {
  const std::vector<std::vector<double>> all = testing::published_rows(c.name);
  std::vector<std::vector<double>> rows;
  for (const auto& row : all) {
    std::vector<double> picked;
    for (int v : c.variables) picked.push_back(row[ix(v - 1)]);
    rows.push_back(picked);
  }
  auto state = testing::state_with(rows);
  EXPECT_EQ(run_analysis(*state, c.correlation).outcome, AnalysisOutcome::done);
  return compute_loadings(*state);
}

// Kaiser-normalised rows of the first two loadings, in quad.
std::vector<std::pair<Quad, Quad>> normalised(const Loadings& l) {
  std::vector<std::pair<Quad, Quad>> rows;
  for (int v = 1; v <= l.var_count; ++v) {
    const Quad a = l.at(v, 1), b = l.at(v, 2);
    const Quad h = sqrtq(a * a + b * b);
    rows.emplace_back(h > 0 ? a / h : 0, h > 0 ? b / h : 0);
  }
  return rows;
}

// Σ_j [Σ z⁴ / p − (Σ z² / p)²] of the rows turned by phi, written out.
Quad criterion_at(const std::vector<std::pair<Quad, Quad>>& rows, Quad phi) {
  const Quad c = cosq(phi), s = sinq(phi), p = rows.size();
  Quad f1 = 0, f2 = 0, s1 = 0, s2 = 0;
  for (const auto& [a, b] : rows) {
    const Quad z1 = a * c + b * s, z2 = -a * s + b * c;
    s1 += z1 * z1;
    s2 += z2 * z2;
    f1 += z1 * z1 * z1 * z1;
    f2 += z2 * z2 * z2 * z2;
  }
  return f1 / p - (s1 / p) * (s1 / p) + f2 / p - (s2 / p) * (s2 / p);
}

// The largest criterion over a grid of angles (period π/2), refined by golden sections.
Quad scanned_maximum(const std::vector<std::pair<Quad, Quad>>& rows) {
  const int steps = 4000;
  const Quad period = acosq(-1) / 2;
  int best = 0;
  Quad best_value = -1;
  for (int i = 0; i < steps; ++i) {
    const Quad value = criterion_at(rows, period * i / steps);
    if (value > best_value) best_value = value, best = i;
  }
  Quad lo = period * (best - 1) / steps, hi = period * (best + 1) / steps;
  const Quad g = (sqrtq(5) - 1) / 2;
  for (int i = 0; i < 200; ++i) {
    const Quad a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (criterion_at(rows, a) > criterion_at(rows, b)) hi = b; else lo = a;
  }
  return std::max(best_value, criterion_at(rows, (lo + hi) / 2));
}

TEST(VarimaxStarts, TwoComponentsReachTheScannedMaximumOnEveryTable) {
  int tables = 0, r_short = 0, r_at_maximum = 0;
  double worst_scan = 0.0, worst_r = 0.0;
  for (const RCase& c : r_cases()) {
    if (c.k != 2) continue;
    SCOPED_TRACE(c.name + (c.correlation ? " cor " : " cov ") + std::to_string(c.variables.size()) +
                 " variables from " + std::to_string(c.variables.front()));
    const Loadings l = loadings_of_case(c);
    const VarimaxResult got = varimax(l, 2);
    ASSERT_EQ(got.status, VarimaxStatus::converged);
    EXPECT_EQ(got.starts, 1);
    EXPECT_EQ(got.starts_at_best, 1);
    const Quad scan = scanned_maximum(normalised(l));
    const double scale = std::max(1.0, static_cast<double>(scan));
    // The global maximum: no angle does better, and the program's is the scan's.
    EXPECT_NEAR(got.criterion, static_cast<double>(scan), 1e-13 * scale);
    worst_scan = std::max(worst_scan, std::fabs(got.criterion - static_cast<double>(scan)));
    // At least as good as R; the same where R reached the maximum too.
    EXPECT_GE(got.criterion, c.criterion - 1e-13 * scale);
    if (c.criterion >= static_cast<double>(scan) - 1e-10 * scale) {
      ++r_at_maximum;
      EXPECT_NEAR(got.criterion, c.criterion, 1e-12 * scale);
      worst_r = std::max(worst_r, std::fabs(got.criterion - c.criterion));
    } else {
      ++r_short;  // R stayed where it started (on two variables, the unrotated loadings)
    }
    // The rotated loadings are the loadings turned: each variable keeps its communality.
    for (int v = 1; v <= l.var_count; ++v) {
      const double before = l.at(v, 1) * l.at(v, 1) + l.at(v, 2) * l.at(v, 2);
      const double after = got.rotated.at(v, 1) * got.rotated.at(v, 1) + got.rotated.at(v, 2) * got.rotated.at(v, 2);
      EXPECT_NEAR(after, before, 1e-12 * std::max(1.0, before));
    }
    ++tables;
  }
  EXPECT_EQ(tables, 2 * (6 + 10 + 15 + 21 + 6 + 45 + 6));  // every pair and every whole set, both kinds
  RecordProperty("tables", tables);
  RecordProperty("r_short_of_the_maximum", r_short);
  RecordProperty("r_at_the_maximum", r_at_maximum);
  char figure[80];
  std::snprintf(figure, sizeof figure, "scan %.3g, R %.3g", worst_scan, worst_r);
  RecordProperty("worst", figure);
}

// The unrotated loadings of two variables of a correlation matrix lie at ±45°, a stationary
// point where the criterion is at its minimum, 0: the closed form leaves it for the maximum.
TEST(VarimaxStarts, TwoVariablesOfACorrelationMatrixLeaveTheStationaryMinimum) {
  const Loadings l = loadings_of_case({"usarrests", true, 2, {1, 2}, 0.0});
  const VarimaxResult got = varimax(l, 2);
  ASSERT_EQ(got.status, VarimaxStatus::converged);
  const Quad scan = scanned_maximum(normalised(l));
  EXPECT_GT(static_cast<double>(scan), 0.1);
  EXPECT_NEAR(got.criterion, static_cast<double>(scan), 1e-13);
  EXPECT_NEAR(static_cast<double>(criterion_at(normalised(l), 0)), 0.0, 1e-15);
}

TEST(VarimaxStarts, ThreeComponentsFromSeveralStartsAreAtLeastAsGoodAsR) {
  int cases = 0;
  double worst = 0.0;
  for (const RCase& c : r_cases()) {
    if (c.k != 3) continue;
    SCOPED_TRACE(c.name + (c.correlation ? " cor " : " cov ") + std::to_string(c.variables.size()));
    const Loadings l = loadings_of_case(c);
    const VarimaxResult got = varimax(l, 3);
    ASSERT_NE(got.status, VarimaxStatus::no_data);
    EXPECT_EQ(got.starts, 1 + kVarimaxRandomStarts);
    EXPECT_GE(got.starts_at_best, 1);
    EXPECT_LE(got.starts_at_best, got.starts);
    const double scale = std::max(1.0, std::fabs(c.criterion));
    EXPECT_GE(got.criterion, c.criterion - 1e-12 * scale);
    worst = std::max(worst, c.criterion - got.criterion);
    // One start alone never beats the best of them.
    VarimaxOptions one;
    one.random_starts = 0;
    const VarimaxResult single = varimax(l, 3, one);
    EXPECT_EQ(single.starts, 1);
    EXPECT_LE(single.criterion, got.criterion + 1e-13 * scale);
    ++cases;
  }
  EXPECT_EQ(cases, 2 * 6);  // each whole data set, both kinds
  RecordProperty("cases", cases);
  char figure[40];
  std::snprintf(figure, sizeof figure, "%.3g", worst);
  RecordProperty("r_minus_program_worst", figure);
}

}  // namespace
}  // namespace tesmera
