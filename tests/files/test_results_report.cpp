/*
 * Checks the text report, both as whole bytes and line by line, against states whose printed
 * numbers are known. hand_filled_state() supplies tables without running an analysis; one further
 * test reads and analyses four samples and compares the report with eigenvalues worked out from
 * the 2 by 2 matrix. The report is CP932 unless UTF-8 is asked for, which the tests do where they
 * compare Japanese text with plain literals. With n variables and m samples it has 12 + 3n + m
 * lines, and the positions used here follow from that.
 */
#include "files/results_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "core/number_text.h"
#include "core/table_index.h"
#include "files/cp932.h"
#include "files/file_operations.h"
#include "files_support.h"

namespace tesmera {
namespace {

using testing::crlf_lines;
using testing::fixture;
using testing::read_bytes;

// Two variables, four samples, every table filled by hand with values whose text is known.
std::unique_ptr<AnalysisState> hand_filled_state() {
  auto state = std::make_unique<AnalysisState>();
  state->data_state = kHasResults;
  state->sample_count = 4;
  state->var_count = 2;
  state->matrix_kind = kCovariance;
  state->s_mat[1][1] = 1.25;
  state->s_mat[1][2] = 1.75;
  state->s_mat[2][1] = 1.75;
  state->s_mat[2][2] = 3.5;
  state->eig_val[1] = 4.5;
  state->eig_val[2] = 0.25;
  state->contrib[1] = 0.9;
  state->contrib[2] = 0.1;
  state->cum_contrib[1] = 0.9;
  state->cum_contrib[2] = 1.0;
  // Loadings: variable v on component k at eig_vec[v][k]; the report has one row per variable.
  state->eig_vec[1][1] = 0.6;
  state->eig_vec[1][2] = -0.8;
  state->eig_vec[2][1] = 0.8;
  state->eig_vec[2][2] = 0.6;
  // Each score tells its own place: sample 3 on component 2 is 3.2. The fourth sample is set apart
  // below to bring in numbers that print with an exponent.
  for (int s = 1; s <= 3; ++s) {
    for (int k = 1; k <= 2; ++k) state->pc_score[ix(s)][ix(k)] = s + k / 10.0;
  }
  state->pc_score[4][1] = 1e20;
  state->pc_score[4][2] = -1.5e-7;
  return state;
}

// Splits at each comma, so a line without one, even an empty line, still gives one value.
std::vector<double> row_values(const std::string& line) {
  std::vector<double> values;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type comma = line.find(',', start);
    // For the last field comma is npos, and npos - start is still far longer than the rest of the
    // line, so substr stops at its end.
    values.push_back(parse_leading_number(line.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

// The whole report against a file of expected CP932 bytes written independently.
TEST(ResultsReport, LayoutMatchesTheFixtureByteForByte) {
  auto text = results_report_text(*hand_filled_state());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, read_bytes(fixture("report_layout_2x4.txt")));
}

TEST(ResultsReport, BlocksOnTheirLines) {
  auto text = results_report_text(*hand_filled_state(), TextEncoding::utf8);
  ASSERT_TRUE(text.has_value());
  std::vector<std::string> lines = crlf_lines(*text);
  ASSERT_EQ(lines.size(), 22u);  // 12 + 3n + m
  // Lines counted from 1 as in the file.
  auto line = [&](int number) { return lines[static_cast<std::size_t>(number - 1)]; };
  EXPECT_EQ(line(1), "行列種別：分散共分散行列");
  EXPECT_EQ(line(3), "説明変量：2");
  EXPECT_EQ(line(4), "サンプル：4");
  EXPECT_EQ(line(6), "分散共分散行列");
  EXPECT_EQ(line(7), "1.25,1.75");
  EXPECT_EQ(line(8), "1.75,3.5");
  EXPECT_EQ(line(10), "固有値・寄与率・累積寄与率");
  EXPECT_EQ(line(11), "4.5,0.9,0.9");
  EXPECT_EQ(line(12), "0.25,0.1,1");
  EXPECT_EQ(line(14), "固有ベクトル(主成分負荷量)");
  EXPECT_EQ(line(15), "0.6,-0.8");
  EXPECT_EQ(line(16), "0.8,0.6");
  EXPECT_EQ(line(18), "主成分得点");
  EXPECT_EQ(line(19), "1.1,1.2");
  // Exponents carry a sign and at least two digits, so -1.5e-7 prints as -1.5e-07.
  EXPECT_EQ(line(22), "1e+20,-1.5e-07");
  for (int empty : {2, 5, 9, 13, 17}) EXPECT_EQ(line(empty), "") << empty;
}

TEST(ResultsReport, TextLinesInCodePage932) {
  auto text = results_report_text(*hand_filled_state());
  ASSERT_TRUE(text.has_value());
  std::vector<std::string> lines = crlf_lines(*text);
  ASSERT_EQ(lines.size(), 22u);
  // "行列種別：" with its full-width colon, then "分散共分散行列".
  EXPECT_EQ(lines[0], std::string("\x8d\x73\x97\xf1\x8e\xed\x95\xca\x81\x46"
                                  "\x95\xaa\x8e\x55\x8b\xa4\x95\xaa\x8e\x55\x8d\x73\x97\xf1"));
  // The heading with "・" (81 45) between its words.
  EXPECT_EQ(lines[9], std::string("\x8c\xc5\x97\x4c\x92\x6c\x81\x45\x8a\xf1\x97\x5e\x97\xa6"
                                  "\x81\x45\x97\xdd\x90\xcf\x8a\xf1\x97\x5e\x97\xa6"));
  // Full-width katakana in the loadings heading.
  EXPECT_EQ(lines[13], std::string("\x8c\xc5\x97\x4c\x83\x78\x83\x4e\x83\x67\x83\x8b\x28\x8e"
                                   "\xe5\x90\xac\x95\xaa\x95\x89\x89\xd7\x97\xca\x29"));
  // Digits, points and commas are single ASCII bytes in CP932 as in UTF-8.
  EXPECT_EQ(lines[6], "1.25,1.75");
}

TEST(ResultsReport, KindNameOnLinesOneAndSix) {
  auto state = hand_filled_state();
  // Only the kind is changed, and the numbers stay those of a covariance matrix: both lines must
  // follow matrix_kind and not the values.
  state->matrix_kind = kCorrelation;
  auto text = results_report_text(*state);
  ASSERT_TRUE(text.has_value());
  std::vector<std::string> lines = crlf_lines(*text);
  const std::string correlation = "\x91\x8a\x8a\xd6\x8d\x73\x97\xf1";  // 相関行列
  EXPECT_EQ(lines[0], "\x8d\x73\x97\xf1\x8e\xed\x95\xca\x81\x46" + correlation);
  EXPECT_EQ(lines[5], correlation);
  EXPECT_EQ(utf8_to_cp932("相関行列"), correlation);
}

TEST(ResultsReport, LineCountFollowsTheCounts) {
  auto state = hand_filled_state();
  // Pairs are (m, n). The scores beyond the filled ones do not matter, since only lines and fields
  // are counted: 1000 samples of 10 variables give 12 + 30 + 1000 = 1042 lines, the last with 10
  // numbers.
  for (auto [m, n] : {std::pair{2, 2}, {1000, 10}, {7, 3}}) {
    state->sample_count = static_cast<int16_t>(m);
    state->var_count = static_cast<int16_t>(n);
    auto text = results_report_text(*state);
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> lines = crlf_lines(*text);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(12 + 3 * n + m));
    EXPECT_EQ(row_values(lines.back()).size(), static_cast<std::size_t>(n));
  }
}

// The four samples (1, 2), (2, 1), (3, 3), (4, 6), covariance: S = [[1.25, 1.75], [1.75, 3.5]].
TEST(ResultsReport, FourSampleExample) {
  auto state = std::make_unique<AnalysisState>();
  ASSERT_EQ(read_variables_file(fixture("four_samples.csv"), *state), 0);
  ASSERT_EQ(run_analysis(*state, false).outcome, AnalysisOutcome::done);
  auto text = results_report_text(*state, TextEncoding::utf8);
  ASSERT_TRUE(text.has_value());
  std::vector<std::string> lines = crlf_lines(*text);
  ASSERT_EQ(lines.size(), 22u);

  // The eigenvalues of a symmetric 2 by 2 matrix are half of the trace plus or minus this root.
  // The trace is 1.25 + 3.5 = 4.75, the diagonal differs by 2.25 and the root is about 4.1608,
  // giving 4.4554 and 0.2946.
  const double root = std::sqrt(2.25 * 2.25 + 4 * 1.75 * 1.75);
  const double l1 = (4.75 + root) / 2;
  const double l2 = (4.75 - root) / 2;
  std::vector<double> line11 = row_values(lines[10]);
  ASSERT_EQ(line11.size(), 3u);
  EXPECT_NEAR(line11[0], l1, 1e-12);            // 4.45541...
  EXPECT_NEAR(line11[1], l1 / 4.75, 1e-12);     // 0.93798...
  EXPECT_NEAR(line11[2], l1 / 4.75, 1e-12);
  EXPECT_EQ(lines[10].substr(0, 7), "4.45541");

  // First eigenvector: (1.75, l1 - 1.25) normalised: (0.47918..., 0.87771...).
  const double norm = std::hypot(1.75, l1 - 1.25);
  // An eigenvector may come with either sign, so the magnitudes are compared with fabs. The text
  // check that follows also requires the first coefficient to be printed without a minus.
  std::vector<double> line15 = row_values(lines[14]);
  std::vector<double> line16 = row_values(lines[15]);
  ASSERT_EQ(line15.size(), 2u);
  EXPECT_NEAR(std::fabs(line15[0]), 1.75 / norm, 1e-12);
  EXPECT_NEAR(std::fabs(line16[0]), (l1 - 1.25) / norm, 1e-12);
  EXPECT_EQ(lines[14].substr(0, 7), "0.47918");
  EXPECT_NEAR(row_values(lines[11])[0], l2, 1e-12);
}

TEST(ResultsReport, SavedFileHoldsTheSameBytes) {
  testing::TempFolder folder;
  auto state = hand_filled_state();
  // The writer returns 0 on success. The file must match the same fixture as the text in memory,
  // so nothing may be converted on the way to disk.
  ASSERT_EQ(write_results_report(folder.file("report.txt"), *state), 0);
  EXPECT_EQ(read_bytes(folder.file("report.txt")), read_bytes(fixture("report_layout_2x4.txt")));
}

}  // namespace
}  // namespace tesmera
