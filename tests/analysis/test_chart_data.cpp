// What the charts and the printed tables show, checked against facts that hold whatever code
// computes them: an eigenvector's loadings square-sum to its eigenvalue; a loading is the
// correlation of variable and component (times the variable's spread for the covariance kind),
// computed here directly from the data and the scores in long double; the biplot's points are
// one common multiple of the centred scores and reach exactly as far as the arrows; the score
// table reads back to the scores.

#include <gtest/gtest.h>

#include "files/interpretation_listing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/component_text.h"
#include "analysis/label_placement.h"
#include "analysis/loadings.h"
#include "analysis/parallel_analysis.h"
#include "analysis/retention.h"
#include "files/score_table.h"
#include "core/data_names.h"
#include "core/number_text.h"
#include "data_set.h"
#include "results/chart_data.h"
#include "results/results_from_state.h"

namespace tesmera {
namespace {

size_t ix(int i) { return static_cast<size_t>(i); }

// The results record of a state, as the chart window gets it.
Results record(const AnalysisState& state) { return results_from_state(state, {}, DataNames{}); }

using Rows = std::vector<std::vector<double>>;

// Marks of m pupils in n subjects: two abilities and noise, in the subjects' own units.
Rows marks(int m, int n, uint32_t seed) {
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal;
  Rows rows;
  for (int s = 0; s < m; ++s) {
    const double a = normal(engine);
    const double b = normal(engine);
    std::vector<double> row;
    for (int v = 1; v <= n; ++v) {
      const double weight = v <= (n + 1) / 2 ? 0.8 : 0.3;
      row.push_back(50.0 + 3.0 * v + v * (weight * a + (1.0 - weight) * b + 0.5 * normal(engine)));
    }
    rows.push_back(row);
  }
  return rows;
}

struct DataSet {
  const char* name;
  Rows (*rows)();
};

const DataSet kDataSets[] = {
    {"iris", [] { return testing::published_rows("iris"); }},
    {"usarrests", [] { return testing::published_rows("usarrests"); }},
    {"swiss", [] { return testing::published_rows("swiss"); }},
    {"longley", [] { return testing::published_rows("longley"); }},
    {"lifecyclesavings", [] { return testing::published_rows("lifecyclesavings"); }},
    {"marks 40x6", [] { return marks(40, 6, 5); }},
    {"marks 3x2", [] { return marks(3, 2, 9); }},
    {"marks 1000x10", [] { return marks(1000, 10, 21); }},
};

std::unique_ptr<AnalysisState> analysed(const Rows& rows, bool correlation) {
  auto state = std::make_unique<AnalysisState>();
  state->sample_count = static_cast<int16_t>(rows.size());
  state->var_count = static_cast<int16_t>(rows.front().size());
  for (size_t s = 0; s < rows.size(); ++s) {
    for (size_t v = 0; v < rows[s].size(); ++v) state->x_raw[s + 1][v + 1] = rows[s][v];
  }
  state->data_state = kHasData;
  EXPECT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
  return state;
}

long double mean_of(const std::vector<long double>& values) {
  long double sum = 0.0L;
  for (long double x : values) sum += x;
  return sum / static_cast<long double>(values.size());
}

// Pearson correlation and the population standard deviation of `a`, two-pass in long double.
struct Moments {
  long double correlation;
  long double sd_a;
};
Moments moments(const std::vector<long double>& a, const std::vector<long double>& b) {
  const long double ma = mean_of(a);
  const long double mb = mean_of(b);
  long double saa = 0.0L, sbb = 0.0L, sab = 0.0L;
  for (size_t i = 0; i < a.size(); ++i) {
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
    sab += (a[i] - ma) * (b[i] - mb);
  }
  return {sab / std::sqrt(saa * sbb), std::sqrt(saa / static_cast<long double>(a.size()))};
}

std::vector<long double> column(const DataTable& table, int m, int c) {
  std::vector<long double> values;
  for (int s = 1; s <= m; ++s) values.push_back(table[ix(s)][ix(c)]);
  return values;
}

struct Case {
  const DataSet* data;
  bool correlation;
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.data->name) + (info.param.correlation ? "_r" : "_s");
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const DataSet& data : kDataSets) {
    for (bool correlation : {false, true}) cases.push_back({&data, correlation});
  }
  return cases;
}

class ChartDataOnData : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    rows_ = GetParam().data->rows();
    ASSERT_FALSE(rows_.empty());
    state_ = analysed(rows_, GetParam().correlation);
    ASSERT_EQ(state_->data_state, kHasResults);
    n_ = state_->var_count;
    m_ = state_->sample_count;
  }
  Rows rows_;
  std::unique_ptr<AnalysisState> state_;
  int n_ = 0;
  int m_ = 0;
};

TEST_P(ChartDataOnData, LoadingsSquareSumToTheEigenvalues) {
  const Loadings loadings = compute_loadings(*state_);
  ASSERT_EQ(loadings.var_count, n_);
  ASSERT_EQ(loadings.component_count, n_);
  const double largest = state_->eig_val[1];
  for (int k = 1; k <= n_; ++k) {
    long double sum = 0.0L;
    for (int v = 1; v <= n_; ++v) sum += static_cast<long double>(loadings.at(v, k)) * loadings.at(v, k);
    const double eigenvalue = std::max(0.0, state_->eig_val[ix(k)]);
    EXPECT_NEAR(static_cast<double>(sum), eigenvalue, 1e-12 * largest) << "component " << k;
  }
  // Over the components, a variable's squared loadings add up to its variance (1 for the
  // correlation kind), the diagonal of V Λ Vᵀ = S.
  for (int v = 1; v <= n_; ++v) {
    long double sum = 0.0L;
    for (int k = 1; k <= n_; ++k) sum += static_cast<long double>(loadings.at(v, k)) * loadings.at(v, k);
    const long double sd = moments(column(state_->x_raw, m_, v), column(state_->x_raw, m_, 1)).sd_a;
    const long double expected = GetParam().correlation ? 1.0L : sd * sd;
    EXPECT_NEAR(static_cast<double>(sum / expected), 1.0, 1e-10) << "variable " << v;
    // The communality of all n components is that variance; of the first K, K terms of it.
    EXPECT_NEAR(static_cast<double>(communalities(loadings, n_)[ix(v)] / expected), 1.0, 1e-10)
        << "variable " << v;
    for (int k = 0; k <= n_ + 1; ++k) {
      long double part = 0.0L;
      for (int j = 1; j <= std::min(k, n_); ++j) part += static_cast<long double>(loadings.at(v, j)) * loadings.at(v, j);
      EXPECT_NEAR(communalities(loadings, k)[ix(v)], static_cast<double>(part), 1e-14 * static_cast<double>(expected))
          << "variable " << v << ", K " << k;
    }
  }
}

TEST_P(ChartDataOnData, LoadingIsTheCorrelationOfVariableAndComponent) {
  const Loadings loadings = compute_loadings(*state_);
  // The correlation kind's scores come from the standardised values, the covariance kind's
  // from the raw values: a correlation does not see the centring, and the covariance kind's
  // loading is in the variable's units, so it is the correlation times the variable's spread.
  const DataTable& source = GetParam().correlation ? state_->x_std : state_->x_raw;
  for (int k = 1; k <= n_; ++k) {
    // A component with almost no variance has scores that are mostly rounding.
    if (state_->eig_val[ix(k)] < 1e-8 * state_->eig_val[1]) continue;
    const std::vector<long double> score = column(state_->pc_score, m_, k);
    for (int v = 1; v <= n_; ++v) {
      const Moments mo = moments(column(source, m_, v), score);
      const long double expected = GetParam().correlation ? mo.correlation : mo.correlation * mo.sd_a;
      const double spread = GetParam().correlation ? 1.0 : static_cast<double>(mo.sd_a);
      EXPECT_NEAR(loadings.at(v, k), static_cast<double>(expected), 1e-9 * spread)
          << "variable " << v << ", component " << k;
      // Beside it, for both kinds, the correlation itself.
      EXPECT_NEAR(loadings.correlation[ix(v)][ix(k)], static_cast<double>(mo.correlation), 1e-9)
          << "variable " << v << ", component " << k;
    }
  }
}

TEST_P(ChartDataOnData, BiplotPointsAreOneMultipleOfTheCentredScores) {
  for (auto [pc_x, pc_y] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{1, n_}}) {
    SCOPED_TRACE(::testing::Message() << "pair " << pc_x << "," << pc_y);
    const BiplotData data = biplot_data(record(*state_), pc_x, pc_y);
    ASSERT_EQ(data.arrows.size(), ix(n_));
    ASSERT_EQ(data.scores.size(), ix(m_));
    double reach = 0.0;
    for (int v = 1; v <= n_; ++v) {
      const PlotPoint tip = data.arrows[ix(v - 1)];
      const double lx = state_->eig_vec[ix(v)][ix(pc_x)] * std::sqrt(state_->eig_val[ix(pc_x)]);
      const double ly = state_->eig_vec[ix(v)][ix(pc_y)] * std::sqrt(state_->eig_val[ix(pc_y)]);
      EXPECT_DOUBLE_EQ(tip.x, lx) << v;
      EXPECT_DOUBLE_EQ(tip.y, ly) << v;
      reach = std::max({reach, std::abs(lx), std::abs(ly)});
    }
    EXPECT_DOUBLE_EQ(data.reach, reach);

    // The centre the points are taken from: the scores' means for the covariance kind; the
    // correlation kind's scores are centred already and are not moved.
    const long double cx = GetParam().correlation ? 0.0L : mean_of(column(state_->pc_score, m_, pc_x));
    const long double cy = GetParam().correlation ? 0.0L : mean_of(column(state_->pc_score, m_, pc_y));
    EXPECT_EQ(data.centred, !GetParam().correlation);
    // One factor for every point and both axes: the largest centred coordinate decides it.
    long double farthest = 0.0L;
    for (int s = 1; s <= m_; ++s) {
      farthest = std::max({farthest, std::abs(state_->pc_score[ix(s)][ix(pc_x)] - cx),
                           std::abs(state_->pc_score[ix(s)][ix(pc_y)] - cy)});
    }
    const long double factor = static_cast<long double>(reach) / farthest;
    double farthest_point = 0.0;
    for (int s = 1; s <= m_; ++s) {
      const PlotPoint p = data.scores[ix(s - 1)];
      const long double ex = factor * (state_->pc_score[ix(s)][ix(pc_x)] - cx);
      const long double ey = factor * (state_->pc_score[ix(s)][ix(pc_y)] - cy);
      EXPECT_NEAR(p.x, static_cast<double>(ex), 1e-9 * reach) << s;
      EXPECT_NEAR(p.y, static_cast<double>(ey), 1e-9 * reach) << s;
      farthest_point = std::max({farthest_point, std::abs(p.x), std::abs(p.y)});
    }
    // Within the arrows' range, and reaching it.
    EXPECT_LE(farthest_point, reach * (1.0 + 1e-15));
    EXPECT_NEAR(farthest_point, reach, 1e-13 * reach);
  }
}

// The score plot's points, raw or with their means subtracted. The centred covariance scores
// are the deviations from the data's means times the eigenvectors, computed here from the data
// in long double; the raw ones are the scores as the run left them.
TEST_P(ChartDataOnData, ScorePlotPointsRawOrCentred) {
  const int pc_y = std::min(3, n_);
  for (bool centre : {false, true}) {
    SCOPED_TRACE(centre ? "centred" : "raw");
    const ScorePlotData data = score_plot_data(record(*state_), 1, pc_y, centre);
    EXPECT_EQ(data.centred, centre);
    ASSERT_EQ(data.points.size(), ix(m_));
    const DataTable& source = GetParam().correlation ? state_->x_std : state_->x_raw;
    // Standardised values have mean 0 already, up to rounding: centred alike.
    std::vector<long double> means(ix(n_ + 1), 0.0L);
    for (int v = 1; v <= n_; ++v) means[ix(v)] = mean_of(column(source, m_, v));
    double spread = 0.0;
    for (int s = 1; s <= m_; ++s) {
      spread = std::max({spread, std::abs(state_->pc_score[ix(s)][1]),
                         std::abs(state_->pc_score[ix(s)][ix(pc_y)])});
    }
    for (int s = 1; s <= m_; ++s) {
      const PlotPoint p = data.points[ix(s - 1)];
      if (!centre) {
        EXPECT_EQ(p.x, state_->pc_score[ix(s)][1]) << s;
        EXPECT_EQ(p.y, state_->pc_score[ix(s)][ix(pc_y)]) << s;
        continue;
      }
      long double ex = 0.0L;
      long double ey = 0.0L;
      for (int v = 1; v <= n_; ++v) {
        const long double d = source[ix(s)][ix(v)] - means[ix(v)];
        ex += d * state_->eig_vec[ix(v)][1];
        ey += d * state_->eig_vec[ix(v)][ix(pc_y)];
      }
      EXPECT_NEAR(p.x, static_cast<double>(ex), 1e-9 * spread) << s;
      EXPECT_NEAR(p.y, static_cast<double>(ey), 1e-9 * spread) << s;
    }
    if (centre) {
      const PlotPoint mean = mean_scores(record(*state_), 1, pc_y);
      EXPECT_EQ(data.shift, mean);
      EXPECT_NEAR(mean.x, static_cast<double>(mean_of(column(state_->pc_score, m_, 1))), 1e-12 * spread);
    } else {
      EXPECT_EQ(data.shift, PlotPoint{});
    }
  }
}

TEST_P(ChartDataOnData, ScoreTableReadsBackToTheScores) {
  DataNames names = default_names(m_, n_);
  names.sample_labels[0] = "a\tb";  // a tab would start another field
  const std::string text = score_table_text(*state_, names);
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::vector<std::string>> table;
  std::stringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    table.push_back(fields);
  }
  ASSERT_EQ(table.size(), ix(m_ + 1));
  ASSERT_EQ(table[0].size(), ix(n_ + 1));
  EXPECT_EQ(table[0][0], "サンプル");
  for (int k = 1; k <= n_; ++k) EXPECT_EQ(table[0][ix(k)], "主成分" + std::to_string(k));
  EXPECT_EQ(table[1][0], "a b");
  for (int s = 1; s <= m_; ++s) {
    ASSERT_EQ(table[ix(s)].size(), ix(n_ + 1)) << s;
    if (s > 1) {
      EXPECT_EQ(table[ix(s)][0], std::to_string(s));
    }
    for (int k = 1; k <= n_; ++k) {
      const std::string& field = table[ix(s)][ix(k)];
      double value = 0.0;
      const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      ASSERT_EQ(ec, std::errc()) << field;
      ASSERT_EQ(end, field.data() + field.size()) << field;
      const double score = state_->pc_score[ix(s)][ix(k)];
      // Fifteen significant digits: within half a unit of the fifteenth.
      EXPECT_LE(std::abs(value - score), 5e-15 * std::abs(score)) << field;
      // And the program reads it as the same number and writes it the same way again.
      EXPECT_EQ(parse_leading_number(field), value) << field;
      EXPECT_EQ(real_to_text(value), field);
    }
  }
}

TEST_P(ChartDataOnData, KaiserLineIsTheMeanEigenvalueOrOne) {
  // The mean eigenvalue is the mean variance: trace S / n, from the data directly.
  long double total = 0.0L;
  for (int v = 1; v <= n_; ++v) {
    const long double sd = moments(column(state_->x_raw, m_, v), column(state_->x_raw, m_, 1)).sd_a;
    total += sd * sd;
  }
  const double expected = GetParam().correlation ? 1.0 : static_cast<double>(total / n_);
  EXPECT_NEAR(kaiser_level(*state_), expected, 1e-12 * expected);
  int above = 0;
  // Above the line by more than its rounding: 1e-12 of it.
  for (int k = 1; k <= n_; ++k)
    above += state_->eig_val[ix(k)] > kaiser_level(*state_) * (1.0 + 1e-12) ? 1 : 0;
  EXPECT_EQ(kaiser_count(*state_), above);
  EXPECT_GE(kaiser_count(*state_), 1);  // the largest eigenvalue is above the mean
}

INSTANTIATE_TEST_SUITE_P(RealAndMadeData, ChartDataOnData, ::testing::ValuesIn(all_cases()),
                         case_name);

// A state as a run leaves it, written out by hand: eigenvalues in rank order with their sum at
// index 0, unit eigenvectors.
std::unique_ptr<AnalysisState> made_state(int16_t kind, const std::vector<double>& eigenvalues) {
  auto state = std::make_unique<AnalysisState>();
  const int n = static_cast<int>(eigenvalues.size());
  state->var_count = static_cast<int16_t>(n);
  state->sample_count = 2;
  state->matrix_kind = kind;
  state->data_state = kHasResults;
  for (int k = 1; k <= n; ++k) {
    state->eig_val[ix(k)] = eigenvalues[ix(k - 1)];
    state->eig_val[0] += eigenvalues[ix(k - 1)];
    state->eig_vec[ix(k)][ix(k)] = 1.0;
  }
  return state;
}

TEST(ChartData, NegativeEigenvalueGivesZeroLoadingsAndANote) {
  // A singular matrix's smallest eigenvalue can come out a little below 0.
  auto state = made_state(kCovariance, {4.0, 1.0, -3e-17});
  state->eig_vec[1][3] = 0.6;  // a column of a rotated basis: no NaN may come from sqrt(-x)
  state->eig_vec[2][3] = 0.8;
  state->eig_vec[3][3] = 0.0;
  const Loadings loadings = compute_loadings(*state);
  EXPECT_FALSE(loadings.zeroed[1]);
  EXPECT_FALSE(loadings.zeroed[2]);
  EXPECT_TRUE(loadings.zeroed[3]);
  for (int v = 1; v <= 3; ++v) EXPECT_EQ(loadings.at(v, 3), 0.0) << v;
  EXPECT_EQ(loadings.at(1, 1), 2.0);  // sqrt(4) exactly
  EXPECT_EQ(loadings.at(2, 2), 1.0);
  const std::string text = loadings_listing(state->matrix_kind, loadings, default_names(2, 3), Texts());
  EXPECT_NE(text.find("主成分3 の固有値は負"), std::string::npos) << text;
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  EXPECT_EQ(text.find("主成分2 の固有値は負"), std::string::npos) << text;
  // The arrows of that component have no length either.
  const BiplotData data = biplot_data(record(*state), 1, 3);
  for (const PlotPoint& tip : data.arrows) EXPECT_EQ(tip.y, 0.0);
}

TEST(ChartData, LoadingsTableNamesTheVariablesAndReadsBack) {
  auto state = made_state(kCorrelation, {2.25, 0.75});
  const double r = std::sqrt(0.5);
  state->eig_vec[1][1] = r;
  state->eig_vec[2][1] = r;
  state->eig_vec[1][2] = r;
  state->eig_vec[2][2] = -r;
  DataNames names = default_names(2, 2);
  names.variable_names = {"身長", "体重\n(kg)"};
  const std::string text = loadings_listing(state->matrix_kind, compute_loadings(*state), names, Texts());
  std::stringstream lines(text);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(lines, line)) got.push_back(line);
  ASSERT_EQ(got.size(), 4u) << text;
  EXPECT_NE(got[0].find("相関行列"), std::string::npos);
  EXPECT_EQ(got[1], "変数\t主成分1\t主成分2");
  // L = r * sqrt(λ): 1.5 r and ±0.5 sqrt(3) r, to fifteen digits.
  const double l11 = 1.5 * r;
  const double l12 = std::sqrt(0.75) * r;
  EXPECT_EQ(got[2], "身長\t" + real_to_text(l11) + "\t" + real_to_text(l12));
  EXPECT_EQ(got[3], "体重 (kg)\t" + real_to_text(l11) + "\t" + real_to_text(-l12));
}

TEST(ChartData, RetentionCounts) {
  struct Row {
    const char* name;
    int16_t kind;
    std::vector<double> eigenvalues;
    std::vector<double> line;  // empty: the line was not drawn
    double kaiser_level;
    int kaiser;
    std::optional<int> parallel;
  };
  const Row rows[] = {
      {"correlation, one above 1", kCorrelation, {2.5, 1.0, 0.5}, {1.4, 1.0, 0.7}, 1.0, 1, 1},
      {"exactly on the line is not above", kCorrelation, {1.5, 1.0, 0.5}, {1.5, 0.9, 0.6}, 1.0, 1, 0},
      {"the count stops at the first below", kCorrelation, {2.0, 0.6, 0.4}, {1.5, 0.7, 0.3}, 1.0, 1, 1},
      {"all above", kCorrelation, {1.6, 1.4}, {1.2, 0.8}, 1.0, 2, 2},
      {"covariance: the mean eigenvalue", kCovariance, {6.0, 2.0, 1.0, 1.0}, {5.0, 2.5, 1.0, 0.5}, 2.5, 1, 1},
      {"covariance, ties at the mean", kCovariance, {3.0, 3.0}, {2.0, 1.0}, 3.0, 0, 2},
      {"no line", kCovariance, {5.0, 1.0}, {}, 3.0, 1, std::nullopt},
      // Within rounding of the line is on it: one ulp either side of 1 does not count, 1e-9
      // above does.
      {"an ulp above 1 is on the line", kCorrelation, {1.5, std::nextafter(1.0, 2.0), 0.5},
       {1.4, 0.9, 0.6}, 1.0, 1, 2},
      {"an ulp below 1 is on the line", kCorrelation, {1.5, std::nextafter(1.0, 0.0), 0.5},
       {1.4, 0.9, 0.6}, 1.0, 1, 2},
      {"1e-9 above 1 counts", kCorrelation, {1.5, 1.0 + 1e-9, 0.5}, {1.4, 0.9, 0.6}, 1.0, 2, 2},
      // 0.7 + 0.7 + 0.7 = 2.0999999999999996, whose third is an ulp below 0.7.
      {"equal variances, the mean an ulp below them", kCovariance, {0.7, 0.7, 0.7},
       {0.6, 0.5, 0.4}, 0.6999999999999998, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto state = made_state(row.kind, row.eigenvalues);
    EXPECT_EQ(kaiser_level(*state), row.kaiser_level);
    EXPECT_EQ(kaiser_count(*state), row.kaiser);
    ParallelAnalysisResult line;
    if (!row.line.empty()) {
      line.status = AnalysisOutcome::done;
      line.var_count = static_cast<int>(row.line.size());
      for (size_t k = 0; k < row.line.size(); ++k) line.threshold[k + 1] = row.line[k];
    }
    EXPECT_EQ(parallel_count(*state, line), row.parallel);
    const std::string text = retention_listing(eigen_summary(*state), &line, Texts());
    EXPECT_NE(text.find("カイザー基準"), std::string::npos);
    EXPECT_NE(text.find(": " + std::to_string(row.kaiser) + "\n"), std::string::npos) << text;
  }
  // A line of other results (another count of variables), or one that was cancelled, gives no
  // count.
  auto state = made_state(kCorrelation, {2.0, 1.0, 0.5});
  ParallelAnalysisResult line;
  line.status = AnalysisOutcome::done;
  line.var_count = 2;
  EXPECT_EQ(parallel_count(*state, line), std::nullopt);
  line.var_count = 3;
  line.status = AnalysisOutcome::cancelled;
  EXPECT_EQ(parallel_count(*state, line), std::nullopt);
}

TEST(ChartData, CumulativeCountAndTheDefaultNumberOfComponents) {
  struct Row {
    const char* name;
    std::vector<double> eigenvalues;
    int cumulative;
  };
  // Contributions as the run computes them: eigenvalue over their sum, added up in order.
  const Row rows[] = {
      {"the first alone", {9.0, 0.6, 0.4}, 1},
      {"exactly 80 % is enough", {4.0, 0.5, 0.5}, 1},
      {"two needed", {5.0, 3.5, 1.5}, 2},
      {"just below 80 % after two", {4.0, 3.9, 2.1}, 3},
      {"equal eigenvalues need four of five", {1.0, 1.0, 1.0, 1.0, 1.0}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto state = made_state(kCorrelation, row.eigenvalues);
    for (int k = 1; k <= state->var_count; ++k) {
      state->contrib[ix(k)] = state->eig_val[ix(k)] / state->eig_val[0];
      state->cum_contrib[ix(k)] = state->cum_contrib[ix(k - 1)] + state->contrib[ix(k)];
    }
    EXPECT_EQ(cumulative_count(*state), row.cumulative);
    EXPECT_NE(retention_listing(eigen_summary(*state), nullptr, Texts()).find("累積寄与率 80% 以上: " + std::to_string(row.cumulative) + "\n"),
              std::string::npos);
    const RetentionCounts counts = retention_counts(*state, {});
    EXPECT_EQ(counts.cumulative80, row.cumulative);
    EXPECT_EQ(counts.kaiser, kaiser_count(*state));
    EXPECT_EQ(counts.parallel, std::nullopt);
  }
  // Rounding that leaves the last cumulative contribution below the share still counts all.
  auto state = made_state(kCorrelation, {1.0, 1.0});
  state->cum_contrib[1] = 0.5;
  state->cum_contrib[2] = 0.79;
  EXPECT_EQ(cumulative_count(*state), 2);

  struct Default {
    std::optional<int> parallel;
    int kaiser;
    int n;
    bool rotation;
    int expected;
  };
  const Default defaults[] = {
      {3, 1, 5, false, 3}, {3, 1, 5, true, 3},   // the parallel-analysis count
      {0, 0, 5, false, 1}, {0, 2, 5, true, 2},   // at least 1, at least 2 to rotate
      {1, 3, 4, true, 2},  {std::nullopt, 3, 4, false, 3},  // no line: the Kaiser count
      {std::nullopt, 0, 2, true, 2}, {7, 1, 4, false, 4},   // never more than n
  };
  for (const Default& d : defaults) {
    RetentionCounts counts;
    counts.parallel = d.parallel;
    counts.kaiser = d.kaiser;
    EXPECT_EQ(default_components(counts, d.n, d.rotation), d.expected)
        << d.parallel.value_or(-1) << " " << d.kaiser << " " << d.n << " " << d.rotation;
  }
}

TEST(ChartData, ParallelCountOfRealLine) {
  // Two abilities behind 200 x 6 marks stand out from noise; the rest do not.
  auto state = analysed(marks(200, 6, 5), true);
  const ParallelAnalysisResult line = parallel_analysis(*state);
  ASSERT_EQ(line.status, AnalysisOutcome::done);
  const std::optional<int> count = parallel_count(*state, line);
  ASSERT_TRUE(count.has_value());
  for (int k = 1; k <= *count; ++k) EXPECT_GT(state->eig_val[ix(k)], line.threshold[ix(k)]) << k;
  if (*count < 6) {
    EXPECT_LE(state->eig_val[ix(*count + 1)], line.threshold[ix(*count + 1)]);
  }
  EXPECT_GE(*count, 1);
  EXPECT_LT(*count, 6);
  EXPECT_NE(retention_listing(eigen_summary(*state), &line, Texts()).find(parallel_caption(line).japanese() + ": " + std::to_string(*count)),
            std::string::npos);
}

TEST(ChartData, CaptionsAndTitles) {
  struct Title {
    double contrib;
    const char* expected;
  };
  // One decimal, the exact binary value rounded to nearest (ties to even, as 93.75 and 6.25
  // are exactly representable).
  const Title titles[] = {{0.9375, "主成分1 (93.8%)"}, {0.0625, "主成分1 (6.2%)"},
                          {1.0, "主成分1 (100.0%)"},   {0.0, "主成分1 (0.0%)"},
                          {0.12349, "主成分1 (12.3%)"}, {0.00049, "主成分1 (0.0%)"},
                          {0.99951, "主成分1 (100.0%)"}};
  for (const Title& t : titles) {
    AnalysisState state;
    state.contrib[1] = t.contrib;
    EXPECT_EQ(component_title(state, 1).japanese(), t.expected) << t.contrib;
  }
  struct Kaiser {
    int16_t kind;
    double sum;
    int n;
    const char* expected;
  };
  const Kaiser kaisers[] = {
      {kCorrelation, 4.0, 4, "カイザー基準 (固有値 1)"},
      {kCovariance, 2.85, 4, "カイザー基準 (固有値の平均 0.7125)"},
      {kCovariance, 123456.0, 2, "カイザー基準 (固有値の平均 6.173e+04)"},
      {kCovariance, 3.0, 3, "カイザー基準 (固有値の平均 1)"},
  };
  for (const Kaiser& k : kaisers) {
    AnalysisState state;
    state.matrix_kind = k.kind;
    state.var_count = static_cast<int16_t>(k.n);
    state.eig_val[0] = k.sum;
    EXPECT_EQ(kaiser_caption(state).japanese(), k.expected);
  }
  ParallelAnalysisResult line;
  line.percent = 95;
  line.draws = 1000;
  line.seed = 18446744073709551615ull;
  EXPECT_EQ(parallel_caption(line).japanese(), "平行分析 (95パーセンタイル, 乱数 1000組, 種 18446744073709551615)");
  EXPECT_EQ(matrix_kind_name(kCorrelation), "相関行列");
  EXPECT_EQ(matrix_kind_name(kCovariance), "分散共分散行列");

  const struct {
    const char* in;
    const char* out;
  } fields[] = {{"a\tb", "a b"}, {"a\r\nb", "a  b"}, {"身長", "身長"}, {"", ""}, {"x y", "x y"}};
  for (const auto& f : fields) EXPECT_EQ(table_field(f.in), f.out) << f.in;
}

TEST(ChartData, BiplotOfComponentsOutsideTheResultsIsEmpty) {
  auto state = analysed(marks(10, 3, 4), false);
  for (auto [pc_x, pc_y] : {std::pair{0, 1}, std::pair{1, 4}, std::pair{11, 2}}) {
    const BiplotData data = biplot_data(record(*state), pc_x, pc_y);
    EXPECT_TRUE(data.arrows.empty()) << pc_x << "," << pc_y;
    EXPECT_TRUE(data.scores.empty()) << pc_x << "," << pc_y;
    EXPECT_TRUE(score_plot_data(record(*state), pc_x, pc_y, true).points.empty()) << pc_x << "," << pc_y;
    EXPECT_EQ(mean_scores(record(*state), pc_x, pc_y), PlotPoint{}) << pc_x << "," << pc_y;
  }
}

// A record of n variables and `kept` rows, every one held: row i's score on component k is
// (i % 97) - 48 + k, the loadings those of an identity basis times the root of its eigenvalue.
Results held_rows(std::size_t n, std::uint64_t kept, bool correlation) {
  Results r;
  r.engine = ResultsEngine::large;
  r.correlation = correlation;
  r.n = n;
  r.sample_count = kept;
  for (std::size_t v = 0; v < n; ++v) {
    r.variable_names.push_back(prefixed_number("v", static_cast<long long>(v + 1)));
    r.eigenvalues.push_back(static_cast<double>(4 * (n - v)));
    r.contributions.push_back(1.0 / static_cast<double>(n));
    r.cumulative.push_back(static_cast<double>(v + 1) / static_cast<double>(n));
    r.score_means.push_back(100.0 + static_cast<double>(v));  // of every row, not the drawn
    for (std::size_t k = 0; k < n; ++k) r.eigenvectors.push_back(v == k ? 1.0 : 0.0);
  }
  r.dispersion = r.eigenvectors;
  for (std::uint64_t i = 0; i < kept; ++i) {
    r.scores.rows.push_back(i);
    r.scores.labels.push_back(prefixed_number("r", static_cast<long long>(i + 1)));
    for (std::size_t k = 0; k < n; ++k) {
      r.scores.values.push_back(static_cast<double>(i % 97) - 48.0 + static_cast<double>(k));
    }
  }
  return r;
}

// Beyond kMaxPlotPoints rows the charts draw the plot sample, the means subtracted are those of
// every row, the biplot is scaled to the drawn rows and has an arrow for every variable, however
// many; within it every row is drawn.
TEST(ChartData, PlotsOfManyRowsDrawTheSample) {
  for (const std::uint64_t kept : {std::uint64_t{4000}, std::uint64_t{20000}}) {
    SCOPED_TRACE(kept);
    const Results r = held_rows(14, kept, false);
    const ScorePlotData data = score_plot_data(r, 2, 13, true);
    const std::vector<std::uint64_t> sample = plot_sample(kept);
    ASSERT_EQ(data.points.size(), sample.size());
    EXPECT_EQ(data.drawn.sampled(), kept > kMaxPlotPoints);
    EXPECT_EQ(data.drawn.kept, kept);
    EXPECT_EQ(data.shift, (PlotPoint{101.0, 112.0}));
    for (size_t i = 0; i < sample.size(); ++i) {
      ASSERT_EQ(r.scores.rows[data.drawn.rows[i]], sample[i]);
      EXPECT_EQ(data.points[i].x, r.score(data.drawn.rows[i], 1) - 101.0);
      EXPECT_EQ(data.points[i].y, r.score(data.drawn.rows[i], 12) - 112.0);
    }
    const BiplotData biplot = biplot_data(r, 1, 2);
    ASSERT_EQ(biplot.arrows.size(), 14u);
    EXPECT_EQ(biplot.arrows[0], (PlotPoint{std::sqrt(56.0), 0.0}));
    EXPECT_EQ(biplot.arrows[13], (PlotPoint{0.0, 0.0}));
    double farthest = 0.0;
    for (size_t i : biplot.drawn.rows) {
      farthest = std::max({farthest, std::abs(r.score(i, 0) - 100.0), std::abs(r.score(i, 1) - 101.0)});
    }
    EXPECT_EQ(biplot.scale, std::sqrt(56.0) / farthest);
    ASSERT_EQ(biplot.scores.size(), sample.size());
  }
}

// The copied scores are those of every held row, each headed by its label.
TEST(ChartData, ScoreTableOfTheRecordHasEveryHeldRow) {
  const Results r = held_rows(3, 6000, true);
  const std::string text = score_table_text(r);
  std::istringstream lines(text);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "サンプル\t主成分1\t主成分2\t主成分3");
  std::uint64_t row = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string label;
    std::getline(fields, label, '\t');
    ASSERT_EQ(label, "r" + std::to_string(row + 1));
    for (std::size_t k = 0; k < 3; ++k) {
      std::string field;
      ASSERT_TRUE(std::getline(fields, field, '\t'));
      EXPECT_EQ(std::stod(field), r.score(row, k));
    }
    ++row;
  }
  EXPECT_EQ(row, 6000u);
}

TEST(ChartData, ScoreTitleSaysWhetherTheMeansWereSubtracted) {
  EXPECT_EQ(score_chart_title(kCovariance, false), "主成分得点 (分散共分散行列, 平均を引かない得点)");
  EXPECT_EQ(score_chart_title(kCovariance, true), "主成分得点 (分散共分散行列, 平均を引いた得点)");
  EXPECT_EQ(score_chart_title(kCorrelation, false), "主成分得点 (相関行列)");
  EXPECT_EQ(score_chart_title(kCorrelation, true), "主成分得点 (相関行列)");
}

// --- label placement -------------------------------------------------------------------------

LabelBox box_at(double left, double top, double width, double height) {
  return {left, top, left + width, top + height};
}

LabelBox around(PlotPoint p, double half) { return {p.x - half, p.y - half, p.x + half, p.y + half}; }

// What every placement must keep, whatever the scene: shown labels inside the area, apart from
// one another by the padding, off the arrowheads, required ones shown, and a leader exactly for
// a label set off from its first ring, ending on its box.
void expect_sound(const std::vector<LabelRequest>& labels, const LabelScene& scene,
                  const std::vector<PlacedLabel>& placed, const LabelRules& rules = {}) {
  ASSERT_EQ(placed.size(), labels.size());
  for (size_t i = 0; i < placed.size(); ++i) {
    const PlacedLabel& a = placed[i];
    if (labels[i].required) {
      EXPECT_TRUE(a.shown) << "required label " << i;
    }
    if (!a.shown) continue;
    EXPECT_NEAR(a.box.width(), labels[i].width, 1e-9);
    EXPECT_NEAR(a.box.height(), labels[i].height, 1e-9);
    EXPECT_GE(a.box.left, scene.area.left) << i;
    EXPECT_LE(a.box.right, scene.area.right) << i;
    EXPECT_GE(a.box.top, scene.area.top) << i;
    EXPECT_LE(a.box.bottom, scene.area.bottom) << i;
    for (const LabelBox& head : scene.keep_clear) EXPECT_FALSE(boxes_overlap(a.box, head)) << i;
    for (size_t j = i + 1; j < placed.size(); ++j) {
      if (!placed[j].shown) continue;
      const LabelBox& b = placed[j].box;
      // Apart by twice the padding: "17" and "6" never read as "176".
      const double gap_x = std::max(b.left - a.box.right, a.box.left - b.right);
      const double gap_y = std::max(b.top - a.box.bottom, a.box.top - b.bottom);
      EXPECT_GE(std::max(gap_x, gap_y), 2.0 * rules.padding - 1e-9) << i << " and " << j;
    }
    const double dx = std::max({a.box.left - labels[i].anchor.x, 0.0, labels[i].anchor.x - a.box.right});
    const double dy = std::max({a.box.top - labels[i].anchor.y, 0.0, labels[i].anchor.y - a.box.bottom});
    const double distance = std::hypot(dx, dy);
    const double first = labels[i].clearance >= 0.0 ? labels[i].clearance : rules.first_distance;
    EXPECT_GE(distance, first - 1e-9) << "label " << i << " covers its anchor";
    EXPECT_EQ(a.leader, distance > first + 1e-6) << i;
    if (a.leader) {
      EXPECT_EQ(a.leader_from, labels[i].anchor);
      EXPECT_NEAR(std::hypot(a.leader_to.x - labels[i].anchor.x, a.leader_to.y - labels[i].anchor.y),
                  distance, 1e-9);
    }
  }
}

TEST(LabelPlacement, NeighboursNeverRunTogether) {
  // "17" and "6" beside points 9 pixels apart on one line: the second may not start where the
  // first ends.
  const LabelScene scene{box_at(0, 0, 400, 300), {}, {around({100, 100}, 3.5), around({109, 100}, 3.5)}, {}};
  const std::vector<LabelRequest> labels = {{{100, 100}, 14, 12, {}, false},
                                            {{109, 100}, 7, 12, {}, false}};
  const std::vector<PlacedLabel> placed = place_labels(labels, scene);
  expect_sound(labels, scene, placed);
  EXPECT_TRUE(placed[0].shown);
  EXPECT_TRUE(placed[1].shown);
  // Both next to their points, neither over a point.
  for (const PlacedLabel& p : placed) {
    EXPECT_FALSE(p.leader);
    for (const LabelBox& marker : scene.avoid) EXPECT_FALSE(boxes_overlap(p.box, marker));
  }
  // Alone, a label takes its preferred spot: up and to the right of its point.
  const std::vector<PlacedLabel> alone = place_labels({labels[0]}, LabelScene{scene.area, {}, {}, {}});
  EXPECT_GT(alone[0].box.left, 100.0);
  EXPECT_LT(alone[0].box.bottom, 100.0);
}

TEST(LabelPlacement, ArrowNamesGoBeyondTheTipAndOffThePoints) {
  // An arrow from the middle to the right, its tip among points: the name goes on past the tip
  // where no point is, and clear of every arrowhead.
  const PlotPoint origin{200, 150};
  const PlotPoint tip{300, 150};
  LabelScene scene{box_at(0, 0, 400, 300), {around(tip, 6.0), around({200, 50}, 6.0)}, {}, {}};
  scene.avoid_lines = {{origin, tip}, {origin, {200, 50}}};
  for (PlotPoint p : {PlotPoint{312, 150}, PlotPoint{318, 146}, PlotPoint{310, 140}}) {
    scene.avoid.push_back(around(p, 3.5));
  }
  const std::vector<LabelRequest> labels = {{tip, 30, 14, {100, 0}, true},
                                            {{200, 50}, 30, 14, {0, -100}, true}};
  const std::vector<PlacedLabel> placed = place_labels(labels, scene);
  expect_sound(labels, scene, placed);
  for (const LabelBox& point : scene.avoid) {
    EXPECT_FALSE(boxes_overlap(placed[0].box, point));
  }
  for (const LabelSegment& shaft : scene.avoid_lines) {
    EXPECT_FALSE(segment_crosses(shaft, placed[0].box));
    EXPECT_FALSE(segment_crosses(shaft, placed[1].box));
  }
  EXPECT_GT(placed[0].box.left, tip.x - 1.0);  // beyond the tip, not back along the shaft
  EXPECT_LT(placed[1].box.bottom, 50.0);       // above the upward arrow's tip
}

TEST(LabelPlacement, CrowdedScenesStaySound) {
  // Random clouds of points with arrows through them, from sparse to packed; the area also
  // shrinks to less than a label.
  std::mt19937 engine(11);
  const struct {
    int points;
    int arrows;
    double size;
  } scenes[] = {{10, 2, 400}, {60, 4, 400}, {200, 10, 400}, {200, 6, 150}, {30, 3, 40}, {5, 2, 12}};
  for (const auto& sc : scenes) {
    SCOPED_TRACE(::testing::Message() << sc.points << " points, " << sc.arrows << " arrows in " << sc.size);
    std::normal_distribution<double> spread(sc.size / 2.0, sc.size / 6.0);
    LabelScene scene{box_at(0, 0, sc.size, sc.size * 0.75), {}, {}, {}};
    std::vector<LabelRequest> labels;
    const PlotPoint origin{sc.size / 2.0, sc.size * 0.375};
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    for (int a = 0; a < sc.arrows; ++a) {
      const double t = angle(engine);
      const PlotPoint tip{origin.x + 0.35 * sc.size * std::cos(t), origin.y + 0.3 * sc.size * std::sin(t)};
      scene.keep_clear.push_back(around(tip, 5.5));
      scene.avoid_lines.push_back({origin, tip});
      labels.push_back({tip, 24, 14, {tip.x - origin.x, tip.y - origin.y}, true});
    }
    for (int p = 0; p < sc.points; ++p) {
      const PlotPoint at{std::clamp(spread(engine), 0.0, sc.size), std::clamp(spread(engine), 0.0, sc.size * 0.75)};
      scene.avoid.push_back(around(at, 3.5));
      labels.push_back({at, p < 9 ? 7.0 : 14.0, 12, {}, false});
    }
    const std::vector<PlacedLabel> placed = place_labels(labels, scene);
    if (sc.size >= 100) {
      expect_sound(labels, scene, placed);
    } else {
      // Too small for every arrow's name to find room: they are still shown, inside the area
      // when they fit in it at all.
      for (int a = 0; a < sc.arrows; ++a) EXPECT_TRUE(placed[ix(a)].shown);
    }
    int shown = 0;
    for (const PlacedLabel& p : placed) shown += p.shown ? 1 : 0;
    if (sc.points == 10) {
      EXPECT_EQ(shown, sc.points + sc.arrows);  // room for all
    }
  }
}

TEST(LabelPlacement, TooManyPointLabelsAreLeftOut) {
  // Point labels together covering more than a quarter of the area are all left out; below
  // that, as many as find room. Arrow names stay either way.
  const LabelBox area = box_at(0, 0, 300, 200);
  const double label_area = (14 + 3.0) * (12 + 3.0);
  const int fit = static_cast<int>(0.25 * 300 * 200 / label_area);  // 58
  for (int count : {fit, fit + 1, 400}) {
    SCOPED_TRACE(count);
    LabelScene scene{area, {around({250, 100}, 5.5)}, {}, {}};
    std::vector<LabelRequest> labels = {{{250, 100}, 20, 14, {1, 0}, true}};
    std::mt19937 engine(static_cast<uint32_t>(count));
    std::uniform_real_distribution<double> x(5, 295);
    std::uniform_real_distribution<double> y(5, 195);
    for (int p = 0; p < count; ++p) labels.push_back({{x(engine), y(engine)}, 14, 12, {}, false});
    const std::vector<PlacedLabel> placed = place_labels(labels, scene);
    expect_sound(labels, scene, placed);
    int shown = 0;
    for (size_t i = 1; i < placed.size(); ++i) shown += placed[i].shown ? 1 : 0;
    if (count > fit) {
      EXPECT_EQ(shown, 0);
    } else {
      EXPECT_GT(shown, count / 2);
    }
  }
}

TEST(LabelPlacement, PushedOffLabelsGetALeader) {
  // Labels of points stacked on one spot: the first sits beside it, the later ones further
  // out, joined to it by a leader.
  const LabelScene scene{box_at(0, 0, 300, 300), {}, {around({150, 150}, 3.5)}, {}};
  std::vector<LabelRequest> labels;
  for (int i = 0; i < 14; ++i) labels.push_back({{150, 150}, 14, 12, {}, false});
  const std::vector<PlacedLabel> placed = place_labels(labels, scene);
  expect_sound(labels, scene, placed);
  int leaders = 0;
  for (const PlacedLabel& p : placed) {
    EXPECT_TRUE(p.shown);
    leaders += p.leader ? 1 : 0;
  }
  EXPECT_FALSE(placed[0].leader);
  EXPECT_GT(leaders, 0);
}

TEST(LabelPlacement, PointsOutsideTheAreaAndBoxGeometry) {
  const LabelScene scene{box_at(10, 10, 100, 100), {}, {}, {}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<LabelRequest> labels = {{{5, 50}, 10, 10, {}, false},
                                            {{nan, 50}, 10, 10, {}, false},
                                            {{50, 50}, 10, 10, {}, false}};
  const std::vector<PlacedLabel> placed = place_labels(labels, scene);
  EXPECT_FALSE(placed[0].shown);
  EXPECT_FALSE(placed[1].shown);
  EXPECT_TRUE(placed[2].shown);

  EXPECT_TRUE(boxes_overlap(box_at(0, 0, 10, 10), box_at(9, 9, 10, 10)));
  EXPECT_FALSE(boxes_overlap(box_at(0, 0, 10, 10), box_at(10, 0, 10, 10)));  // sharing an edge
  const LabelBox b = box_at(0, 0, 10, 10);
  EXPECT_TRUE(segment_crosses({{-5, 5}, {15, 5}}, b));
  EXPECT_TRUE(segment_crosses({{5, 5}, {6, 6}}, b));     // wholly inside
  EXPECT_FALSE(segment_crosses({{-5, -5}, {-1, 20}}, b));
  EXPECT_FALSE(segment_crosses({{-5, 0}, {15, 0}}, b));  // along an edge
  EXPECT_FALSE(segment_crosses({{11, -5}, {20, 5}}, b));
  EXPECT_TRUE(segment_crosses({{-5, 12}, {12, -5}}, b)); // across a corner
}

}  // namespace
}  // namespace tesmera
