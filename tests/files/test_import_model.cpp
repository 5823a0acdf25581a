// The import dialog's logic without a display: what it finds in a file or a pasted table, how
// each change of the format or the columns shows in the summary, and what OK reads.

#include "files/import_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_operations.h"

namespace tesmera {
namespace {

using Strings = std::vector<std::string>;

// Binary mode keeps line ends and CP932 bytes as they are on disk, since the model has to detect
// the format from them. A file that can't be opened gives an empty string, not an error.
std::string fixture_bytes(const std::string& name) {
  std::ifstream in(std::string(TESMERA_TEST_DATA) + "/tables/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the bits of the doubles, so 0.0 and -0.0 count as different and a value off by its last
// bit is caught. The counts are checked first because the loops rely on them for both states;
// x_raw is indexed from 1, sample first. Cells beyond the counts are ignored.
bool same_values(const AnalysisState& a, const AnalysisState& b) {
  if (a.sample_count != b.sample_count || a.var_count != b.var_count) return false;
  for (std::size_t s = 1; s <= static_cast<std::size_t>(a.sample_count); ++s) {
    for (std::size_t v = 1; v <= static_cast<std::size_t>(a.var_count); ++v) {
      if (std::bit_cast<std::uint64_t>(a.x_raw[s][v]) !=
          std::bit_cast<std::uint64_t>(b.x_raw[s][v])) {
        return false;
      }
    }
  }
  return true;
}

// One table with the format, choices and names expected from it. The label and variables are
// column indices from 0: label 0 with variables {1, 2} takes the sample names from the first
// column and the numbers from the next two. A null twin skips the comparison of values.
struct LoadCase {
  const char* what;
  std::string bytes;
  ImportSource source;
  Separator separator;
  DecimalMark mark;
  TableEncoding encoding;
  Strings columns;
  std::optional<std::size_t> label;
  std::vector<std::size_t> variables;
  const char* twin;  ///< the variables file with the same numbers
  Strings variable_names;
  Strings sample_labels;
};

// Each kind of table shows the format found, the columns ticked and the label chosen, and OK
// reads its twin's numbers with its names.
TEST(ImportModel, LoadShowsWhatWasFoundAndOkReadsTheTwin) {
  const LoadCase cases[] = {
      {"R's CSV", fixture_bytes("r_quoted.csv"), ImportSource::file, Separator::comma,
       DecimalMark::point, TableEncoding::utf8, {"name", "height", "weight", "blood"}, 0,
       {1, 2}, "r_quoted.vars", {"height", "weight"}, {"Ann", "Bob", "O\"Neil, Pat", "Dan"}},
      {"CP932 with Japanese headers", fixture_bytes("cp932_japanese.csv"), ImportSource::file,
       Separator::comma, DecimalMark::point, TableEncoding::cp932,
       {"氏名", "身長", "体重", "血液型"}, 0, {1, 2}, "cp932_japanese.vars", {"身長", "体重"},
       {"佐藤～一", "鈴木", "高橋"}},
      {"semicolons and decimal commas", fixture_bytes("semicolon_decimal_comma.csv"),
       ImportSource::file, Separator::semicolon, DecimalMark::comma, TableEncoding::utf8,
       {"Probe", "Länge", "Breite", "Gewicht"}, 0, {1, 2, 3}, "semicolon_decimal_comma.vars",
       {"Länge", "Breite", "Gewicht"}, {"A", "B", "C"}},
      {"pasted from a spreadsheet", fixture_bytes("spreadsheet.tsv"), ImportSource::clipboard,
       Separator::tab, DecimalMark::point, TableEncoding::utf8, {"id", "x", "y", "z"}, 0,
       {1, 2, 3}, "spreadsheet.vars", {"x", "y", "z"}, {"p1", "p2", "p3", "p4"}},
      {"the same text from a file", fixture_bytes("spreadsheet.tsv"), ImportSource::file,
       Separator::tab, DecimalMark::point, TableEncoding::utf8, {"id", "x", "y", "z"}, 0,
       {1, 2, 3}, "spreadsheet.vars", {"x", "y", "z"}, {"p1", "p2", "p3", "p4"}},
      // A paste with commas only: no tab to force, so the separator is found as in a file.
      {"pasted comma text", "k,a,b\r\np,1,2\r\nq,3,5\r\nr,4,4\r\n", ImportSource::clipboard,
       Separator::comma, DecimalMark::point, TableEncoding::utf8, {"k", "a", "b"}, 0, {1, 2},
       nullptr, {"a", "b"}, {"p", "q", "r"}},
      // Without a text column the samples are numbered.
      {"numbers only", "a;b\n1,5;2\n3;4,25\n", ImportSource::file, Separator::semicolon,
       DecimalMark::comma, TableEncoding::utf8, {"a", "b"}, std::nullopt, {0, 1}, nullptr,
       {"a", "b"}, {"1", "2"}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ImportModel model;
    model.load(c.bytes, c.source);
    // Stops the whole test, not just this case, because the checks below need a parsed table.
    ASSERT_TRUE(model.parsed()) << model.parse_error().message();
    EXPECT_EQ(model.format().separator, c.separator);
    EXPECT_EQ(model.format().decimal_mark, c.mark);
    EXPECT_EQ(model.format().encoding, c.encoding);
    EXPECT_TRUE(model.format().header);
    // Has to hold before the loop, which asks the model for a name at each expected index.
    ASSERT_EQ(model.column_count(), c.columns.size());
    for (std::size_t i = 0; i < c.columns.size(); ++i) EXPECT_EQ(model.column_name(i), c.columns[i]);
    EXPECT_EQ(model.label_column(), c.label);
    EXPECT_EQ(model.group_column(), std::nullopt);
    EXPECT_EQ(model.variables(), c.variables);
    const ImportSummary summary = model.summary();
    EXPECT_FALSE(summary.error) << summary.text();
    // The full text is compared, so a note about dropped rows would fail too. The number of
    // expected labels doubles as the sample count: four labels and two variables give "サンプル 4、変数
    // 2。".
    EXPECT_EQ(summary.text(), "サンプル " + std::to_string(c.sample_labels.size()) + "、変数 " +
                                std::to_string(c.variables.size()) + "。");

    auto state = std::make_unique<AnalysisState>();
    // Starts from a state that already has results, to show that accept takes it back to kHasData
    // when new numbers replace the old ones.
    state->data_state = kHasResults;
    DataNames names;
    ASSERT_TRUE(model.accept(*state, names).ok());
    EXPECT_EQ(state->data_state, kHasData);
    EXPECT_EQ(names.variable_names, c.variable_names);
    EXPECT_EQ(names.sample_labels, c.sample_labels);
    if (c.twin != nullptr) {
      auto twin = std::make_unique<AnalysisState>();
      // The twin goes through the variables file reader into a state of its own, so the two
      // readers check each other. A return of 0 means success.
      ASSERT_EQ(read_variables_file(std::string(TESMERA_TEST_DATA) + "/tables/" + c.twin, *twin),
                0);
      EXPECT_TRUE(same_values(*state, *twin));
    }
  }
}

// The numbers of the small tables above, by hand.
TEST(ImportModel, ValuesOfTheSmallTables) {
  ImportModel model;
  // With the semicolon as separator the comma is the decimal mark, so "1,5;2" holds 1.5 and 2. The
  // four values are exact in binary, which makes plain equality fit.
  model.load("a;b\n1,5;2\n3;4,25\n", ImportSource::file);
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  ASSERT_TRUE(model.accept(*state, names).ok());
  EXPECT_EQ(state->x_raw[1][1], 1.5);
  EXPECT_EQ(state->x_raw[1][2], 2.0);
  EXPECT_EQ(state->x_raw[2][1], 3.0);
  EXPECT_EQ(state->x_raw[2][2], 4.25);
}

// Columns are name 0, h 1, w 2 and blood 3, the indices used by the changes below. Bob has no w,
// so his row drops out while w is a variable.
constexpr const char* kPeople =
    "name,h,w,blood\n"
    "Ann,160,50,A\n"
    "Bob,172,,O\n"
    "Cy,158,49,A\n"
    "Di,181,80,B\n";

// Each change the user makes shows in the summary, and OK reads what the summary says.
TEST(ImportModel, ChangesShowInTheSummary) {
  // A change to make after loading and what must follow from it. The in_summary pieces are
  // substrings, since the summary may say more than the case is about.
  struct Case {
    const char* what;
    std::function<void(ImportModel&)> change;
    bool error;
    Strings in_summary;
    Strings variables;  ///< the names OK reads (when no error)
    Strings labels;
    std::optional<Strings> groups;
  };
  // Dropping Bob leaves 3 of 4 samples. Row numbers used as labels keep their gap, 1, 3, 4, so
  // they still point at the rows of the table, and the groups lose his O along with the row.
  // Making h the label leaves w as the only variable, which is too few.
  const Case cases[] = {
      {"as found", [](ImportModel&) {}, false, {"サンプル 3、変数 2。", "欠損値のため除いた行: 2"},
       {"h", "w"}, {"Ann", "Cy", "Di"}, std::nullopt},
      {"w left out: one variable is too few",
       [](ImportModel& m) { m.set_variable_checked(2, false); }, true, {}, {}, {},
       std::nullopt},
      {"a group column",
       [](ImportModel& m) { m.set_group_column(3); }, false, {"サンプル 3、変数 2。"},
       {"h", "w"}, {"Ann", "Cy", "Di"}, Strings{"A", "A", "B"}},
      {"no label: data row numbers",
       [](ImportModel& m) { m.set_label_column(std::nullopt); }, false, {"サンプル 3"},
       {"h", "w"}, {"1", "3", "4"}, std::nullopt},
      {"a numeric column as the label stops being a variable",
       [](ImportModel& m) { m.set_label_column(1); }, true, {}, {}, {}, std::nullopt},
      {"ticking the label column again takes it back",
       [](ImportModel& m) {
         // The order matters: the first call takes h out of the variables, the second ticks it and
         // so ends its use as label. The label does not fall back to name, which is why row
         // numbers are expected.
         m.set_label_column(1);
         m.set_variable_checked(1, true);
       },
       false, {"サンプル 3、変数 2。"}, {"h", "w"}, {"1", "3", "4"}, std::nullopt},
      {"semicolon forced on a comma file: one column",
       [](ImportModel& m) { m.set_separator(Separator::semicolon); }, true, {}, {}, {},
       std::nullopt},
      {"no header: the names become a row of text in number columns",
       [](ImportModel& m) { m.set_header(false); }, true, {"1行目", "\"h\""}, {}, {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportModel model;
    // Each case loads anew, so no change carries over to the next.
    model.load(kPeople, ImportSource::file);
    c.change(model);
    const ImportSummary summary = model.summary();
    EXPECT_EQ(summary.error, c.error) << summary.text();
    EXPECT_FALSE(summary.text().empty());
    for (const std::string& piece : c.in_summary) {
      EXPECT_NE(summary.text().find(piece), std::string::npos) << piece << " in " << summary.text();
    }
    auto state = std::make_unique<AnalysisState>();
    // Seven samples match nothing in the table, so the value shows whether a failed accept left
    // the state and the names alone.
    state->sample_count = 7;
    DataNames names = default_names(7, 0);
    const TableError e = model.accept(*state, names);
    EXPECT_EQ(e.ok(), !c.error);
    if (c.error) {
      // A refusal by accept gives the same text as the summary the user has already seen.
      EXPECT_EQ(e.message(), summary.text());
      EXPECT_EQ(state->sample_count, 7);  // nothing changed
      EXPECT_EQ(names.sample_labels.size(), 7u);
      continue;
    }
    EXPECT_EQ(names.variable_names, c.variables);
    EXPECT_EQ(names.sample_labels, c.labels);
    EXPECT_EQ(names.groups, c.groups);
  }
}

// The format can be set back after a change; the choices return to those found.
TEST(ImportModel, FormatChangesParseAgain) {
  ImportModel model;
  model.load(fixture_bytes("cp932_japanese.csv"), ImportSource::file);
  // Unticks a variable so that the check after the encoding is set back can tell a fresh choice
  // from a kept one.
  model.set_variable_checked(1, false);
  // The setter parses at once. A failed parse leaves no columns, yet the chosen encoding stays in
  // the format, and the loaded bytes are kept so that another encoding can be tried without a new
  // load.
  model.set_encoding(TableEncoding::utf8);  // CP932 bytes are no UTF-8
  EXPECT_FALSE(model.parsed());
  EXPECT_TRUE(model.summary().error);
  EXPECT_EQ(model.format().encoding, TableEncoding::utf8);
  EXPECT_EQ(model.column_count(), 0u);
  model.set_encoding(TableEncoding::cp932);
  ASSERT_TRUE(model.parsed());
  EXPECT_EQ(model.column_name(1), "身長");
  // Column 1 is ticked again: parsing anew discards the user's earlier choice.
  EXPECT_EQ(model.variables(), (std::vector<std::size_t>{1, 2}));

  model.set_decimal_mark(DecimalMark::comma);  // "171.5" is no number then
  EXPECT_TRUE(model.summary().error);
  model.set_decimal_mark(DecimalMark::point);
  EXPECT_FALSE(model.summary().error) << model.summary().text();
}

// The preview holds the first rows only, their cells as written.
TEST(ImportModel, PreviewOfTheFirstRows) {
  std::string text = "a,b\n";
  // Row r holds r and its square, so a cell tells which row it came from.
  for (int r = 1; r <= 25; ++r) text += std::to_string(r) + "," + std::to_string(r * r) + "\n";
  ImportModel model;
  model.load(text, ImportSource::file);
  const auto rows = model.preview_rows();
  // Must hold before front and back are called, which are undefined on an empty vector.
  ASSERT_EQ(rows.size(), ImportModel::kPreviewRows);
  EXPECT_EQ(rows.front(), (Strings{"1", "1"}));
  // The last row shown is 20 with 20 * 20 = 400, and the header isn't among the preview rows. The
  // summary still counts all 25.
  EXPECT_EQ(rows.back(), (Strings{"20", "400"}));
  EXPECT_EQ(model.summary().text(), "サンプル 25、変数 2。");
}

// Nothing loaded, or nothing that parses: an error, and OK reads nothing.
TEST(ImportModel, NothingToRead) {
  // Three ways to have no data: nothing loaded, blank lines only, and a header without rows under
  // it.
  for (const char* bytes : {"", "\n\n", "a,b\n"}) {
    SCOPED_TRACE(bytes);
    ImportModel model;
    // The empty entry skips load, so summary and accept are also tried on a model that never got
    // any bytes.
    if (*bytes != '\0') model.load(bytes, ImportSource::clipboard);
    EXPECT_TRUE(model.summary().error);
    auto state = std::make_unique<AnalysisState>();
    DataNames names;
    EXPECT_FALSE(model.accept(*state, names).ok());
    // The new state keeps its initial kNoData, so a refused accept doesn't mark it as filled.
    EXPECT_EQ(state->data_state, kNoData);
  }
}

}  // namespace
}  // namespace tesmera
