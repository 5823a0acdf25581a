/*
 * Tests the way from a table file's bytes to the analysis state and its names: reading the file,
 * detecting or forcing the format, splitting into records, classifying columns, and choosing
 * variables, label and group. The main check reads the same data through the variables-file reader
 * as well and wants the two states equal to the bit. Error tests start from a filled state and
 * names and want both unchanged after a failure. The later tests take the layers one by one:
 * splitter, detection of separator and decimal mark, cell parsing, UTF-8 check, file access and
 * the names record.
 */
#include "files/table_reader.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/data_names.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/table_text.h"
#include "files_support.h"

namespace tesmera {
namespace {

using testing::earlier_state;
using testing::fixture;
using testing::read_bytes;
using testing::changed_field;
using testing::TempFolder;
using testing::write_bytes;

using Strings = std::vector<std::string>;

// Bit for bit, so that -0 and 0 (or two doubles one ulp apart) never pass as equal.
bool same_bits(const DataTable& a, const DataTable& b) {
  // Covers the whole fixed-size table, so cells outside the data must agree too.
  return std::memcmp(a.data(), b.data(), sizeof(DataTable)) == 0;
}

// Picks variables by 0-based column index, in the order given, and leaves label and group at their
// defaults.
ColumnChoice variables(std::vector<std::size_t> columns) {
  ColumnChoice choice;
  choice.variables = std::move(columns);
  return choice;
}

// Without `columns` the reader picks the variables itself. `label_column` matters for
// LabelChoice::column; the cases with another label choice pass 0.
ColumnChoice make_choice(std::optional<std::vector<std::size_t>> columns, LabelChoice label,
                         std::size_t label_column, std::optional<std::size_t> group) {
  ColumnChoice choice;
  choice.variables = std::move(columns);
  choice.label = label;
  choice.label_column = label_column;
  choice.group_column = group;
  return choice;
}

// Runs parsing and choosing with no state involved. A failure is recorded without ending the test,
// and the caller then gets an empty TableData, so its own checks fail as well.
TableData choose_or_fail(const std::string& bytes, const ColumnChoice& choice = {},
                         const TableFormatChoice& forced = {}) {
  Table table;
  TableError e = parse_table(bytes, forced, table);
  EXPECT_TRUE(e.ok()) << e.message();
  TableData data;
  if (e.ok()) {
    e = choose_columns(table, choice, data);
    EXPECT_TRUE(e.ok()) << e.message();
  }
  return data;
}

// ---------------------------------------------------------------------------------------------
// Each kind of table file reads to the very numbers of the same data as a variables file.

struct FixtureCase {
  // A file in the fixtures' tables folder; its name also becomes the test's name.
  const char* table;
  const char* variables;  // the same data as a variables file: the oracle
  // The format expected from detection alone, as the test forces nothing.
  Separator separator;
  DecimalMark decimal_mark;
  TableEncoding encoding;
  bool byte_order_mark;
  Strings variable_names;
  Strings sample_labels;
  // 1-based numbers of the data rows dropped for a missing value; the header is not counted.
  std::vector<int> excluded_rows;
};

// GoogleTest finds this by its name and prints the file name for a failing case, where it would
// otherwise dump the struct's bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.table; }

class FixtureRead : public ::testing::TestWithParam<FixtureCase> {};

// Reads the same bytes twice: parse_table alone shows the detected format, then read_table_text
// goes the whole way into a state.
TEST_P(FixtureRead, GivesTheVariablesFileStateAndTheNames) {
  const FixtureCase& c = GetParam();
  std::string bytes;
  TableError e = read_table_bytes(fixture(std::string("tables/") + c.table), bytes);
  ASSERT_TRUE(e.ok()) << e.message();

  Table table;
  e = parse_table(bytes, {}, table);
  ASSERT_TRUE(e.ok()) << e.message();
  EXPECT_EQ(table.format.separator, c.separator);
  EXPECT_EQ(table.format.decimal_mark, c.decimal_mark);
  EXPECT_EQ(table.format.encoding, c.encoding);
  EXPECT_EQ(table.format.byte_order_mark, c.byte_order_mark);
  EXPECT_TRUE(table.format.header);

  // Both readers start from equal, already filled states. Anything one of them clears or leaves
  // behind and the other does not then shows up as a changed field.
  auto from_table = earlier_state();
  // Names that belong to other data, so that names left over from before would be noticed.
  DataNames names = default_names(3, 2);
  e = read_table_text(bytes, {}, {}, *from_table, names);
  ASSERT_TRUE(e.ok()) << e.message();

  auto from_file = earlier_state();
  // This reader reports success as 0, not through a TableError.
  ASSERT_EQ(read_variables_file(fixture(std::string("tables/") + c.variables), *from_file), 0);
  EXPECT_EQ(from_table->data_state, kHasData);
  EXPECT_EQ(changed_field(*from_table, *from_file), "");
  EXPECT_TRUE(same_bits(from_table->x_raw, from_file->x_raw));

  EXPECT_EQ(names.variable_names, c.variable_names);
  EXPECT_EQ(names.sample_labels, c.sample_labels);
  EXPECT_FALSE(names.groups.has_value());
  EXPECT_EQ(names.excluded_rows, c.excluded_rows);
  EXPECT_TRUE(names_fit(names, from_table->sample_count, from_table->var_count));
  // One fixture, missing_na.csv, has rows left out, so the full message can be written here with
  // its row numbers.
  if (!c.excluded_rows.empty()) {
    EXPECT_EQ(excluded_rows_message(names).japanese(), "欠損値のため除いた行: 2, 3, 5");
  } else {
    EXPECT_EQ(excluded_rows_message(names).japanese(), "");
  }
}

// Between them the fixtures cover the three separators, both decimal marks, both encodings and a
// byte order mark. Two expectations are easy to break: a line end inside a quoted header stays in
// the name, and labels follow the rows that are kept, as s1, s4, s6 do when rows 2, 3 and 5 go.
INSTANTIATE_TEST_SUITE_P(
    Tables, FixtureRead,
    ::testing::Values(
        FixtureCase{"r_quoted.csv", "r_quoted.vars", Separator::comma, DecimalMark::point,
                    TableEncoding::utf8, false, {"height", "weight"},
                    {"Ann", "Bob", "O\"Neil, Pat", "Dan"}, {}},
        FixtureCase{"bom_crlf.csv", "bom_crlf.vars", Separator::comma, DecimalMark::point,
                    TableEncoding::utf8, true, {"身長", "体重", "年齢\r\n(歳)"}, {"1", "2", "3"},
                    {}},
        FixtureCase{"semicolon_decimal_comma.csv", "semicolon_decimal_comma.vars",
                    Separator::semicolon, DecimalMark::comma, TableEncoding::utf8, false,
                    {"Länge", "Breite", "Gewicht"}, {"A", "B", "C"}, {}},
        FixtureCase{"spreadsheet.tsv", "spreadsheet.vars", Separator::tab, DecimalMark::point,
                    TableEncoding::utf8, false, {"x", "y", "z"}, {"p1", "p2", "p3", "p4"}, {}},
        FixtureCase{"cp932_japanese.csv", "cp932_japanese.vars", Separator::comma,
                    DecimalMark::point, TableEncoding::cp932, false, {"身長", "体重"},
                    {"佐藤～一", "鈴木", "高橋"}, {}},
        FixtureCase{"missing_na.csv", "missing_na.vars", Separator::comma, DecimalMark::point,
                    TableEncoding::utf8, false, {"a", "b", "c"}, {"s1", "s4", "s6"},
                    {2, 3, 5}}),
    [](const ::testing::TestParamInfo<FixtureCase>& param) {
      // Test names may hold just letters, digits and underscores, so "r_quoted.csv" becomes
      // "r_quoted_csv".
      std::string name = param.param.table;
      for (char& ch : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The same numbers reach the state through either reader even where parsing is delicate: the
// negative zero, a value at the edge of underflow, the largest double, 17 significant digits.
TEST(TableRead, DelicateNumbersMatchTheVariablesFileBitForBit) {
  const std::string values[][2] = {{"-0", "0.1"},
                                   {"4.9406564584124654e-324", "2.2250738585072014e-308"},
                                   {"1.7976931348623157e308", "-1.7976931348623157e308"},
                                   {"0.30000000000000004", "123456789.12345679"},
                                   {"1e-400", "+7"}};
  std::string table = "a,b\n";
  // The variables file opens with its counts, 5 rows and 2 variables; they must be changed along
  // with the list above.
  std::string variables = "5,2\r\n";
  for (const auto& row : values) {
    table += row[0] + "," + row[1] + "\n";
    variables += row[0] + "," + row[1] + "\r\n";
  }
  auto from_table = earlier_state();
  DataNames names;
  TableError e = read_table_text(table, {}, {}, *from_table, names);
  ASSERT_TRUE(e.ok()) << e.message();
  auto from_file = earlier_state();
  ASSERT_EQ(read_variables_text(variables, *from_file), 0);
  // 1e-400 lies below the smallest double. Neither reader may refuse it, and both must store the
  // same bits.
  EXPECT_TRUE(same_bits(from_table->x_raw, from_file->x_raw));
  // Row 1, column 1 holds "-0". The sign is asked for separately, as -0 == 0 would hold even if it
  // had been lost.
  EXPECT_TRUE(std::signbit(from_table->x_raw[1][1]));
  EXPECT_EQ(from_table->x_raw[3][1], std::numeric_limits<double>::max());
}

// ---------------------------------------------------------------------------------------------
// Choosing the variables, the label and the group.

constexpr const char* kPeople =
    "id,name,height,weight,team\n"
    "101,Ann,160.5,50,red\n"
    "102,Bob,170,,blue\n"
    "103,Cy,180.25,80,red\n"
    "104,Di,150,45,blue\n";

TEST(TableChoose, DefaultsTakeEveryNumericColumnAndTheFirstDistinctTextColumn) {
  TableData data = choose_or_fail(kPeople);
  // Columns 0, 2 and 3 are numeric. Bob's empty weight does not make column 3 a text column; it
  // costs his row instead.
  EXPECT_EQ(data.variable_columns, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(data.names.variable_names, (Strings{"id", "height", "weight"}));
  ASSERT_TRUE(data.label_column.has_value());
  EXPECT_EQ(*data.label_column, 1u);  // "team" repeats a value: it cannot label
  EXPECT_EQ(data.names.sample_labels, (Strings{"Ann", "Cy", "Di"}));
  EXPECT_EQ(data.names.excluded_rows, (std::vector<int>{2}));
  EXPECT_EQ(excluded_rows_message(data.names).japanese(), "欠損値のため除いた行: 2");
  EXPECT_EQ(data.data.sample_count, 3);
  EXPECT_EQ(data.data.var_count, 3);
  // Values are stored row by row: three per sample, with Bob's row missing between 102's
  // neighbours.
  EXPECT_EQ(data.data.values, (std::vector<double>{101, 160.5, 50, 103, 180.25, 80, 104, 150, 45}));
}

// Parses once and applies each choice to the same table, so choosing must not depend on an earlier
// choice.
TEST(TableChoose, ChosenColumnsLabelAndGroup) {
  Table table;
  ASSERT_TRUE(parse_table(kPeople, {}, table).ok());
  struct Case {
    const char* what;
    ColumnChoice choice;
    Strings variables;
    Strings labels;
    // Empty when no group column was chosen, which is not the same as an empty list.
    std::optional<Strings> groups;
    std::vector<int> excluded;
  };
  // A row is dropped for a gap in a chosen variable, not for a gap elsewhere: with height and id,
  // Bob stays although his weight is missing. Without a label column the labels are the original
  // data row numbers, so they run 1, 3, 4 and do not close the gap.
  const Case cases[] = {
      {"variables in the chosen order, no row has a gap in them",
       make_choice(std::vector<std::size_t>{2, 0}, LabelChoice::automatic, 0, std::nullopt),
       {"height", "id"}, {"Ann", "Bob", "Cy", "Di"}, std::nullopt, {}},
      {"no label: data row numbers of the rows kept",
       make_choice(std::vector<std::size_t>{2, 3}, LabelChoice::none, 0, std::nullopt),
       {"height", "weight"}, {"1", "3", "4"}, std::nullopt, {2}},
      {"a numeric column as the label leaves the default variables",
       make_choice(std::nullopt, LabelChoice::column, 0, std::nullopt),
       {"height", "weight"}, {"101", "103", "104"}, std::nullopt, {2}},
      {"a group column",
       make_choice(std::vector<std::size_t>{0, 2}, LabelChoice::automatic, 0, std::size_t{4}),
       {"id", "height"}, {"Ann", "Bob", "Cy", "Di"}, Strings{"red", "blue", "red", "blue"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableData data;
    TableError e = choose_columns(table, c.choice, data);
    ASSERT_TRUE(e.ok()) << e.message();
    EXPECT_EQ(data.names.variable_names, c.variables);
    EXPECT_EQ(data.names.sample_labels, c.labels);
    EXPECT_EQ(data.names.groups, c.groups);
    EXPECT_EQ(data.names.excluded_rows, c.excluded);
  }
}

TEST(TableChoose, AMixedColumnLeftOutIsNoError) {
  // "abc" in the second data row makes b mixed. That is an error just when b is used: choosing a
  // and c gives 1, 3, 4, 6, 7, 9.
  const std::string text = "a,b,c\n1,2,3\n4,abc,6\n7,8,9\n";
  Table table;
  ASSERT_TRUE(parse_table(text, {}, table).ok());
  EXPECT_EQ(table.columns[1].kind, ColumnKind::mixed);
  TableData data;
  TableError e = choose_columns(table, variables({0, 2}), data);
  ASSERT_TRUE(e.ok()) << e.message();
  EXPECT_EQ(data.data.values, (std::vector<double>{1, 3, 4, 6, 7, 9}));
}

TEST(TableChoose, ColumnsByName) {
  Table table;
  ASSERT_TRUE(parse_table(kPeople, {}, table).ok());
  std::vector<std::size_t> indices;
  TableError e = find_columns(table, {"weight", "id"}, indices);
  ASSERT_TRUE(e.ok()) << e.message();
  // The indices come in the order the names were asked for, not in table order.
  EXPECT_EQ(indices, (std::vector<std::size_t>{3, 0}));
}

TEST(TableKinds, EachColumnKind) {
  Table table;
  // Read downwards, the columns are n: 1, 2, NA; t: x, y, x; m: 1, z, 3; e: empty, NA, empty; d:
  // 1, 1, 2. Missing cells do not affect the kind: n is still numeric, and e, with nothing else in
  // it, is empty.
  ASSERT_TRUE(parse_table("n,t,m,e,d\n1,x,1,,1\n2,y,z,NA,1\nNA,x,3,,2\n", {}, table).ok());
  const ColumnKind kinds[] = {ColumnKind::numeric, ColumnKind::text, ColumnKind::mixed,
                              ColumnKind::empty, ColumnKind::numeric};
  // n is expected false although 1 and 2 differ, because its third cell is missing: a column that
  // could leave a sample without a label does not count as distinct.
  const bool distinct[] = {false, false, true, false, false};  // m: 1, z, 3
  ASSERT_EQ(table.columns.size(), 5u);
  for (std::size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(table.columns[c].name);
    EXPECT_EQ(table.columns[c].kind, kinds[c]);
    EXPECT_EQ(table.columns[c].all_distinct, distinct[c]);
  }
  // A 0-based index into the data rows: "z" stands in the second one.
  EXPECT_EQ(table.columns[2].first_text_row, 1u);
  ASSERT_TRUE(parse_table("a,b\nx,1\ny,2\n", {}, table).ok());
  EXPECT_TRUE(table.columns[0].all_distinct);
}

// ---------------------------------------------------------------------------------------------
// Errors, each with its message and its kind (a fault of the choice or of the file).

std::string numeric_columns(int count, int rows) {
  // Headers v1, v2 and so on, and r * c in each cell: numeric_columns(3, 2) gives "v1,v2,v3",
  // "1,2,3", "2,4,6".
  std::string text;
  for (int c = 1; c <= count; ++c) {
    if (c > 1) text += ',';
    text += 'v';
    text += std::to_string(c);
  }
  text += "\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= count; ++c) {
      if (c > 1) text += ',';
      text += std::to_string(r * c);
    }
    text += "\n";
  }
  return text;
}

// Writes `rows` complete rows and then `missing` rows with a gap, so the rows left out are
// numbered from rows + 1.
std::string rows_of(int rows, int missing) {
  std::string text = "a,b\n";
  for (int r = 1; r <= rows; ++r) text += std::to_string(r) + "," + std::to_string(r % 7) + "\n";
  for (int r = 1; r <= missing; ++r) text += "NA,1\n";
  return text;
}

// `part` is looked for in the message in each case, also when the whole message is given.
struct ErrorCase {
  const char* what;
  std::string bytes;
  ColumnChoice choice;
  TableErrorCode code;
  std::string message;  // the whole message; empty: only that it names `part`
  const char* part;
  // True where the user's choice is at fault, false where the file is.
  bool usage;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class TableErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TableErrors, ReportAndChangeNothing) {
  const ErrorCase& c = GetParam();
  // Two states built alike: one goes through the failing read, the other serves for comparison.
  auto state = earlier_state();
  auto before = earlier_state();
  DataNames names = default_names(3, 2);
  // The defaults have no excluded rows, so this 9 shows up a names record that was replaced or
  // cleared on the way to the error.
  names.excluded_rows = {9};
  const DataNames names_before = names;
  TableError e = read_table_text(c.bytes, {}, c.choice, *state, names);
  EXPECT_EQ(e.code, c.code) << e.message();
  if (!c.message.empty()) {
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_NE(e.message().find(c.part), std::string::npos) << e.message();
  EXPECT_EQ(e.usage, c.usage);
  EXPECT_EQ(changed_field(*state, *before), "");
  EXPECT_EQ(names.variable_names, names_before.variable_names);
  EXPECT_EQ(names.excluded_rows, names_before.excluded_rows);
}

// Row numbers in messages are those of the file: the header is row 1 and empty lines count, so
// "abc" in the third data row is reported in row 4. Columns are given from 1: index 3 is reported
// as column 4. The same code can be either kind of fault: a file with a single numeric column is
// the file's, choosing a single column is the user's. Eleven numeric columns count as the user's,
// whether chosen or taken by default.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableErrors,
    ::testing::Values(
        ErrorCase{"bad cell", "a,b\n1,2\n3,4\n5,abc\n", {}, TableErrorCode::bad_cell,
                  "4行目の列 b の値 \"abc\" は数値ではありません。", "abc", false},
        ErrorCase{"bad cell before the numbers", "a,b,c\n1,x,2\n3,4,5\n6,7,8\n", {},
                  TableErrorCode::bad_cell, "2行目の列 b の値 \"x\" は数値ではありません。",
                  "x", false},
        ErrorCase{"an empty line still counts as a row", "a,b\n\n1,2\n3,4\n5,\"x y\"\n", {},
                  TableErrorCode::bad_cell, "5行目の列 b の値 \"x y\" は数値ではありません。",
                  "x y", false},
        ErrorCase{"a text column chosen as a variable", "a,b,c\n1,p,2\n3,q,4\n",
                  variables({0, 1}), TableErrorCode::bad_cell,
                  "2行目の列 b の値 \"p\" は数値ではありません。", "p", false},
        ErrorCase{"eleven numeric columns", numeric_columns(11, 3), {},
                  TableErrorCode::too_many_columns, "", "v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11",
                  true},
        ErrorCase{"eleven chosen", numeric_columns(12, 3),
                  variables({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                  TableErrorCode::too_many_columns, "", "11", true},
        ErrorCase{"one numeric column", "a,b\nx,1\ny,2\nz,3\n", {},
                  TableErrorCode::too_few_columns, "", "1 列", false},
        ErrorCase{"one chosen", numeric_columns(3, 3), variables({1}),
                  TableErrorCode::too_few_columns, "", "1 列", true},
        ErrorCase{"a column past the last", numeric_columns(3, 3),
                  variables({0, 3}), TableErrorCode::unknown_column,
                  "4 番目の列はありません。", "4", true},
        ErrorCase{"a label column past the last", numeric_columns(3, 3),
                  make_choice(std::nullopt, LabelChoice::column, 7, std::nullopt),
                  TableErrorCode::unknown_column, "", "8", true},
        ErrorCase{"a column chosen twice", numeric_columns(3, 3),
                  variables({0, 2, 0}), TableErrorCode::repeated_column, "",
                  "v1", true},
        ErrorCase{"one row", "a,b\n1,2\n", {}, TableErrorCode::too_few_rows, "", "1 行", false},
        ErrorCase{"one row left after the gaps", "a,b\n1,2\n,3\n4,NA\n", {},
                  TableErrorCode::too_few_rows, "", "除いた行 2 行", false},
        ErrorCase{"1001 rows", rows_of(1001, 0), {}, TableErrorCode::too_many_rows, "",
                  "1001", false},
        ErrorCase{"ragged row", "a,b,c\n1,2,3\n4,5\n", {}, TableErrorCode::ragged_row,
                  "3行目の項目数 2 が見出しの項目数 3 と違います。", "3行目", false},
        ErrorCase{"a longer row", "a,b\n1,2\n3,4,5\n", {}, TableErrorCode::ragged_row, "",
                  "3行目", false},
        ErrorCase{"unterminated quote", "a,b\n1,2\n3,\"4\n5,6\n", {},
                  TableErrorCode::unterminated_quote,
                  "3行目で始まる引用符 \" が閉じられていません。", "3行目", false},
        ErrorCase{"empty text", "", {}, TableErrorCode::no_rows, "", "行", false},
        ErrorCase{"only blank lines", "\r\n\n\r", {}, TableErrorCode::no_rows, "", "行", false},
        ErrorCase{"header only", "a,b\r\n", {}, TableErrorCode::no_rows, "", "データ", false},
        ErrorCase{"neither UTF-8 nor CP932", "a,b\n1,\xFF\n", {}, TableErrorCode::bad_encoding,
                  "", "CP932", false}),
    [](const ::testing::TestParamInfo<ErrorCase>& param) {
      std::string name = param.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(TableErrorsByName, UnknownAndAmbiguousNamesAreUsageErrors) {
  Table table;
  // Two columns are called "a": parsing accepts that, and the error comes when the name is looked
  // up.
  ASSERT_TRUE(parse_table("a,b,a\n1,2,3\n4,5,6\n", {}, table).ok());
  std::size_t index = 0;
  TableError e = find_column(table, "zz", index);
  EXPECT_EQ(e.code, TableErrorCode::unknown_column);
  EXPECT_TRUE(e.usage);
  EXPECT_EQ(e.message(), "列 \"zz\" はありません。表の列: a, b, a");
  e = find_column(table, "a", index);
  EXPECT_EQ(e.code, TableErrorCode::ambiguous_column);
  EXPECT_TRUE(e.usage);
  // "b" would be found before "nope" fails, so a function that filled the list as it went would
  // leave a 1 here.
  std::vector<std::size_t> indices = {7};
  e = find_columns(table, {"b", "nope"}, indices);
  EXPECT_EQ(e.code, TableErrorCode::unknown_column);
  EXPECT_EQ(indices, (std::vector<std::size_t>{7}));  // untouched on failure
  ASSERT_TRUE(find_column(table, "b", index).ok());
  EXPECT_EQ(index, 1u);
}

// The limits are the analysis's own: 1000 rows that remain are taken, however many were left
// out; so are exactly ten numeric columns.
TEST(TableLimits, TheLargestTablesAreTaken) {
  // 1005 data rows, of which 1000 remain. The limit is applied after the gaps are taken out; with
  // 1001 complete rows the error case above fails.
  TableData data = choose_or_fail(rows_of(1000, 5));
  EXPECT_EQ(data.data.sample_count, 1000);
  EXPECT_EQ(data.names.excluded_rows, (std::vector<int>{1001, 1002, 1003, 1004, 1005}));
  EXPECT_EQ(data.names.sample_labels.back(), "1000");
  // Two rows are also the fewest that are taken, as a single one gives too_few_rows.
  data = choose_or_fail(numeric_columns(10, 2));
  EXPECT_EQ(data.data.var_count, 10);
}

// ---------------------------------------------------------------------------------------------
// Forced settings: the dialog re-parses the same bytes with the user's choice.

TEST(TableForced, EachSettingOverridesTheDetection) {
  // Detected as semicolon with decimal comma, so the first cell, "1,5", is 1.5.
  const std::string semicolons = "a;b;c\n1,5;2;3\n4;5,25;6\n";
  Table table;
  ASSERT_TRUE(parse_table(semicolons, {}, table).ok());
  EXPECT_EQ(table.format.separator, Separator::semicolon);
  EXPECT_EQ(table.format.decimal_mark, DecimalMark::comma);
  EXPECT_EQ(table.rows[0][0].number, 1.5);

  TableFormatChoice forced;
  // Only the mark is forced; the separator is still detected. "1,5" is then text and "4" below it
  // a number, hence a mixed column.
  forced.decimal_mark = DecimalMark::point;
  ASSERT_TRUE(parse_table(semicolons, forced, table).ok());
  EXPECT_EQ(table.columns[0].kind, ColumnKind::mixed);  // "1,5" is no number with a point

  // Reset before each setting, so that one override is tested at a time.
  forced = {};
  forced.separator = Separator::comma;
  TableError e = parse_table(semicolons, forced, table);
  EXPECT_EQ(e.code, TableErrorCode::ragged_row);  // "1,5;2;3" splits in two at the comma

  forced = {};
  // The header line becomes data: three rows instead of two, columns named by position, and file
  // rows counted from 1.
  forced.header = false;
  ASSERT_TRUE(parse_table(semicolons, forced, table).ok());
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.columns[0].name, "x1");
  EXPECT_EQ(table.file_rows, (std::vector<int>{1, 2, 3}));

  const std::string cp932 = read_bytes(fixture("tables/cp932_japanese.csv"));
  forced = {};
  // The file reads well when its encoding is detected. Forcing UTF-8 must give an error and not
  // fall back, and the message then speaks of UTF-8 alone.
  forced.encoding = TableEncoding::utf8;
  e = parse_table(cp932, forced, table);
  EXPECT_EQ(e.code, TableErrorCode::bad_encoding);
  EXPECT_EQ(e.message(), "UTF-8 として読めない文字があります。");
}

TEST(TableHeader, AFirstRowOfNumbersIsData) {
  struct Case {
    const char* text;
    bool header;
    Strings names;
  };
  // One cell that is not a number is enough to make the first row a header: "1,b" is one, "1,2" is
  // not. Spaces around names are trimmed.
  const Case cases[] = {
      {"1,2\n3,4\n", false, {"x1", "x2"}},
      {"1,b\n3,4\n", true, {"1", "b"}},
      {"a,,c\n1,2,3\n", true, {"a", "x2", "c"}},  // an unnamed column gets its place's name
      {" a , b \n1,2\n", true, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Table table;
    ASSERT_TRUE(parse_table(c.text, {}, table).ok());
    EXPECT_EQ(table.format.header, c.header);
    Strings names;
    for (const TableColumn& column : table.columns) names.push_back(column.name);
    EXPECT_EQ(names, c.names);
  }
}

// ---------------------------------------------------------------------------------------------
// The text layer.

struct SplitCase {
  const char* what;
  std::string text;
  char separator;
  std::vector<Strings> fields;  // blank lines as an empty vector
  // Numbers count records, not lines of text: a quoted field with a line end in it does not move
  // the next record's number on by two.
  std::vector<int> rows;
};

TEST(SplitRecords, QuotesLineEndsAndBlankLines) {
  // CR LF is a single line end, which is why "a\n\r\n\nb\n" has two blank rows and not three. A
  // line end at the very end of the text adds no record.
  const SplitCase cases[] = {
      {"LF", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CR LF without a final line end", "a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CR", "a,b\r1,2\r", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"empty fields", ",\n,x,\n", ',', {{"", ""}, {"", "x", ""}}, {1, 2}},
      {"doubled quotes", "\"say \"\"hi\"\"\",2\n", ',', {{"say \"hi\"", "2"}}, {1}},
      {"separator and line ends inside quotes", "\"a,b\",\"c\r\nd\",\"e\nf\"\n", ',',
       {{"a,b", "c\r\nd", "e\nf"}}, {1}},
      {"a quote inside a field is text", "5'11\",x\n", ',', {{"5'11\"", "x"}}, {1}},
      {"text after the closing quote is kept", "\"ab\"c,d\n", ',', {{"abc", "d"}}, {1}},
      {"blank lines are rows", "a\n\r\n\nb\n", ',', {{"a"}, {}, {}, {"b"}}, {1, 2, 3, 4}},
      {"a quoted field spanning lines is one row", "\"x\ny\",1\n2,3\n", ',',
       {{"x\ny", "1"}, {"2", "3"}}, {1, 2}},
      {"tab", "a\tb,c\n", '\t', {{"a", "b,c"}}, {1}},
      {"semicolon", "a;\"b;c\"\n", ';', {{"a", "b;c"}}, {1}},
      {"empty quoted field", "\"\",\"\"\n", ',', {{"", ""}}, {1}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TextRecord> records;
    // Starts at a value that is no valid answer, so the 0 expected below, meaning no open quote,
    // must have been written by the call.
    int open_quote_row = -1;
    ASSERT_TRUE(split_records(c.text, c.separator, records, open_quote_row));
    EXPECT_EQ(open_quote_row, 0);
    ASSERT_EQ(records.size(), c.fields.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
      EXPECT_EQ(records[r].fields, c.fields[r]) << "record " << r;
      // Blank means a record with no fields at all. A line holding just a separator, or just
      // quoted empty fields, has fields and is not blank.
      EXPECT_EQ(records[r].blank, c.fields[r].empty()) << "record " << r;
      EXPECT_EQ(records[r].row, c.rows[r]) << "record " << r;
    }
  }
}

TEST(SplitRecords, TheRowWhereAnUnclosedQuoteOpened) {
  // The row reported is where the quote opened, not where the text ran out: in the last case it
  // opens in row 1 and the text goes on for another line. In the third, the blank line counts as
  // row 2, and the doubled quote is a literal one that leaves the field open.
  const std::pair<std::string, int> cases[] = {
      {"\"", 1}, {"a\n\"b", 2}, {"a\n\n\"b\"\"", 3}, {"x,\"y\nz\n", 1}};
  for (const auto& [text, row] : cases) {
    SCOPED_TRACE(text);
    std::vector<TextRecord> records;
    int open_quote_row = 0;
    EXPECT_FALSE(split_records(text, ',', records, open_quote_row));
    EXPECT_EQ(open_quote_row, row);
  }
}

TEST(DetectSeparator, FromTheHeaderAndTheFirstRows) {
  // A text with no separator at all falls back to the comma. A decimal comma must not win over the
  // real separator: "1,5;2;3;4" stands under a header without commas.
  const std::pair<std::string, Separator> cases[] = {
      {"a,b,c\n1,2,3\n", Separator::comma},
      {"a\tb\n1\t2\n", Separator::tab},
      {"a;b\n80,2;1,5\n", Separator::semicolon},      // commas differ from row to row
      {"\"a;b\",c\n\"1;2\",3\n", Separator::comma},    // a separator inside quotes is text
      {"a\tb c,d\n1\t2,3\n", Separator::tab},          // tab wins its tie with the comma
      {"a;b;c;d\n1,5;2;3;4\n", Separator::semicolon},
      {"a,b,c\n1,2\n", Separator::comma},              // ragged: the header decides
      {"a\n1\n", Separator::comma},
      {"a\tb\n1,5\t2,5\n", Separator::tab},
  };
  for (const auto& [text, separator] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detect_separator(text), separator);
  }
}

TEST(DetectDecimalMark, CommaOnlyWhereItMakesNumbers) {
  struct Case {
    const char* text;
    Separator separator;
    DecimalMark mark;
  };
  // A comma counts as decimal mark if it turns cells into numbers: "80,2" does, "x,y" does not.
  // With the comma as separator the mark stays a point, even for a quoted "1,5".
  const Case cases[] = {
      {"a;b\n80,2;3\n", Separator::semicolon, DecimalMark::comma},
      {"a;b\n80.2;3\n", Separator::semicolon, DecimalMark::point},
      {"a;b\nx,y;3\n", Separator::semicolon, DecimalMark::point},
      {"a\tb\n1,5\t2\n", Separator::tab, DecimalMark::comma},
      {"a,b\n\"1,5\",2\n", Separator::comma, DecimalMark::point},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<TextRecord> records;
    int open_quote_row = 0;
    // Detection works on records, so the text must first be split with the same separator.
    ASSERT_TRUE(split_records(c.text, separator_char(c.separator), records, open_quote_row));
    EXPECT_EQ(detect_decimal_mark(records, c.separator), c.mark);
  }
}

TEST(CellNumber, FullWidthFormsMissingCellsAndDecimalCommas) {
  struct Case {
    const char* cell;
    DecimalMark mark;
    std::optional<double> value;
  };
  // Full-width digits, signs, points and exponents read like their ASCII forms, and full-width
  // spaces are trimmed. The library's strtod would take "0x10" and "inf", but neither is a number
  // here. A value too large for a double, 1e400, gives no value, whereas the too small 1e-400 was
  // accepted above.
  const Case cases[] = {
      {"12.5", DecimalMark::point, 12.5},
      {" 3 ", DecimalMark::point, 3.0},
      {"１２．５", DecimalMark::point, 12.5},
      {"－８", DecimalMark::point, -8.0},
      {"＋１", DecimalMark::point, 1.0},
      {"\u22122.25", DecimalMark::point, -2.25},
      {"１ｅ３", DecimalMark::point, 1000.0},
      {"\u3000４\u3000", DecimalMark::point, 4.0},
      {"80,2", DecimalMark::comma, 80.2},
      {"８０，２", DecimalMark::comma, 80.2},
      {"-0,125", DecimalMark::comma, -0.125},
      {"1.5", DecimalMark::comma, std::nullopt},  // a thousands mark there
      {"1.234,5", DecimalMark::comma, std::nullopt},
      {"80,2", DecimalMark::point, std::nullopt},
      {"", DecimalMark::point, std::nullopt},
      {"NA", DecimalMark::point, std::nullopt},
      {"na", DecimalMark::point, std::nullopt},
      {"1e400", DecimalMark::point, std::nullopt},
      {"0x10", DecimalMark::point, std::nullopt},
      {"inf", DecimalMark::point, std::nullopt},
      {"１２a", DecimalMark::point, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    // An exact comparison: "80,2" must give the very double that the literal 80.2 does.
    EXPECT_EQ(cell_number(c.cell, c.mark), c.value);
  }
  // After trimming, a cell must match a marker with its case: "NaN" and "nan" are missing, "NAN"
  // is not. "na" is neither a number nor missing, so it makes its column text or mixed.
  const std::pair<const char*, bool> missing[] = {
      {"", true}, {"  ", true}, {"NA", true}, {" NA ", true}, {"na", false}, {"N/A", true}, {"NaN", true}, {"nan", true},
      {" NULL", true}, {"#N/A", true}, {"null", false}, {"NAN", false},
      {"0", false}};
  for (const auto& [cell, is_missing] : missing) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(is_missing_cell(cell), is_missing);
  }
}

TEST(Utf8, WellFormedOnly) {
  // Looking at lead and continuation bytes alone is not enough: the overlong forms, the surrogate
  // and the value past U+10FFFF are built from the right kinds of bytes and must still be refused.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"abc", true},
      {"身長", true},
      {"\xF0\x9F\x98\x80", true},       // U+1F600
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\xC0\xAF", false},              // overlong
      {"\xE0\x80\xAF", false},          // overlong
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // past U+10FFFF
      {"\xE8\xBA", false},              // cut short
      {"\x80", false},                  // a lone continuation byte
      {"\x90\x67", false},              // CP932 for 身
  };
  for (const auto& [bytes, valid] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(is_valid_utf8(bytes), valid);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading the file itself.

TEST(TableFile, OnlyARegularFileIsRead) {
  TempFolder folder;
  const std::string fifo = folder.file("fifo");
  // Opening a FIFO for reading normally waits for a writer. There is none here, so a reader that
  // opened it in the plain way would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = folder.file("sock");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is held back, so the path stays terminated even if it is
  // cut.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  // Binding is what creates the socket file at the path.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  // A missing file and a missing folder on the way to it have different codes. /dev/zero opens and
  // reads without trouble but never ends, so it has to be refused for its type.
  const std::pair<std::string, int> cases[] = {
      {fifo, kErrPathAccess},
      {socket_path, kErrPathAccess},
      {folder.path().string(), kErrPathAccess},
      {"/dev/zero", kErrPathAccess},
      {folder.file("missing.csv"), kErrFileNotFound},
      {folder.file("no/such/folder.csv"), kErrPathNotFound},
      {"", kErrBadFileName},
  };
  for (const auto& [path, code] : cases) {
    SCOPED_TRACE(path);
    // A filled string shows that a failed read leaves the caller's bytes alone.
    std::string bytes = "kept";
    TableError e = read_table_bytes(path, bytes);
    EXPECT_EQ(e.code, TableErrorCode::read_failed);
    EXPECT_EQ(e.file_code, code);
    // The table error passes on the general text for the file code and adds nothing to it.
    EXPECT_EQ(e.message(), file_error_message(code).japanese());
    EXPECT_EQ(bytes, "kept");
  }
  ::close(sock);

  const std::string plain = folder.file("t.csv");
  write_bytes(plain, "a,b\n1,2\n");
  std::string bytes;
  ASSERT_TRUE(read_table_bytes(plain, bytes).ok());
  EXPECT_EQ(bytes, "a,b\n1,2\n");
}

TEST(TableFile, AReadErrorIsReported) {
  TempFolder folder;
  const std::string plain = folder.file("t.csv");
  write_bytes(plain, "a,b\n1,2\n");
  FileOps ops;
  // Replaces the read call alone, so the file is really opened and the failure comes at the first
  // read.
  ops.read = [](int, void*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  std::string bytes;
  TableError e = read_table_bytes(plain, bytes, ops);
  EXPECT_EQ(e.code, TableErrorCode::read_failed);
  EXPECT_EQ(e.file_code, kErrDeviceIo);
}

TEST(TableFile, ALargerFileIsRefused) {
  TempFolder folder;
  const std::string big = folder.file("big.csv");
  write_bytes(big, "");
  // truncate extends the empty file with zeros, so a file one byte over the limit is made without
  // writing its contents.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxTableBytes) + 1), 0);
  std::string bytes;
  EXPECT_EQ(read_table_bytes(big, bytes).code, TableErrorCode::too_large);
  // The limit itself is still allowed, and the whole file must arrive.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxTableBytes)), 0);
  EXPECT_TRUE(read_table_bytes(big, bytes).ok());
  EXPECT_EQ(bytes.size(), kMaxTableBytes);
}

// ---------------------------------------------------------------------------------------------
// The names record.

TEST(DataNamesRecord, DefaultsFitAndFallBacks) {
  // The arguments are samples first, then variables: three labels and two names.
  DataNames names = default_names(3, 2);
  EXPECT_EQ(names.variable_names, (Strings{"x1", "x2"}));
  EXPECT_EQ(names.sample_labels, (Strings{"1", "2", "3"}));
  EXPECT_FALSE(names.groups);
  EXPECT_TRUE(names.excluded_rows.empty());
  EXPECT_TRUE(names_fit(names, 3, 2));
  // Either count being off is enough for the names not to fit.
  EXPECT_FALSE(names_fit(names, 2, 2));
  EXPECT_FALSE(names_fit(names, 3, 3));
  // Groups are optional, but if present there must be one per sample: two for three samples do not
  // fit.
  names.groups = Strings{"a", "b"};
  EXPECT_FALSE(names_fit(names, 3, 2));
  EXPECT_EQ(variable_name(names, 2), "x2");
  // Past the end of the list the name is made from the number asked for, so callers get a usable
  // name for an index outside the record. Sample labels do the same with 0 and 1000 below.
  EXPECT_EQ(variable_name(names, 5), "x5");
  EXPECT_EQ(sample_label(names, 0), "0");
  EXPECT_EQ(sample_label(names, 1000), "1000");
}

TEST(DataNamesRecord, CorrectedValuesKeepTheNamesWhileTheCountsStay) {
  DataNames names;
  names.variable_names = {"身長", "体重"};
  names.sample_labels = {"a", "b", "c"};
  names.groups = Strings{"g", "h", "g"};
  names.excluded_rows = {4};
  DataNames kept = names;
  // Both counts match, so groups and excluded rows are kept along with the names.
  keep_names_if_counts_stay(kept, 3, 2);
  EXPECT_EQ(kept.variable_names, names.variable_names);
  EXPECT_EQ(kept.sample_labels, names.sample_labels);
  EXPECT_EQ(kept.groups, names.groups);
  EXPECT_EQ(kept.excluded_rows, names.excluded_rows);
  DataNames reset = names;
  // One more sample and the record is replaced as a whole: the variable names go back to x1 and x2
  // although there are still two variables.
  keep_names_if_counts_stay(reset, 4, 2);
  EXPECT_EQ(reset.variable_names, (Strings{"x1", "x2"}));
  EXPECT_EQ(reset.sample_labels, (Strings{"1", "2", "3", "4"}));
  EXPECT_FALSE(reset.groups);
  EXPECT_TRUE(reset.excluded_rows.empty());
}

}  // namespace
}  // namespace tesmera
