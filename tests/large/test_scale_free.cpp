// The analysis of a table free of the data's scale: the same table rescaled by a power of ten
// or of two gives the same eigenvalues (the covariance kind's times the factor squared), by
// the large engine at any block size and by the exact engine within its limits, checked against
// a __float128 computation on the rescaled values; where the covariance itself leaves the range
// of a double the run says so, and varying data are never called constant.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/refusals.h"
#include "analysis/table_analysis.h"
#include "core/data_names.h"
#include "files/table_reader.h"
#include "large/large_analysis.h"
#include "large_support.h"
#include "quad_jacobi.h"
#include "quad_moments.h"

namespace tesmera::large {
namespace {

using oracle::Quad;

// Eigenvalues of the rows' dispersion matrix, every step in __float128 (whose range takes the
// squares of any double); the correlation matrix or the covariance matrix scaled back by the
// factor squared, so that the solver sees ordinary numbers.
std::vector<Quad> quad_eigenvalues(const std::vector<std::vector<double>>& rows,
                                   bool correlation, Quad unit) {
  const std::size_t n = rows.front().size();
  const Quad m = static_cast<Quad>(rows.size());
  const std::vector<std::vector<Quad>> c = oracle::quad_comoments(rows);
  std::vector<std::vector<double>> s(n, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Quad x = correlation ? c[i][j] / sqrtq(c[i][i] * c[j][j]) : c[i][j] / m / (unit * unit);
      s[i][j] = static_cast<double>(x);
    }
  }
  oracle::QuadEigen e = oracle::quad_jacobi(s);
  EXPECT_TRUE(e.converged);
  if (!correlation)
    for (Quad& v : e.values) v *= unit * unit;
  return e.values;
}

Quad quad_power(int base, int power) {
  Quad x = 1;
  for (int i = 0; i < std::abs(power); ++i) x *= base;
  return power < 0 ? 1 / x : x;
}

struct Outcome {
  bool done = false;
  std::string refusal;  // the message's template or text
  std::vector<double> eigenvalues;
};

Outcome large_run(const std::string& bytes, bool correlation, std::size_t block,
                  unsigned threads) {
  testing::Streamed s = testing::stream(bytes, block, threads);
  EXPECT_TRUE(s.open_error.ok()) << s.open_error.message();
  EXPECT_EQ(s.status, StreamStatus::ok) << s.error.message();
  std::vector<std::string> names;
  for (std::size_t c : s.table.variables) names.push_back(s.table.column_names[c]);
  Results results;
  const LargeRun run = analyse_moments(s.summary, names, correlation, threads, results);
  Outcome out;
  out.done = run.outcome == LargeOutcome::done;
  out.refusal = std::string(run.what.id);
  out.eigenvalues = results.eigenvalues;
  return out;
}

Outcome exact_run(const std::string& bytes, bool correlation) {
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  EXPECT_TRUE(read_table_text(bytes, {}, {}, *state, names).ok());
  const TableAnalysisRun run = run_table_analysis(*state, correlation, names.variable_names);
  Outcome out;
  out.done = run.run.outcome == AnalysisOutcome::done;
  out.refusal = run.verdict.message_id;
  if (out.done) {
    for (std::size_t k = 1; k <= static_cast<std::size_t>(state->var_count); ++k) {
      out.eigenvalues.push_back(state->eig_val[k]);
    }
  }
  return out;
}

TEST(ScaleFree, EveryScaleGivesTheEigenvaluesOfTheRescaledTable) {
  struct Case {
    const char* what;
    int base, power;  // every value times base^power
    bool covariance_fits;
  };
  const Case cases[] = {
      {"unscaled", 10, 0, true},          {"near 1e153", 10, 153, true},
      {"near 1e140", 10, 140, true},      {"near 1e170", 10, 170, false},
      {"near 1e-170", 10, -170, false},   {"+-1e300", 10, 300, false},
      {"near 1e-160", 10, -160, false},   {"near 1e-150", 10, -150, true},
      {"times 2^1000", 2, 1000, false},   {"times 2^-600", 2, -600, false},
      {"times 2^400", 2, 400, true},
  };
  // Centred on 0, so that "+-1e300" holds values of both signs; a second table far from it.
  const auto base = testing::correlated_rows(120, 4, 0.0, 1.0, 1.0, 7);
  const auto offset = testing::correlated_rows(120, 3, 5.0, 1.0, 1.0, 8);
  for (const auto* table : {&base, &offset}) {
    for (const Case& c : cases) {
      const Quad unit = quad_power(c.base, c.power);
      auto rows = *table;
      for (auto& row : rows)
        for (double& x : row) x = static_cast<double>(static_cast<Quad>(x) * unit);
      const std::string bytes = testing::csv_of(rows);
      const std::string plain = testing::csv_of(*table);
      for (bool correlation : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (correlation ? ", correlation" : ", covariance") +
                     (table == &base ? "" : ", offset 5"));
        const std::vector<Quad> truth = quad_eigenvalues(rows, correlation, unit);
        const Outcome unscaled = exact_run(plain, correlation);
        ASSERT_TRUE(unscaled.done);
        struct Engine {
          const char* what;
          Outcome outcome;
        };
        const Engine engines[] = {{"exact", exact_run(bytes, correlation)},
                                  {"large, blocks of 64", large_run(bytes, correlation, 64, 3)},
                                  {"large, blocks of 4096", large_run(bytes, correlation, 4096, 1)}};
        for (const Engine& e : engines) {
          SCOPED_TRACE(e.what);
          if (!correlation && !c.covariance_fits) {
            EXPECT_FALSE(e.outcome.done);
            EXPECT_EQ(e.outcome.refusal, kCovarianceOutOfRangeText);
            continue;
          }
          ASSERT_TRUE(e.outcome.done) << e.outcome.refusal;
          ASSERT_EQ(e.outcome.eigenvalues.size(), truth.size());
          for (std::size_t k = 0; k < truth.size(); ++k) {
            const double t = static_cast<double>(truth[k]);
            EXPECT_NEAR(e.outcome.eigenvalues[k], t, 1e-12 * std::fabs(t)) << "component " << k + 1;
            // The same table unscaled, its eigenvalues rescaled in quad.
            const Quad rescaled = correlation ? Quad(unscaled.eigenvalues[k])
                                              : Quad(unscaled.eigenvalues[k]) * unit * unit;
            EXPECT_NEAR(e.outcome.eigenvalues[k], static_cast<double>(rescaled),
                        1e-12 * std::fabs(static_cast<double>(rescaled)))
                << "component " << k + 1;
          }
        }
      }
    }
  }
}

TEST(ScaleFree, TheLargestDoubleGivesOneMeanWhateverTheBlocks) {
  // 106 bytes or so: a value at the top of the range beside ordinary ones.
  const std::vector<std::vector<double>> rows = {
      {1.797e308, 1.0}, {-1.797e308, 2.5}, {1.0, 3.0}, {2.0, 4.5}, {1e308, 0.5}, {-3.0, 2.0}};
  Quad sum = 0;
  for (const auto& row : rows) sum += row[0];
  const double mean = static_cast<double>(sum / static_cast<Quad>(rows.size()));
  const std::vector<Quad> truth = quad_eigenvalues(rows, true, 1);
  const std::string bytes = testing::csv_of(rows);
  for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{64}, std::size_t{4096}}) {
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE("block " + std::to_string(block) + ", threads " + std::to_string(threads));
      testing::Streamed s = testing::stream(bytes, block, threads);
      ASSERT_EQ(s.status, StreamStatus::ok);
      EXPECT_NEAR(s.summary.moments.mean[0], mean, 1e-15 * std::fabs(mean));
      const Outcome out = large_run(bytes, true, block, threads);
      ASSERT_TRUE(out.done) << out.refusal;
      for (std::size_t k = 0; k < truth.size(); ++k) {
        const double t = static_cast<double>(truth[k]);
        EXPECT_NEAR(out.eigenvalues[k], t, 1e-12 * std::fabs(t));
      }
    }
  }
}

}  // namespace
}  // namespace tesmera::large
