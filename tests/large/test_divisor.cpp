// The divisor m - 1 a table may choose, against R's stats::prcomp (tests/data/r_reference/
// prcomp.csv, written by divisor.R there) through both producers of the results record, the
// large engine against the exact one with the same divisor, and the divisor m left bit for bit
// as it was.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "files/results_json.h"
#include "large/large_analysis.h"
#include "results/accuracy_check.h"
#include "results/results_from_state.h"
#include "data_set.h"
#include "large_support.h"

namespace tesmera {
namespace {

// Reference values of one data set for one kind of matrix. The first two vectors have one entry
// for each component; sd has one for each variable, since the tests hold it against the variables'
// standard deviations and not against the components'.
struct RPrcomp {
  std::vector<double> eigenvalues;
  std::vector<double> first_scores;  ///< absolute
  std::vector<double> sd;
};

// name + kind ("cov" or "cor") -> R's values.
std::map<std::string, RPrcomp> r_prcomp() {
  std::map<std::string, RPrcomp> out;
  // A fixture that cannot be opened gives no lines and so an empty map, which the caller's check
  // of the map's size turns into a failure.
  std::ifstream in(testing::fixture("r_reference/prcomp.csv"));
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string name, kind, field;
    std::getline(fields, name, ',');
    std::getline(fields, kind, ',');
    std::vector<double> values;
    while (std::getline(fields, field, ',')) values.push_back(std::stod(field));
    // The line carries no count of its own: the numbers after name and kind are three blocks of
    // equal length. With 4 variables there are 12 numbers and n is 4, so 0 to 3 are eigenvalues, 4
    // to 7 first scores and 8 to 11 standard deviations.
    const std::size_t n = values.size() / 3;
    RPrcomp r;
    r.eigenvalues.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
    r.first_scores.assign(values.begin() + static_cast<std::ptrdiff_t>(n),
                          values.begin() + static_cast<std::ptrdiff_t>(2 * n));
    r.sd.assign(values.begin() + static_cast<std::ptrdiff_t>(2 * n), values.end());
    // The key has one space between name and kind, and the lookup in the test builds the same
    // string. A line with a repeated key would replace the earlier one and leave the map smaller
    // than the test demands.
    out[name + " " + kind] = r;
  }
  return out;
}

// The reference value is the divisor, so it must not be zero: the result would then be infinite or
// NaN, and EXPECT_LT fails on both.
double relative(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

Results large_results(const std::vector<std::vector<double>>& rows, bool correlation,
                      Divisor divisor) {
  // Blocks of 4096 bytes on 2 threads. EXPECT is used throughout this helper because gtest's
  // ASSERT macros cannot return from a function that has a result, so after a failure the caller
  // still gets a record, perhaps an unfilled one.
  large::testing::Streamed s = large::testing::stream(testing::table_text(rows), 4096, 2);
  EXPECT_EQ(s.status, large::StreamStatus::ok);
  Results r;
  // Only the number of names matters here, one for each column, so every variable is called "v".
  // The call to at() throws on a table without rows.
  EXPECT_EQ(large::analyse_moments(s.summary, std::vector<std::string>(rows.at(0).size(), "v"),
                                   correlation, 2, r, divisor)
                .outcome,
            large::LargeOutcome::done);
  return r;
}

TEST(Divisor, MMinusOneAgreesWithRsPrcompThroughBothAnalyses) {
  const std::map<std::string, RPrcomp> reference = r_prcomp();
  // Two kinds for each data set. This stops the test before any lookup if the fixture is absent or
  // lacks a line.
  ASSERT_EQ(reference.size(), 2 * std::size(testing::kPublishedDataSets));
  double worst_eigen = 0.0;
  for (const auto& set : testing::kPublishedDataSets) {
    const std::vector<std::vector<double>> rows = testing::published_rows(set.name);
    const double m = static_cast<double>(rows.size());
    for (bool correlation : {false, true}) {
      const RPrcomp& want = reference.at(std::string(set.name) + (correlation ? " cor" : " cov"));
      auto state = testing::state_with(rows);
      ASSERT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
      // The analysis itself takes no divisor; the choice first enters here, when the record is
      // made from the finished state. In a covariance analysis of 50 rows, going from m to m - 1
      // multiplies variances and eigenvalues by 50/49 and standard deviations by the root of that,
      // while a correlation matrix is the same for both.
      const Results exact =
          results_from_state(*state, JacobiDiagnostics{}, DataNames{}, Divisor::m_minus_one);
      const Results large = large_results(rows, correlation, Divisor::m_minus_one);
      for (const Results* r : {&exact, &large}) {
        SCOPED_TRACE(std::string(set.name) + (r == &exact ? " exact" : " large") +
                     (correlation ? " correlation" : " covariance"));
        EXPECT_EQ(r->divisor_kind, Divisor::m_minus_one);
        // Exact equality is right: m is a row count, and a double holds m - 1 without rounding.
        EXPECT_EQ(r->divisor, m - 1);
        // An ASSERT, because the loops below index both records by the reference's length.
        ASSERT_EQ(r->eigenvalues.size(), want.eigenvalues.size());
        // Each eigenvalue to 1e-12 of itself, but for R's own rounding: prcomp's SVD gives the
        // small ones to a few units of rounding of the largest (longley's smallest covariance
        // eigenvalue, 1e-9 of the largest, differs by 1.7e-12 of itself, 1e-20 of the largest).
        for (std::size_t k = 0; k < want.eigenvalues.size(); ++k) {
          // The two terms are equal for an eigenvalue 1e-3 of the largest. Above that the relative
          // term governs, below it the absolute one. The bound takes entry 0 as the largest, so
          // the reference must be in descending order.
          EXPECT_LE(std::fabs(r->eigenvalues[k] - want.eigenvalues[k]),
                    1e-12 * want.eigenvalues[k] + 1e-15 * want.eigenvalues[0])
              << "component " << k + 1 << ": " << r->eigenvalues[k];
          worst_eigen = std::max(worst_eigen, relative(r->eigenvalues[k], want.eigenvalues[k]));
          // There are as many variables as components, so k can serve as the variable's index
          // here.
          EXPECT_LT(relative(r->sd[k], want.sd[k]), 1e-12) << "variable " << k + 1;
        }
        // The sample covariance's diagonal is R's sd squared; the correlation's stays 1.
        for (std::size_t v = 0; v < r->n; ++v) {
          const double want_diagonal = correlation ? 1.0 : want.sd[v] * want.sd[v];
          EXPECT_LT(relative(r->dispersion_at(v, v), want_diagonal), 1e-12);
        }
      }
      // The first row's centred scores (the large engine's are a pass of their own).
      double largest = 0.0;
      // The reference scores are absolute values, so starting from 0 finds the largest magnitude.
      // It scales one tolerance for all components, since a score near zero is what remains after
      // larger terms cancel and cannot be held to a bound relative to itself.
      for (double s : want.first_scores) largest = std::max(largest, s);
      for (std::size_t k = 0; k < want.first_scores.size(); ++k) {
        // The record's scores are not centred while prcomp's are, so the component's mean score
        // comes off first. The absolute value is taken because an eigenvector's sign is arbitrary
        // and may differ between R and this solver.
        const double got = std::fabs(exact.score(0, k) - exact.score_means[k]);
        EXPECT_NEAR(got, want.first_scores[k], 1e-11 * largest)
            << set.name << (correlation ? " cor" : " cov") << " component " << k + 1;
      }
    }
  }
  char figure[60];
  std::snprintf(figure, sizeof figure, "%.3g", worst_eigen);
  // The worst relative error goes into the test report as a figure to watch; the pass or failure
  // was decided by the bounds above.
  RecordProperty("worst_relative_eigenvalue", figure);
}

TEST(Divisor, TheLargeEngineAgreesWithTheExactOneForEitherDivisor) {
  for (const auto& set : testing::kPublishedDataSets) {
    const std::vector<std::vector<double>> rows = testing::published_rows(set.name);
    for (bool correlation : {false, true}) {
      for (Divisor divisor : {Divisor::m, Divisor::m_minus_one}) {
        SCOPED_TRACE(std::string(set.name) + (correlation ? " cor " : " cov ") +
                     divisor_name(divisor));
        auto state = testing::state_with(rows);
        ASSERT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
        // Both records are made from the same rows with the same divisor, so a divisor applied in
        // one engine but not in the other shows here even without R's values.
        const Results exact = results_from_state(*state, JacobiDiagnostics{}, DataNames{}, divisor);
        const Results large = large_results(rows, correlation, divisor);
        EXPECT_EQ(large.divisor_kind, exact.divisor_kind);
        EXPECT_EQ(large.divisor, exact.divisor);
        for (std::size_t k = 0; k < exact.n; ++k) {
          EXPECT_LT(relative(large.eigenvalues[k], exact.eigenvalues[k]), 1e-10) << k + 1;
          EXPECT_LT(relative(large.sd[k], exact.sd[k]), 1e-12) << k + 1;
        }
        for (std::size_t i = 0; i < exact.dispersion.size(); ++i) {
          // An off-diagonal element may be almost zero, where a purely relative bound would shrink
          // to nothing. The second term, scaled by the first diagonal element, keeps a floor under
          // it.
          EXPECT_NEAR(large.dispersion[i], exact.dispersion[i],
                      1e-12 * std::fabs(exact.dispersion[i]) + 1e-15 * std::fabs(exact.dispersion_at(0, 0)));
        }
      }
    }
  }
}

// Comparing the bit patterns is stricter than == on doubles: 0.0 and -0.0 count as different, and
// a NaN equals a NaN of the same bits.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
  }
  return true;
}

TEST(Divisor, MIsTheDefaultAndChangesNoBit) {
  const std::vector<std::vector<double>> rows = testing::published_rows("usarrests");
  for (bool correlation : {false, true}) {
    auto state = testing::state_with(rows);
    ASSERT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
    const Results by_default = results_from_state(*state, JacobiDiagnostics{}, DataNames{});
    const Results with_m = results_from_state(*state, JacobiDiagnostics{}, DataNames{}, Divisor::m);
    EXPECT_EQ(by_default.divisor_kind, Divisor::m);
    EXPECT_EQ(by_default.divisor, static_cast<double>(rows.size()));
    for (const Results* r : {&by_default, &with_m}) {
      // The state's own values: VAR_MAT's variances and matrix, the solver's eigenvalues.
      for (std::size_t k = 0; k < r->n; ++k) {
        // The state's arrays count from 1 and the record's from 0, hence k + 1.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(r->eigenvalues[k]),
                  std::bit_cast<std::uint64_t>(state->eig_val[k + 1]));
        // The state holds the variance, the record its root. Equal bits can be asked for because
        // IEEE square roots are correctly rounded, so the same variance gives the same root.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(r->sd[k]),
                  std::bit_cast<std::uint64_t>(std::sqrt(state->x_dev[0][k + 1])));
      }
    }
    EXPECT_TRUE(same_bits(by_default.dispersion, with_m.dispersion));
    EXPECT_TRUE(same_bits(by_default.scores.values, with_m.scores.values));
    // The large engine's default is m too.
    EXPECT_EQ(large_results(rows, correlation, Divisor::m).divisor,
              static_cast<double>(rows.size()));
  }
}

TEST(Divisor, EveryOutputNamesIt) {
  const std::vector<std::vector<double>> rows = testing::published_rows("swiss");
  for (Divisor divisor : {Divisor::m, Divisor::m_minus_one}) {
    auto state = testing::state_with(rows);
    ASSERT_EQ(run_analysis(*state, false).outcome, AnalysisOutcome::done);
    const Results r = results_from_state(*state, JacobiDiagnostics{}, DataNames{}, divisor);
    const std::string name = divisor == Divisor::m ? "m" : "m-1";
    EXPECT_EQ(nlohmann::json::parse(results_json(r))["divisor"], name);
    // Starting from false makes a table without the divisor's row fail just as a row with the
    // wrong value does.
    bool in_rows = false;
    for (const AccuracyRow& row : accuracy_rows(check_accuracy(r))) {
      if (row.label.japanese() == "分散の除数") in_rows = row.value.japanese() == name;
    }
    EXPECT_TRUE(in_rows) << name;
  }
}

}  // namespace
}  // namespace tesmera
