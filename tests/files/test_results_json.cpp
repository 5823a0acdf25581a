/*
 * Checks that the JSON text of a results record parses back to the numbers and names it was made
 * from. A test gets an AnalysisState by reading and analysing a small table or by filling fields
 * by hand, turns it into a Results record with `of`, and parses what results_json writes; the
 * solver test fills a Results directly. The parser keeps keys in written order, so the order of
 * the keys is tested too. The state's arrays are read from index 1 and the JSON arrays from 0,
 * which is why loops start at 1 and subtract one on the JSON side.
 */
#include "files/results_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "core/table_index.h"
#include "files/table_reader.h"
#include "files_support.h"
#include "results/results_from_state.h"

namespace tesmera {
namespace {

// A 1-based table index as the arrays take it.

using Json = nlohmann::ordered_json;
using Strings = std::vector<std::string>;

// The results record of a state, as the exact path builds it.
Results of(const AnalysisState& state, const DataNames& names) {
  // The diagnostics are default ones, so the "solver" section of these records says nothing about
  // the run; SolverReportOfEitherMethod fills that section itself.
  return results_from_state(state, JacobiDiagnostics{}, names);
}

// Comparing bytes is stricter than ==: it tells -0 from 0, and it lets a NaN match the same NaN.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A state with results, read from a table with a label and a group column and one row left out.
struct Analysed {
  // Held by pointer, so that returning an Analysed by value hands over the pointer and leaves the
  // state where it is.
  std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
  DataNames names;
};

// Five data rows go in and four stay: B has an empty y, so data row 2 is left out. That gives 4
// samples (A, C, D, E) of 3 variables (x, y, z), the counts the tests below rely on. `correlation`
// selects the matrix that is analysed.
Analysed analysed(bool correlation) {
  Analysed a;
  ColumnChoice choice;
  // Column indices count from 0: id 0, x 1, y 2, z 3, team 4.
  choice.group_column = 4;
  // The z cell of row A has a multi-byte character among its digits and must still read as a
  // number, or z would not be a numeric column. The characters after it are escapes as well,
  // because a hex escape swallows any hex digits that follow it.
  TableError e = read_table_text(
      "id,x,y,z,team\nA,1.5,2,7\xEF\xBC\x8E\x32\x35,red\nB,2,,1,red\nC,3.25,5,0.5,blue\n"
      "D,4,1.75,3,blue\nE,6.5,4,2,red\n",
      {}, choice, *a.state, a.names);
  // EXPECT and not ASSERT: an ASSERT returns without a value, which a function that returns
  // Analysed cannot do.
  EXPECT_TRUE(e.ok()) << e.message();
  EXPECT_EQ(run_analysis(*a.state, correlation).outcome, AnalysisOutcome::done);
  return a;
}

// Compares a JSON array with `count` expected doubles, bit for bit; `value` is called with 1-based
// indices. The shape is asserted first, so a null or a short array is reported as such and not
// read as a number. A failed ASSERT leaves this helper only, and the calling test goes on.
void expect_row(const Json& row, int count, const std::function<double(int)>& value) {
  ASSERT_TRUE(row.is_array());
  ASSERT_EQ(row.size(), static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    ASSERT_TRUE(row[static_cast<std::size_t>(i - 1)].is_number()) << i;
    const double got = row[static_cast<std::size_t>(i - 1)].get<double>();
    EXPECT_TRUE(same_bits(got, value(i))) << i << ": " << got << " vs " << value(i);
  }
}

TEST(ResultsJson, HoldsTheResultsAndNamesUnderExactlyTheKeys) {
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    Analysed a = analysed(correlation);
    const AnalysisState& s = *a.state;
    const std::string text = results_json(of(s, a.names));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const Json json = Json::parse(text);
    ASSERT_TRUE(json.is_object());

    Strings keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    // Comparing the whole list catches a missing key, an extra key and a changed order alike.
    EXPECT_EQ(keys, (Strings{"program", "engine", "matrix_kind", "sample_count", "divisor", "variable_count",
                             "variable_names", "sample_labels", "groups", "excluded_rows",
                             "excluded_row_count", "dispersion_matrix", "determinant", "determinant_note",
                             "adequacy", "eigenvalues", "contributions", "cumulative_contributions",
                             "eigenvectors", "solver", "scores", "scores_rows"}));
    EXPECT_EQ(json["program"], "Tesmera 1.00");
    EXPECT_EQ(json["engine"], "exact");
    EXPECT_EQ(json["matrix_kind"], correlation ? "correlation" : "covariance");
    EXPECT_EQ(json["sample_count"], 4);
    EXPECT_EQ(json["divisor"], "m");
    EXPECT_EQ(json["variable_count"], 3);
    EXPECT_EQ(json["variable_names"], Json(Strings{"x", "y", "z"}));
    EXPECT_EQ(json["sample_labels"], Json(Strings{"A", "C", "D", "E"}));
    EXPECT_EQ(json["groups"], Json(Strings{"red", "blue", "blue", "red"}));
    // Rows left out are numbered among the data rows, without the header: B is the second one.
    EXPECT_EQ(json["excluded_rows"], Json(std::vector<int>{2}));
    EXPECT_EQ(json["excluded_row_count"], 1);
    // Every row is held: the per-row arrays are complete, and no scores file was written.
    EXPECT_EQ(json["scores_rows"].dump(), Json({{"complete", true}, {"scores_file", nullptr}}).dump());

    const int n = 3;
    const int m = 4;
    // The size is asserted before indexing, since indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(json["dispersion_matrix"].size(), 3u);
    for (int i = 1; i <= n; ++i) {
      expect_row(json["dispersion_matrix"][static_cast<std::size_t>(i - 1)], n,
                 [&](int j) { return s.s_mat[ix(i)][ix(j)]; });
    }
    EXPECT_TRUE(same_bits(json["determinant"].get<double>(), s.det_val));
    expect_row(json["eigenvalues"], n, [&](int k) { return s.eig_val[ix(k)]; });
    expect_row(json["contributions"], n, [&](int k) { return s.contrib[ix(k)]; });
    expect_row(json["cumulative_contributions"], n, [&](int k) { return s.cum_contrib[ix(k)]; });
    // One array per component: the component's coefficients over the variables.
    ASSERT_EQ(json["eigenvectors"].size(), 3u);
    // The state holds eigenvectors as [variable][component] and the JSON the other way round, so
    // the indices swap: eig_vec[2][1] is found at json["eigenvectors"][0][1].
    for (int k = 1; k <= n; ++k) {
      expect_row(json["eigenvectors"][static_cast<std::size_t>(k - 1)], n,
                 [&](int v) { return s.eig_vec[ix(v)][ix(k)]; });
    }
    ASSERT_EQ(json["scores"].size(), 4u);
    // Scores are not swapped: one array per sample, holding that sample's value on each component.
    for (int i = 1; i <= m; ++i) {
      expect_row(json["scores"][static_cast<std::size_t>(i - 1)], n,
                 [&](int k) { return s.pc_score[ix(i)][ix(k)]; });
    }
  }
}

// With an interpretation: the keys after the results', each holding the interpretation's own
// numbers bit for bit, in the layout the help describes (one array per component; the rotation
// matrix row by row, so that rotated = loadings of the first K times it).
TEST(ResultsJson, InterpretationAddsLoadingsCountsAndTheRotation) {
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    Analysed a = analysed(correlation);
    const AnalysisState& s = *a.state;
    const int n = 3;
    ParallelAnalysisOptions quick;
    // Set to a known number, which must come back as "draws" in "parallel_line".
    quick.draws = 50;
    const ParallelAnalysisResult line = parallel_analysis(s, quick);
    ASSERT_EQ(line.status, AnalysisOutcome::done);
    InterpretationRequest request;
    // Two of the three components are kept and rotated. The loadings below still cover all three,
    // while the rotation's arrays have two entries per component index.
    request.components = 2;
    request.rotate = true;
    const std::optional<Interpretation> in = interpret_components(s, line, request);
    ASSERT_TRUE(in.has_value());
    Results results = of(s, a.names);
    // `of` is given no parallel analysis, so the line is attached here. It is the same line the
    // interpretation was made with, so the count in "retention" and the thresholds in
    // "parallel_line" belong together.
    results.parallel = parallel_line_of(line);
    const Json json = Json::parse(results_json(results, &*in));

    Strings keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    // The 22 keys of a plain result come first and unchanged; the interpretation appends eight
    // more, from "loadings" to "rotation".
    EXPECT_EQ(keys, (Strings{"program", "engine", "matrix_kind", "sample_count", "divisor", "variable_count",
                             "variable_names", "sample_labels", "groups", "excluded_rows",
                             "excluded_row_count", "dispersion_matrix", "determinant", "determinant_note",
                             "adequacy", "eigenvalues", "contributions", "cumulative_contributions",
                             "eigenvectors", "solver", "scores", "scores_rows", "loadings",
                             "loading_correlations", "zeroed_components", "components",
                             "communalities", "retention", "parallel_line", "rotation"}));
    ASSERT_EQ(json["loadings"].size(), 3u);
    ASSERT_EQ(json["loading_correlations"].size(), 3u);
    for (int k = 1; k <= n; ++k) {
      // Loadings are looked up by variable, then component, and written with the component
      // outermost, as the eigenvectors are.
      expect_row(json["loadings"][ix(k - 1)], n, [&](int v) { return in->loadings.at(v, k); });
      expect_row(json["loading_correlations"][ix(k - 1)], n,
                 [&](int v) { return in->loadings.correlation[ix(v)][ix(k)]; });
    }
    EXPECT_EQ(json["zeroed_components"], Json::array());
    EXPECT_EQ(json["components"], 2);
    expect_row(json["communalities"], n, [&](int v) { return in->communalities[ix(v)]; });
    // Comparing dumped text checks the order of the keys and the written form of the numbers
    // together.
    EXPECT_EQ(json["retention"].dump(),
              Json({{"kaiser", in->retention.kaiser},
                    {"parallel", *in->retention.parallel},
                    {"cumulative80", in->retention.cumulative80}})
                  .dump());

    // The line the count was read against, as drawn.
    const Json& drawn = json["parallel_line"];
    EXPECT_EQ(drawn["method"], "wishart");
    EXPECT_EQ(drawn["draws"], 50);
    EXPECT_EQ(drawn["percent"], line.percent);
    EXPECT_EQ(drawn["seed"], line.seed);
    expect_row(drawn["threshold"], n, [&](int k) { return line.threshold[ix(k)]; });

    const Json& r = json["rotation"];
    Strings rotation_keys;
    for (const auto& item : r.items()) rotation_keys.push_back(item.key());
    EXPECT_EQ(rotation_keys, (Strings{"method", "components", "rotated_loadings", "rotation_matrix",
                                      "sums_of_squares", "shares", "iterations", "converged",
                                      "starts", "starts_at_best", "rotated_scores"}));
    // Two components: the closed form, one start.
    EXPECT_EQ(r["starts"], 1);
    EXPECT_EQ(r["starts_at_best"], 1);
    EXPECT_EQ(r["method"], "varimax");
    EXPECT_EQ(r["components"], 2);
    const VarimaxResult& v = *in->rotation;
    ASSERT_EQ(r["rotated_loadings"].size(), 2u);
    ASSERT_EQ(r["rotation_matrix"].size(), 2u);
    for (int j = 1; j <= 2; ++j) {
      expect_row(r["rotated_loadings"][ix(j - 1)], n, [&](int var) { return v.rotated.at(var, j); });
      // Unlike the loadings, the rotation matrix is not swapped: row j of the JSON is row j of the
      // matrix.
      expect_row(r["rotation_matrix"][ix(j - 1)], 2, [&](int c) { return v.rotation[ix(j)][ix(c)]; });
    }
    // Row k of the matrix takes loading k into each rotated component.
    for (int var = 1; var <= n; ++var) {
      // Recomputes the rotated loadings from the JSON alone, so that a transposed matrix would
      // show. For the first variable and first rotated component: loadings[0][0] * matrix[0][0] +
      // loadings[1][0] * matrix[1][0] must give rotated_loadings[0][0].
      for (int j = 0; j < 2; ++j) {
        double sum = 0.0;
        for (int k = 0; k < 2; ++k) {
          sum += json["loadings"][ix(k)][ix(var - 1)].get<double>() * r["rotation_matrix"][ix(k)][ix(j)].get<double>();
        }
        // A tolerance here, not equal bits, because summing the products again may round
        // differently.
        EXPECT_NEAR(sum, r["rotated_loadings"][ix(j)][ix(var - 1)].get<double>(), 1e-14);
      }
    }
    expect_row(r["sums_of_squares"], 2, [&](int j) { return v.sums_of_squares[ix(j)]; });
    expect_row(r["shares"], 2, [&](int j) { return v.shares[ix(j)]; });
    EXPECT_EQ(r["iterations"], v.iterations);
    EXPECT_GE(v.iterations, 1);
    EXPECT_EQ(r["converged"], true);
    ASSERT_EQ(r["rotated_scores"].size(), 4u);
    for (int i = 1; i <= 4; ++i) {
      // The interpretation's rotated scores are indexed from 0, unlike the state's pc_score, so
      // one is subtracted on both sides.
      expect_row(r["rotated_scores"][ix(i - 1)], 2, [&](int j) { return in->rotated_scores[ix(i - 1)][ix(j - 1)]; });
    }

    // Without a rotation there is no "rotation"; without a line, "parallel" is null.
    request.rotate = false;
    // A default ParallelAnalysisResult stands for having no line; the request still asks for two
    // components.
    const std::optional<Interpretation> plain = interpret_components(s, ParallelAnalysisResult{}, request);
    ASSERT_TRUE(plain.has_value());
    const Json unrotated = Json::parse(results_json(of(s, a.names), &*plain));
    EXPECT_FALSE(unrotated.contains("rotation"));
    EXPECT_TRUE(unrotated["retention"]["parallel"].is_null());
    EXPECT_TRUE(unrotated["parallel_line"].is_null());
    EXPECT_EQ(unrotated["retention"]["kaiser"], plain->retention.kaiser);
  }
}

// A cap reached is in the JSON as "converged": false, with the iterations taken.
TEST(ResultsJson, ARotationStoppedAtTheCapSaysSo) {
  Analysed a = analysed(false);
  InterpretationRequest request;
  request.rotate = true;
  // Three components, since two take the closed form.
  request.components = 3;
  request.varimax.max_iterations = 1;
  const std::optional<Interpretation> in = interpret_components(*a.state, {}, request);
  ASSERT_TRUE(in.has_value());
  // Makes sure the run really stopped at the cap; otherwise the JSON checks below would be testing
  // another case.
  ASSERT_EQ(in->rotation->status, VarimaxStatus::iteration_cap);
  const Json json = Json::parse(results_json(of(*a.state, a.names), &*in));
  EXPECT_EQ(json["rotation"]["converged"], false);
  EXPECT_EQ(json["rotation"]["iterations"], 1);
}

// What the solver did, under the keys of its own method.
TEST(ResultsJson, SolverReportOfEitherMethod) {
  // No state is needed: the solver report is filled by hand, and the other fields keep their
  // defaults.
  Results r;
  r.solver.rotations = 17;
  r.solver.rotation_cap = 5000;
  r.solver.max_relative_off_diagonal = 2.5e-17;
  r.solver.threshold = 1e-15;
  Json json = Json::parse(results_json(r));
  EXPECT_EQ(json["solver"].dump(), Json({{"method", "jacobi"}, {"rotations", 17}, {"rotation_cap", 5000},
                                         {"max_relative_off_diagonal", 2.5e-17}, {"threshold", 1e-15}})
                                       .dump());
  // The engine is named twice in the record, for the "engine" key and for the solver's "method",
  // so both are switched. The rotations, off-diagonal and threshold values stay from above.
  r.engine = ResultsEngine::large;
  r.solver.method = ResultsEngine::large;
  // The large method's report has "sweeps" in the place of "rotation_cap", so the expected object
  // lacks the cap key altogether.
  r.solver.rotation_cap = 0;
  r.solver.sweeps = 6;
  json = Json::parse(results_json(r));
  EXPECT_EQ(json["engine"], "large");
  EXPECT_EQ(json["solver"].dump(), Json({{"method", "cholesky_one_sided_jacobi"}, {"rotations", 17}, {"sweeps", 6},
                                         {"max_relative_off_diagonal", 2.5e-17}, {"threshold", 1e-15}})
                                       .dump());
}

// A state filled by hand, so that the numbers' text can be checked against their known
// shortest forms.
std::unique_ptr<AnalysisState> two_by_two() {
  auto s = std::make_unique<AnalysisState>();
  // Marks the state as holding results although no analysis ran; the tests then set just the
  // values they look at.
  s->data_state = kHasResults;
  s->sample_count = 2;
  s->var_count = 2;
  return s;
}

TEST(ResultsJson, NumbersInTheirShortestForm) {
  // Includes the smallest subnormal and the largest double, and 0.1 + 0.2, which needs 17 digits
  // to differ from 0.3.
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.0 / 3.0, "0.6666666666666666"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {-2.5, "-2.5"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& [value, form] : cases) {
    SCOPED_TRACE(form);
    auto s = two_by_two();
    s->det_val = value;
    const std::string text = results_json(of(*s, default_names(2, 2)));
    // Searches the raw text, as parsing would hide the spelling. The comma and line end close the
    // number, so a longer form that merely starts with these digits does not match.
    EXPECT_NE(text.find(std::string("\"determinant\": ") + form + ",\n"), std::string::npos)
        << text;
    EXPECT_TRUE(same_bits(Json::parse(text)["determinant"].get<double>(), value));
  }
}

TEST(ResultsJson, ANumberThatIsNotFiniteIsNull) {
  // JSON has no way to write NaN or an infinity. The three are put in a single value, a list and a
  // nested list, and the finite neighbour eig_val[2] must come through as a number.
  auto s = two_by_two();
  s->det_val = std::numeric_limits<double>::quiet_NaN();
  s->eig_val[1] = std::numeric_limits<double>::infinity();
  s->eig_val[2] = 2.0;
  s->pc_score[2][2] = -std::numeric_limits<double>::infinity();
  const Json json = Json::parse(results_json(of(*s, default_names(2, 2))));
  EXPECT_TRUE(json["determinant"].is_null());
  EXPECT_TRUE(json["eigenvalues"][0].is_null());
  EXPECT_EQ(json["eigenvalues"][1], 2.0);
  EXPECT_TRUE(json["scores"][1][1].is_null());
}

TEST(ResultsJson, NamesAreEscapedByTheLibraryAndReadBack) {
  auto s = two_by_two();
  DataNames names;
  names.variable_names = {"身長 \"cm\"", "back\\slash"};
  // The length is given because the string holds a zero byte: built from the literal alone it
  // would end at "nul". The eight bytes must all come back.
  names.sample_labels = {"line\nend\ttab", std::string("nul\0byte", 8)};
  // A control character, which JSON must escape, and markup, which it need not; both must read
  // back the same.
  names.groups = Strings{"\x01", "</script>"};
  const Json json = Json::parse(results_json(of(*s, names)));
  EXPECT_EQ(json["variable_names"], Json(names.variable_names));
  EXPECT_EQ(json["sample_labels"], Json(names.sample_labels));
  EXPECT_EQ(json["groups"], Json(*names.groups));
}

TEST(ResultsJson, BytesThatAreNotUtf8DoNotStopTheOutput) {
  auto s = two_by_two();
  DataNames names = default_names(2, 2);
  names.sample_labels[0] = "a\xFF";
  std::string text;
  // The library's dump throws on invalid UTF-8 by default, so the writer has to ask for
  // replacement for this to pass.
  ASSERT_NO_THROW(text = results_json(of(*s, names)));
  const Json json = Json::parse(text);
  EXPECT_EQ(json["sample_labels"][0], "a\xEF\xBF\xBD");  // U+FFFD
}

TEST(ResultsJson, NamesThatDoNotFitTheCountsGiveTheDefaults) {
  auto s = two_by_two();
  DataNames names;
  // One variable name and one group for a state of two by two, and no sample labels. The record is
  // then replaced as a whole: even the excluded row 3 is gone from the output.
  names.variable_names = {"only one"};
  names.groups = Strings{"g"};
  names.excluded_rows = {3};
  const Json json = Json::parse(results_json(of(*s, names)));
  EXPECT_EQ(json["variable_names"], Json(Strings{"x1", "x2"}));
  EXPECT_EQ(json["sample_labels"], Json(Strings{"1", "2"}));
  EXPECT_TRUE(json["groups"].is_null());
  EXPECT_EQ(json["excluded_rows"], Json::array());
}

}  // namespace
}  // namespace tesmera
