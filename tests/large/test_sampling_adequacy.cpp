// KMO and Bartlett's test of sphericity against R (psych::KMO, psych::cortest.bartlett; the
// values and the script that wrote them in tests/data/r_reference), through both producers of
// the results record: the exact analysis and the table analysis. Where the correlation matrix
// gives none, the record says why and the JSON has null with a note.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/sampling_adequacy.h"
#include "files/results_json.h"
#include "large/large_analysis.h"
#include "results/results_from_state.h"
#include "data_set.h"
#include "large_support.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

struct RAdequacy {
  double kmo = 0.0;
  double chisq = 0.0;
  double df = 0.0;
  double p = 0.0;
  std::vector<double> each;
};

std::map<std::string, RAdequacy> r_adequacy() {
  std::map<std::string, RAdequacy> out;
  std::ifstream in(testing::fixture("r_reference/adequacy.csv"));
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string name, field;
    std::getline(fields, name, ',');
    std::vector<double> values;
    while (std::getline(fields, field, ',')) values.push_back(std::stod(field));
    RAdequacy r{values.at(0), values.at(1), values.at(2), values.at(3), {}};
    r.each.assign(values.begin() + 4, values.end());
    out[name] = r;
  }
  return out;
}

double relative(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

TEST(SamplingAdequacy, AgreesWithRsPsychOnEveryDataSetThroughBothAnalyses) {
  const std::map<std::string, RAdequacy> reference = r_adequacy();
  ASSERT_EQ(reference.size(), std::size(testing::kPublishedDataSets));
  double worst_kmo = 0.0, worst_chisq = 0.0, worst_p = 0.0;
  for (const auto& set : testing::kPublishedDataSets) {
    const RAdequacy& want = reference.at(set.name);
    ASSERT_EQ(want.each.size(), static_cast<std::size_t>(set.variables));
    const std::vector<std::vector<double>> rows = testing::published_rows(set.name);
    for (bool correlation : {false, true}) {
      std::vector<std::pair<const char*, Results>> results;
      auto state = testing::state_with(rows);
      ASSERT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
      results.emplace_back("exact", results_from_state(*state, JacobiDiagnostics{}, DataNames{}));
      large::testing::Streamed s = large::testing::stream(testing::table_text(rows), 4096, 2);
      ASSERT_EQ(s.status, large::StreamStatus::ok) << set.name;
      Results large_results;
      ASSERT_EQ(large::analyse_moments(s.summary, std::vector<std::string>(static_cast<std::size_t>(set.variables), "v"),
                                       correlation, 2, large_results)
                    .outcome,
                large::LargeOutcome::done);
      results.emplace_back("large", std::move(large_results));
      for (const auto& [engine, r] : results) {
        SCOPED_TRACE(std::string(set.name) + " " + engine + (correlation ? " correlation" : " covariance"));
        const SamplingAdequacy& got = r.adequacy;
        ASSERT_TRUE(got.computed());
        EXPECT_NEAR(got.kmo, want.kmo, 1e-10);
        worst_kmo = std::max(worst_kmo, std::fabs(got.kmo - want.kmo));
        ASSERT_EQ(got.kmo_each.size(), want.each.size());
        for (std::size_t v = 0; v < want.each.size(); ++v) {
          EXPECT_NEAR(got.kmo_each[v], want.each[v], 1e-10) << "variable " << v + 1;
          worst_kmo = std::max(worst_kmo, std::fabs(got.kmo_each[v] - want.each[v]));
        }
        EXPECT_LT(relative(got.bartlett.chisq, want.chisq), 1e-10) << got.bartlett.chisq;
        EXPECT_EQ(got.bartlett.df, want.df);
        EXPECT_LT(relative(got.bartlett.p, want.p), 1e-10) << got.bartlett.p << " vs " << want.p;
        worst_chisq = std::max(worst_chisq, relative(got.bartlett.chisq, want.chisq));
        worst_p = std::max(worst_p, relative(got.bartlett.p, want.p));
      }
    }
  }
  char figures[120];
  std::snprintf(figures, sizeof figures, "kmo %.3g, chisq (relative) %.3g, p (relative) %.3g",
                worst_kmo, worst_chisq, worst_p);
  RecordProperty("worst", figures);
}

// The p-value for an even df from the closed form of the χ² tail: e^(-x/2) Σ_{i<df/2} (x/2)^i / i!.
TEST(SamplingAdequacy, PValueIsTheUpperTailOfTheChiSquareLaw) {
  const struct {
    double chisq, df;
  } cases[] = {{0.5, 2}, {3.0, 4}, {10.0, 6}, {40.0, 10}, {150.0, 28}, {700.0, 45 * 2}};
  for (const auto& c : cases) {
    // A 2x2 correlation of r gives df 1; build the statistic's law directly instead.
    double term = 1.0, sum = 0.0;
    const double half = c.chisq / 2;
    for (int i = 0; i < static_cast<int>(c.df / 2); ++i) {
      sum += term;
      term *= half / (i + 1);
    }
    const double want = std::exp(-half) * sum;
    // n variables with df = n(n-1)/2 are not needed: the tail is the function's alone.
    const double got = chi_square_upper_tail(c.chisq, c.df);
    EXPECT_LT(relative(got, want), 1e-13) << c.chisq << " " << c.df;
  }
}

TEST(SamplingAdequacy, WhereTheCorrelationsGiveNoneTheRecordSaysWhy) {
  const struct {
    const char* name;
    std::size_t n;
    std::vector<double> dispersion;
    std::uint64_t samples;
    AdequacyStatus status;
    const char* note;
  } cases[] = {
      {"one variable", 1, {2.0}, 10, AdequacyStatus::one_variable, "one_variable"},
      {"a constant variable", 2, {1.0, 0.0, 0.0, 0.0}, 10, AdequacyStatus::constant_variable,
       "constant_variable"},
      {"singular", 3, {1, 2, 3, 2, 4, 6, 3, 6, 10}, 10, AdequacyStatus::singular,
       "singular_correlation_matrix"},
      {"exactly dependent, by rounding", 2, {1, 1 - 1e-17, 1 - 1e-17, 1}, 10,
       AdequacyStatus::singular, "singular_correlation_matrix"},
      {"too few samples", 3, {1, 0.2, 0.1, 0.2, 1, 0.3, 0.1, 0.3, 1}, 2,
       AdequacyStatus::too_few_samples, "too_few_samples"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Results r;
    r.adequacy = sampling_adequacy(c.n, c.dispersion, c.samples);
    EXPECT_EQ(r.adequacy.status, c.status);
    EXPECT_FALSE(adequacy_refusal(r.adequacy).empty());
    const nlohmann::json json = nlohmann::json::parse(results_json(r))["adequacy"];
    EXPECT_TRUE(json["kmo"].is_null());
    EXPECT_TRUE(json["kmo_each"].is_null());
    EXPECT_TRUE(json["bartlett"].is_null());
    EXPECT_EQ(json["note"], c.note);
  }
  // A 2 x 2 of r = 0.6 by hand: KMO 0.5 (the partial correlation equals r), each 0.5;
  // χ² = -(m - 1 - 9/6) ln(1 - r²), df 1.
  const SamplingAdequacy two = sampling_adequacy(2, {4.0, 1.2, 1.2, 1.0}, 20);
  ASSERT_TRUE(two.computed());
  EXPECT_NEAR(two.kmo, 0.5, 1e-15);
  EXPECT_NEAR(two.kmo_each[0], 0.5, 1e-15);
  const double chisq = -(20 - 1 - 9.0 / 6) * std::log(1 - 0.36);
  EXPECT_NEAR(two.bartlett.chisq, chisq, 1e-13 * chisq);
  EXPECT_EQ(two.bartlett.df, 1.0);
  EXPECT_NEAR(two.bartlett.p, std::erfc(std::sqrt(chisq / 2)), 1e-15);
}

TEST(SamplingAdequacy, KaisersReadingOfTheMeasure) {
  const struct {
    double kmo;
    const char* reading;
  } cases[] = {{0.95, "すばらしい"}, {0.9, "すばらしい"}, {0.85, "価値がある"}, {0.7, "中程度"},
               {0.65, "平凡"}, {0.5, "みじめ"}, {0.4999, "受け入れられない"}};
  for (const auto& c : cases) EXPECT_EQ(kmo_reading(c.kmo).japanese(), c.reading) << c.kmo;
}

}  // namespace
}  // namespace tesmera
