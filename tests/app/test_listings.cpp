/*
 * Checks the plain-text listings built from an AnalysisState: the raw variables and the results of
 * an analysis, with labelled values on lines ending in CR LF. Most tests fill the tables by hand
 * through data_set and results_state, with values that reveal their own indices, while the last
 * one runs the real analysis first. listing_lines then cuts the text into lines, so that order,
 * labels and line counts can be compared. The tables are indexed from 1, the resulting lines from
 * 0.
 */
#include "app/listings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "core/number_text.h"
#include "core/table_index.h"
#include "data_set.h"

namespace tesmera {
namespace {

// An empty text gives no lines, and a blank line comes back as an empty string. A tail without CR
// LF is reported as a test failure and left out, so a missing final line end cannot pass
// unnoticed.
std::vector<std::string> listing_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::unique_ptr<AnalysisState> data_set(int m, int n) {
  auto state = std::make_unique<AnalysisState>();
  state->sample_count = static_cast<int16_t>(m);
  state->var_count = static_cast<int16_t>(n);
  state->data_state = kHasData;
  return state;
}

TEST(Listings, VariablesOfTwoSamples) {
  auto state = data_set(2, 2);
  state->x_raw[1][1] = 1;
  state->x_raw[1][2] = 2;
  state->x_raw[2][1] = 3;
  state->x_raw[2][2] = 4;
  state->x_raw[3][1] = 99;  // beyond the data set: not listed
  EXPECT_EQ(variables_listing(*state),
            "x11 ... [1]\r\nx12 ... [2]\r\nx21 ... [3]\r\nx22 ... [4]\r\n");
}

TEST(Listings, LabelsWriteSampleAndVariableTogether) {
  auto state = data_set(11, 10);
  state->x_raw[11][1] = 0.5;
  state->x_raw[1][10] = -2.25;
  std::vector<std::string> lines = listing_lines(variables_listing(*state));
  ASSERT_EQ(lines.size(), 110u);
  EXPECT_EQ(lines[(11 - 1) * 10 + (1 - 1)], "x111 ... [0.5]");
  EXPECT_EQ(lines[(1 - 1) * 10 + (10 - 1)], "x110 ... [-2.25]");
}

// Every cell distinct, so a swapped index shows: eig_vec[v][k] = k + v/10, pc_score[s][k] =
// 100k + s.
std::unique_ptr<AnalysisState> results_state(int m, int n) {
  auto state = data_set(m, n);
  state->data_state = kHasResults;
  for (int i = 1; i <= n; ++i) {
    state->eig_val[ix(i)] = 10.0 * i;
    state->contrib[ix(i)] = i / 100.0;
    state->cum_contrib[ix(i)] = i / 10.0;
    for (int j = 1; j <= n; ++j) {
      state->s_mat[ix(i)][ix(j)] = i * 10 + j;
      state->eig_vec[ix(i)][ix(j)] = j + i / 10.0;
    }
  }
  for (int s = 1; s <= m; ++s) {
    for (int k = 1; k <= n; ++k) state->pc_score[ix(s)][ix(k)] = 100 * k + s;
  }
  return state;
}

TEST(Listings, ResultsOfThreeVariablesAndFourSamples) {
  auto state = results_state(4, 3);
  std::vector<std::string> lines = listing_lines(results_listing(*state));
  ASSERT_EQ(lines.size(), 46u);  // 1 + 9 + 2 + 9 + 2 + 9 + 2 + 12
  const std::vector<std::string> expected_head = {
      "分散共分散行列",
      "S11 ... [11]", "S12 ... [12]", "S13 ... [13]", "S21 ... [21]", "S22 ... [22]",
      "S23 ... [23]", "S31 ... [31]", "S32 ... [32]", "S33 ... [33]",
      "",
      "固有値・寄与率・累積寄与率",
      "固有値=1 ... [10]", "寄与率=1 ... [0.01]", "累積寄与率=1 ... [0.1]",
      "固有値=2 ... [20]", "寄与率=2 ... [0.02]", "累積寄与率=2 ... [0.2]",
      "固有値=3 ... [30]", "寄与率=3 ... [0.03]", "累積寄与率=3 ... [0.3]",
      "",
      "固有ﾍﾞｸﾄﾙ(主成分負荷量)",
      // Component by component: 主成分(k) v shows eig_vec[v][k].
      "主成分(1) 1 ... [1.1]", "主成分(1) 2 ... [1.2]", "主成分(1) 3 ... [1.3]",
      "主成分(2) 1 ... [2.1]", "主成分(2) 2 ... [2.2]", "主成分(2) 3 ... [2.3]",
      "主成分(3) 1 ... [3.1]", "主成分(3) 2 ... [3.2]", "主成分(3) 3 ... [3.3]",
      "",
      "主成分得点",
      // The component in parentheses, the sample after it.
      "ｻﾝﾌﾟﾙ(1) 1 ... [101]", "ｻﾝﾌﾟﾙ(1) 2 ... [102]",
      "ｻﾝﾌﾟﾙ(1) 3 ... [103]", "ｻﾝﾌﾟﾙ(1) 4 ... [104]",
      "ｻﾝﾌﾟﾙ(2) 1 ... [201]",
  };
  for (std::size_t i = 0; i < expected_head.size(); ++i) EXPECT_EQ(lines[i], expected_head[i]) << i;
  EXPECT_EQ(lines.back(), "ｻﾝﾌﾟﾙ(3) 4 ... [304]");

  // Only the kind changes while the numbers stay: the heading follows matrix_kind, not the matrix
  // values.
  state->matrix_kind = kCorrelation;
  EXPECT_EQ(listing_lines(results_listing(*state)).front(), "相関行列");
}

TEST(Listings, LargestResultsListing) {
  auto state = results_state(1000, 10);
  std::string text = results_listing(*state);
  std::vector<std::string> lines = listing_lines(text);
  // 1 heading + 100 matrix cells + 2 + 30 eigenvalue lines + 2 + 100 vector cells + 2 + 1000 * 10
  // scores, where each 2 is a blank line and the next heading.
  ASSERT_EQ(lines.size(), 10237u);
  EXPECT_EQ(lines.back(), "ｻﾝﾌﾟﾙ(10) 1000 ... [2000]");
}

TEST(Listings, FourSampleCovarianceExample) {
  auto state = std::make_unique<AnalysisState>();
  testing::load_four_samples(*state);
  ASSERT_EQ(run_analysis(*state, false).outcome, AnalysisOutcome::done);
  std::vector<std::string> lines = listing_lines(results_listing(*state));
  ASSERT_EQ(lines.size(), 1u + 4 + 2 + 6 + 2 + 4 + 2 + 8);
  const std::vector<std::string> head = {"分散共分散行列",       "S11 ... [1.25]", "S12 ... [1.75]",
                                         "S21 ... [1.75]", "S22 ... [3.5]", "",
                                         "固有値・寄与率・累積寄与率"};
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << i;
  EXPECT_EQ(lines[7], "固有値=1 ... [" + real_to_text(state->eig_val[1]) + "]");
  EXPECT_EQ(lines[7].substr(0, std::string("固有値=1 ... [4.45541").size()),
            "固有値=1 ... [4.45541");
}

}  // namespace
}  // namespace tesmera
