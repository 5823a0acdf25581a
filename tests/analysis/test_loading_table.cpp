// The loading tab's plain data: the table against the loadings worked out here in long double
// from the eigenvectors and eigenvalues (and, rotated, from the rotation matrix), the invariants
// of a rotation, the text the table copies as, the number format, the diverging colour scale
// and the readability of its text (WCAG contrast, checked against published ratios), and the
// points of the loading plot.

#include "analysis/loading_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "core/data_names.h"
#include "data_set.h"

namespace tesmera {
namespace {

// Builds loading tables from analysed data sets and compares them with loadings recomputed in long
// double. A test analyses a named data set, hands its state and its simulated line to
// interpret_components, and gives the result to loading_table; the text and plot tests then read
// that table. The colour and contrast tests need no analysis and work on plain numbers. The
// analysis arrays and the rotation count from 1, while the vectors of a table count from 0, so the
// same component is k in one and k - 1 in the other.
size_t ix(int i) { return static_cast<size_t>(i); }

// The state and the line computed from it travel together, because interpret_components takes
// both. The state sits behind a pointer, so a reference to *a.state stays valid for as long as the
// Analysed object lives.
struct Analysed {
  std::unique_ptr<AnalysisState> state;
  ParallelAnalysisResult line;
};

// The outcome is checked with EXPECT and not ASSERT, since an ASSERT can only leave a function
// that returns void; after a failed run the test goes on and reports more failures.
Analysed analysed(const char* name, bool correlation) {
  Analysed a{testing::state_with(testing::published_rows(name)), {}};
  EXPECT_EQ(run_analysis(*a.state, correlation).outcome, AnalysisOutcome::done);
  ParallelAnalysisOptions options;
  options.draws = 100;  // the count only moves K; a few draws keep the test fast
  a.line = parallel_analysis(*a.state, options);
  return a;
}

// L(v, k) = e(v, k) sqrt(λk), over sd(v) for correlations, in long double.
long double oracle_loading(const AnalysisState& s, int v, int k, bool correlations) {
  // Rounding can leave the eigenvalue of a singular matrix slightly below 0, and its square root
  // would turn the expected value into NaN.
  const long double lambda = std::max(0.0L, static_cast<long double>(s.eig_val[ix(k)]));
  long double value = static_cast<long double>(s.eig_vec[ix(v)][ix(k)]) * std::sqrt(lambda);
  // On a correlation run the variables already have variance 1, so the loading is the correlation.
  // On a covariance run the loading is in the variable's units: with a variance of 4 on the
  // diagonal, a loading of 1.5 becomes 1.5 / 2 = 0.75.
  if (correlations && s.matrix_kind != kCorrelation) {
    value /= std::sqrt(static_cast<long double>(s.s_mat[ix(v)][ix(v)]));
  }
  return value;
}

TEST(LoadingTable, UnrotatedTableIsTheLoadingsAndTheirCommunalities) {
  for (const char* name : {"usarrests", "swiss", "mtcars"}) {
    for (bool correlation : {true, false}) {
      for (bool correlations : {false, true}) {
        SCOPED_TRACE(std::string(name) + (correlation ? " correlation" : " covariance") +
                     (correlations ? " as correlations" : " in units"));
        const Analysed a = analysed(name, correlation);
        const AnalysisState& s = *a.state;
        const int n = s.var_count;
        // The given count steps through the odd numbers, 1 and 3 for four variables. It must
        // change the communalities alone: the unrotated table keeps all n columns whatever the
        // count.
        for (int k_given = 1; k_given <= n; k_given += 2) {
          InterpretationRequest request;
          request.components = k_given;
          const auto interpretation = interpret_components(s, a.line, request);
          ASSERT_TRUE(interpretation);
          const DataNames names = default_names(s.sample_count, n);
          // The two flags in braces are the rotation and then the display as correlations.
          const LoadingTable table =
              loading_table(s, *interpretation, names, {false, correlations});
          // A correlation run has no other units to show, so its table must call itself
          // correlations even where the flag asked for units.
          const bool as_correlations = correlations || correlation;
          EXPECT_EQ(table.correlations, as_correlations);
          EXPECT_FALSE(table.rotated);
          EXPECT_EQ(table.components, k_given);
          ASSERT_EQ(table.values.size(), ix(n));
          ASSERT_EQ(table.column_headings.size(), ix(n));
          EXPECT_EQ(table.column_headings[0].japanese(), "主成分1");
          EXPECT_EQ(table.variable_names[ix(n - 1)], variable_name(names, n));
          EXPECT_EQ(table.variable_names[0], "x1");
          // The largest magnitude is taken over all n columns, also those past k_given, because
          // the colour scale has to cover every cell on show.
          long double largest = 0.0L;
          for (int v = 1; v <= n; ++v) {
            long double h2 = 0.0L;
            for (int k = 1; k <= n; ++k) {
              const long double expected = oracle_loading(s, v, k, as_correlations);
              largest = std::max(largest, std::fabs(expected));
              // The tolerance is absolute for loadings below 1 and relative above: an expected 80
              // may be off by 8e-11, an expected 0.01 by 1e-12.
              EXPECT_NEAR(table.values[ix(v - 1)][ix(k - 1)], static_cast<double>(expected),
                          1e-12 * static_cast<double>(std::max(1.0L, std::fabs(expected))))
                  << v << "," << k;
              // Only the first k_given columns count towards the communality, although the row
              // shows all n.
              if (k <= k_given) h2 += expected * expected;
            }
            EXPECT_NEAR(table.communalities[ix(v - 1)], static_cast<double>(h2),
                        1e-12 * static_cast<double>(std::max(1.0L, h2)));
          }
          // A column's sum of squares is its eigenvalue (in units); its share the contribution.
          for (int k = 1; k <= n; ++k) {
            // The squares of a unit eigenvector sum to 1, so the column e sqrt(λ) has the sum of
            // squares λ. Dividing each row by its own standard deviation breaks this, hence the
            // check in units only.
            if (!as_correlations) {
              EXPECT_NEAR(table.sums_of_squares[ix(k - 1)], s.eig_val[ix(k)], 1e-11 * s.eig_val[1]);
              EXPECT_NEAR(table.shares[ix(k - 1)], s.contrib[ix(k)], 1e-12);
            }
          }
          // Correlations are coloured against a fixed 1, so a shade means the same in every such
          // table; loadings in units are coloured against the table's own largest magnitude.
          EXPECT_NEAR(table.colour_scale, as_correlations ? 1.0 : static_cast<double>(largest),
                      1e-12 * table.colour_scale);
          if (as_correlations) {
            for (const auto& row : table.values)
              for (double value : row) EXPECT_LE(std::abs(value), 1.0 + 1e-12);
          }
        }
      }
    }
  }
}

TEST(LoadingTable, RotatedTableTurnsTheFirstKAndKeepsTheCommunalities) {
  for (const char* name : {"lifecyclesavings", "swiss", "longley"}) {
    for (bool correlation : {true, false}) {
      SCOPED_TRACE(std::string(name) + (correlation ? " correlation" : " covariance"));
      const Analysed a = analysed(name, correlation);
      const AnalysisState& s = *a.state;
      const int n = s.var_count;
      // With a single component there is nothing to turn, so the counts start at 2.
      for (int k_given : {2, 3}) {
        InterpretationRequest request;
        request.components = k_given;
        request.rotate = true;
        const auto interpretation = interpret_components(s, a.line, request);
        ASSERT_TRUE(interpretation);
        // The rotation is optional and is dereferenced on the next line, so the test must stop
        // here if it is absent.
        ASSERT_TRUE(interpretation->rotation);
        const VarimaxResult& rotation = *interpretation->rotation;
        const DataNames names = default_names(s.sample_count, n);
        for (bool correlations : {false, true}) {
          const LoadingTable table = loading_table(s, *interpretation, names, {true, correlations});
          // Both tables come from the same interpretation, so the flag alone decides whether its
          // rotation is used.
          const LoadingTable plain = loading_table(s, *interpretation, names, {false, correlations});
          EXPECT_TRUE(table.rotated);
          // A rotated table has just the K turned columns, unlike the unrotated one with its n.
          ASSERT_EQ(table.column_headings.size(), ix(k_given));
          EXPECT_EQ(table.column_headings[0].japanese(), "回転後の主成分1");
          // Searching backwards from position 0 can match only at the start, which makes this a
          // prefix test; what follows the bracket is left open.
          EXPECT_EQ(table.title.japanese().rfind("バリマックス回転後の負荷量 (", 0), 0u) << table.title.japanese();
          const bool as_correlations = correlations || correlation;
          long double kept = 0.0L, turned = 0.0L;
          for (int v = 1; v <= n; ++v) {
            for (int j = 1; j <= k_given; ++j) {
              // The unrotated loadings times the rotation matrix, here in long double.
              long double expected = 0.0L;
              // Row k of the matrix is the unrotated component and column j the rotated one;
              // swapping them would turn the other way. A variable with loadings (0.6, 0.8) and
              // the columns (0.6, 0.8) and (-0.8, 0.6) gets 0.36 + 0.64 = 1 and -0.48 + 0.48 = 0:
              // the squares sum to 1 before and after.
              for (int k = 1; k <= k_given; ++k) {
                expected += oracle_loading(s, v, k, as_correlations) *
                            static_cast<long double>(rotation.rotation[ix(k)][ix(j)]);
              }
              EXPECT_NEAR(table.values[ix(v - 1)][ix(j - 1)], static_cast<double>(expected),
                          1e-11 * std::max(1.0, plain.colour_scale));
              turned += expected * expected;
            }
            // A rotation moves no variance between a variable and the rest.
            EXPECT_NEAR(table.communalities[ix(v - 1)], plain.communalities[ix(v - 1)],
                        1e-11 * std::max(1.0, plain.communalities[ix(v - 1)]));
            kept += static_cast<long double>(plain.communalities[ix(v - 1)]);
          }
          EXPECT_NEAR(static_cast<double>(turned), static_cast<double>(kept), 1e-10 * static_cast<double>(kept));
          // The rotation spreads the explained variance differently over the K columns, so single
          // shares may differ from the unrotated ones; just their total must agree.
          double shares = 0.0, plain_shares = 0.0;
          for (int j = 0; j < k_given; ++j) {
            shares += table.shares[ix(j)];
            plain_shares += plain.shares[ix(j)];
          }
          EXPECT_NEAR(shares, plain_shares, 1e-12);
          // The rotation's own sums of squares are in the units of the loadings, so they match the
          // table's only where a covariance run is shown in units.
          if (!as_correlations) {
            for (int j = 1; j <= k_given; ++j) {
              EXPECT_NEAR(table.sums_of_squares[ix(j - 1)], rotation.sums_of_squares[ix(j)],
                          1e-11 * rotation.sums_of_squares[1]);
            }
          }
        }
      }
    }
  }
}

TEST(LoadingTable, TextHasAHeaderARowPerVariableAndTheSums) {
  const Analysed a = analysed("usarrests", true);
  InterpretationRequest request;
  request.components = 2;
  const auto interpretation = interpret_components(*a.state, a.line, request);
  ASSERT_TRUE(interpretation);
  // The data set has four variables, and the names set below must match that number.
  DataNames names = default_names(a.state->sample_count, 4);
  names.variable_names = {"殺人", "暴行\t件数", "都市人口", "強姦"};
  const LoadingTable table = loading_table(*a.state, *interpretation, names, {});
  std::istringstream in(loading_table_text(table, Texts()));
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream fs(line);
    while (std::getline(fs, field, '\t')) fields.push_back(field);
    // getline yields no last field after a closing tab: "a\tb\t" would give two fields. The empty
    // third one is added by hand, so that a row with an empty last cell still counts its full
    // width.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    lines.push_back(fields);
  }
  // One title line, one heading line, four variables and the two closing rows make eight. The test
  // stops on any other count, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 1u + 1u + 4u + 2u);
  EXPECT_EQ(lines[0], std::vector<std::string>{"負荷量 (相関行列, K = 2)"});
  // All four components are listed though K is 2; K shows in the title and in the communality
  // column.
  EXPECT_EQ(lines[1], (std::vector<std::string>{"変数", "主成分1", "主成分2", "主成分3", "主成分4", "共通性"}));
  EXPECT_EQ(lines[3][0], "暴行 件数");  // a tab in a name would start another field
  // Two lines stand before the variables, so variable v is on line v + 1, and field 0 holds its
  // name.
  for (int v = 1; v <= 4; ++v) {
    ASSERT_EQ(lines[ix(v + 1)].size(), 6u);
    for (int k = 1; k <= 4; ++k) {
      // Fifteen significant digits, as the listings write them.
      const double value = table.values[ix(v - 1)][ix(k - 1)];
      // Rounding to fifteen significant digits moves a value by at most 5 parts in 1e15, which
      // fits within this tolerance; fourteen digits could fail it.
      EXPECT_NEAR(std::stod(lines[ix(v + 1)][ix(k)]), value, 1e-14 * std::abs(value));
    }
    const double h2 = table.communalities[ix(v - 1)];
    EXPECT_NEAR(std::stod(lines[ix(v + 1)][5]), h2, 1e-14 * h2);
  }
  EXPECT_EQ(lines[6][0], "二乗和");
  EXPECT_EQ(lines[7][0], "寄与率");
  // The width is asserted before field 5 is read. That field is empty, as the row of shares has no
  // entry under the communalities.
  ASSERT_EQ(lines[7].size(), 6u);
  EXPECT_EQ(lines[7][5], "");
  EXPECT_NEAR(std::stod(lines[6][1]), a.state->eig_val[1], 1e-12 * a.state->eig_val[1]);
  EXPECT_NEAR(std::stod(lines[7][1]), a.state->contrib[1], 1e-13);
}

// The scale sets the decimals, not the value, so that the cells of one table line up: -3.21 at
// scale 15 gets two decimals like 12.345, and 0.00012 keeps three even at a tiny scale. A negative
// value that rounds to zero loses its minus sign.
TEST(LoadingTable, CellText) {
  const struct {
    double value, scale;
    const char* text;
  } cases[] = {
      {0.91234, 1.0, "0.912"},   {-0.5, 1.0, "-0.500"},  {-0.0001, 1.0, "0.000"},
      {0.0, 1.0, "0.000"},       {12.345, 15.0, "12.35"}, {-3.21, 15.0, "-3.21"},
      {456.78, 800.0, "456.8"},  {1234.6, 2000.0, "1235"}, {98765.4, 1e5, "98765"},
      {0.00012, 0.0003, "0.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loading_cell_text(c.value, c.scale), c.text) << c.value << " at " << c.scale;
  }
}

TEST(LoadingTable, DivergingScaleIsSymmetricAboutZero) {
  const Rgb white{255, 255, 255};
  EXPECT_EQ(diverging_colour(0.0, 1.0), white);
  EXPECT_EQ(diverging_colour(1.0, 1.0), kPositiveEnd);
  EXPECT_EQ(diverging_colour(-1.0, 1.0), kNegativeEnd);
  EXPECT_EQ(diverging_colour(7.0, 3.5), kPositiveEnd);    // scaled: 7 of 3.5 is past the end
  EXPECT_EQ(diverging_colour(-9.0, 3.5), kNegativeEnd);   // clamped
  // Only the ratio of value to scale matters: 1.75 / 3.5 is 0.5, the same as 0.5 / 1.
  EXPECT_EQ(diverging_colour(1.75, 3.5), diverging_colour(0.5, 1.0));
  // A value or a scale that is not finite must give the neutral white, since clamping alone would
  // not settle a NaN.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(diverging_colour(bad, 1.0), white);
    EXPECT_EQ(diverging_colour(0.5, bad), white);
  }
  // A scale of 0 is what a table of nothing but zeros would have; it must give white and not
  // divide by zero.
  EXPECT_EQ(diverging_colour(0.5, 0.0), white);
  EXPECT_EQ(diverging_colour(0.5, -1.0), white);
  // Halfway: each channel halfway between white and the end, as rounded.
  const Rgb half = diverging_colour(0.5, 1.0);
  // The channels come to 216.5, 139.5 and 149, so the halves are rounded up.
  EXPECT_EQ(half, (Rgb{217, 140, 149}));  // (255 + 178) / 2, (255 + 24) / 2, (255 + 43) / 2
  const Rgb half_negative = diverging_colour(-0.5, 1.0);
  EXPECT_EQ(half_negative, (Rgb{144, 179, 214}));  // (255 + 33) / 2, (255 + 102) / 2, (255 + 172) / 2
  // Darker the farther from 0, on both sides.
  double previous_positive = 1.0, previous_negative = 1.0;
  for (int i = 1; i <= 100; ++i) {
    const double t = i / 100.0;
    const double positive = relative_luminance(diverging_colour(t, 1.0));
    const double negative = relative_luminance(diverging_colour(-t, 1.0));
    // Neighbouring steps can round to the same three channels, so equal luminance is allowed and
    // only a rise fails.
    EXPECT_LE(positive, previous_positive + 1e-12) << t;
    EXPECT_LE(negative, previous_negative + 1e-12) << t;
    previous_positive = positive;
    previous_negative = negative;
  }
}

TEST(LoadingTable, ContrastMatchesPublishedRatios) {
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  EXPECT_NEAR(relative_luminance(white), 1.0, 1e-12);
  EXPECT_NEAR(relative_luminance(black), 0.0, 1e-12);
  // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21. The darker colour
  // comes first in this call, so the function itself has to find the lighter one.
  EXPECT_NEAR(contrast_ratio(black, white), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(white, white), 1.0, 1e-12);
  // #767676 on white, the lightest grey that passes 4.5:1, at 4.54:1; #777777 at 4.48:1.
  EXPECT_NEAR(contrast_ratio(Rgb{0x76, 0x76, 0x76}, white), 4.54, 0.005);
  // The tolerance is narrow enough to keep the two greys on opposite sides of 4.5: the first stays
  // above 4.535, the second below 4.485.
  EXPECT_NEAR(contrast_ratio(Rgb{0x77, 0x77, 0x77}, white), 4.48, 0.005);
  // Pure red on white 4.0:1, pure blue 8.59:1.
  EXPECT_NEAR(contrast_ratio(Rgb{255, 0, 0}, white), 4.0, 0.005);
  EXPECT_NEAR(contrast_ratio(Rgb{0, 0, 255}, white), 8.59, 0.005);
}

// Every colour of the scale, at every step a table can show, carries its text at 4.5:1 or more
// (the level asked of body text); light cells get dark text and dark cells light text.
TEST(LoadingTable, NumbersStayReadableOnEveryColour) {
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  // The 2001 steps run from one end of the scale to the other, in thousandths, and include 0.
  for (int i = -1000; i <= 1000; ++i) {
    const Rgb background = diverging_colour(i / 1000.0, 1.0);
    const Rgb text = text_colour_on(background);
    EXPECT_GE(contrast_ratio(background, text), 4.5) << i;
    // Reaching 4.5 is not enough: the chosen text must also be as good as the better of black and
    // white.
    EXPECT_GE(contrast_ratio(background, text),
              std::max(contrast_ratio(background, black), contrast_ratio(background, white)) - 1e-12);
  }
  EXPECT_EQ(text_colour_on(diverging_colour(0.0, 1.0)), black);
  EXPECT_EQ(text_colour_on(diverging_colour(0.3, 1.0)), black);
  EXPECT_EQ(text_colour_on(kPositiveEnd), white);
  EXPECT_EQ(text_colour_on(kNegativeEnd), white);
}

TEST(LoadingTable, PlotTakesTwoColumnsOfTheTable) {
  for (bool correlation : {true, false}) {
    const Analysed a = analysed("iris", correlation);
    InterpretationRequest request;
    request.components = 2;
    const auto interpretation = interpret_components(*a.state, a.line, request);
    ASSERT_TRUE(interpretation);
    const LoadingTable table =
        loading_table(*a.state, *interpretation, default_names(150, 4), {});
    // Columns are given counting from 1, x first: column 3 is index 2 of a row and column 1 is
    // index 0.
    const LoadingPlotData data = loading_plot_data(table, 3, 1);
    EXPECT_EQ(data.unit_circle, correlation);
    ASSERT_EQ(data.points.size(), 4u);
    double longest = 0.0;
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(data.points[ix(v)].x, table.values[ix(v)][2]);
      EXPECT_EQ(data.points[ix(v)].y, table.values[ix(v)][0]);
      longest = std::max({longest, std::abs(data.points[ix(v)].x), std::abs(data.points[ix(v)].y)});
    }
    // On a covariance run the reach covers the two plotted columns only, so it can be smaller than
    // the table's colour scale, which spans all columns.
    EXPECT_EQ(data.reach, correlation ? 1.0 : longest);
    // With four columns, 0, 5 and -1 are out of range. Such a request gives a plot without points,
    // whichever of the two axes is wrong.
    for (auto [x, y] : {std::pair{0, 1}, std::pair{1, 5}, std::pair{-1, 2}}) {
      EXPECT_TRUE(loading_plot_data(table, x, y).points.empty()) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tesmera

namespace tesmera {
namespace {

// A component's share of the variance is one number whichever values the table shows: on the
// covariance run of USArrests the first component explains 96.6 % (its eigenvalue over the
// trace), also with the correlations shown, where the squared correlations average 54.1 %:
// that mean is a row of its own, under its own name, and never the axis title's share.
std::string percent(double share) {
  char buffer[32];
  // One decimal is kept, so a share of 0.5412 reads "54.1" and can be compared with the quoted
  // figure as text.
  std::snprintf(buffer, sizeof buffer, "%.1f", 100.0 * share);
  return buffer;
}

TEST(LoadingTable, TheShareIsTheSameWhicheverValuesAreShown) {
  Analysed a = analysed("usarrests", false);
  const AnalysisState& s = *a.state;
  InterpretationRequest request;
  request.components = 2;
  request.rotate = true;
  const std::optional<Interpretation> in = interpret_components(s, a.line, request);
  ASSERT_TRUE(in.has_value());
  // The trace of the covariance matrix is the total variance, the denominator of each component's
  // share.
  long double trace = 0.0L;
  for (int v = 1; v <= 4; ++v) trace += s.s_mat[ix(v)][ix(v)];
  for (bool rotated : {false, true}) {
    SCOPED_TRACE(rotated ? "rotated" : "unrotated");
    const LoadingTable units = loading_table(s, *in, default_names(50, 4), {rotated, false});
    const LoadingTable shown = loading_table(s, *in, default_names(50, 4), {rotated, true});
    ASSERT_EQ(units.shares.size(), shown.shares.size());
    EXPECT_TRUE(units.mean_squared_correlations.empty());
    ASSERT_EQ(shown.mean_squared_correlations.size(), shown.shares.size());
    for (size_t j = 0; j < shown.shares.size(); ++j) {
      // Exact equality is meant: the share must come from the variances in both tables and not be
      // worked out again from the values on show.
      EXPECT_EQ(shown.shares[j], units.shares[j]) << j;
      EXPECT_EQ(shown.axis_titles[j].japanese(), units.axis_titles[j].japanese());
      // The mean of the squared correlations, from the oracle's loadings.
      long double mean = 0.0L;
      for (int v = 1; v <= 4; ++v) {
        // This mean uses the table's own cells, so it works for rotated columns too; the unrotated
        // branch below repeats it from oracle_loading.
        const long double r = shown.values[ix(v - 1)][j];
        mean += r * r;
      }
      EXPECT_NEAR(shown.mean_squared_correlations[j], static_cast<double>(mean / 4), 1e-14);
    }
    if (!rotated) {
      for (int k = 1; k <= 4; ++k) {
        EXPECT_NEAR(shown.shares[ix(k - 1)], static_cast<double>(s.eig_val[ix(k)] / trace), 1e-13);
        long double mean = 0.0L;
        for (int v = 1; v <= 4; ++v) mean += oracle_loading(s, v, k, true) * oracle_loading(s, v, k, true);
        EXPECT_NEAR(shown.mean_squared_correlations[ix(k - 1)], static_cast<double>(mean / 4), 1e-13);
      }
      EXPECT_EQ(shown.axis_titles[0].japanese(), "主成分1 (96.6%)");
      EXPECT_EQ(percent(shown.mean_squared_correlations[0]), "54.1");
    } else {
      // The rotated table has two columns, and its shares are those of the rotation, which count
      // from 1.
      for (int j = 1; j <= 2; ++j) EXPECT_NEAR(shown.shares[ix(j - 1)], in->rotation->shares[ix(j)], 1e-15);
    }
    // The text names the mean for what it is, after the shares.
    const std::string text = loading_table_text(shown, Texts());
    // The line break before and the tab after make this match a whole row label and not a part of
    // another text.
    EXPECT_NE(text.find("\n相関の二乗平均\t"), std::string::npos) << text;
    EXPECT_EQ(loading_table_text(units, Texts()).find("相関の二乗平均"), std::string::npos);
  }
}

}  // namespace
}  // namespace tesmera
