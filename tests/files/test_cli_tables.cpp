// tesmera-cli with tables: --table and its column options, --json and --export, through
// cli::run in process.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/table_analysis.h"
#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "files/file_operations.h"
#include "files/results_export.h"
#include "files/table_reader.h"
#include "results/results_from_state.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

using Json = nlohmann::ordered_json;
using Strings = std::vector<std::string>;

std::string table_fixture(const std::string& name) { return testing::fixture("tables/" + name); }

using Folder = testing::TempFolder;
using testing::fixture;
using testing::read_bytes;

// The status starts at -1, which is not success, so a run that never reached cli::run cannot pass
// a check for exit status 0.
struct CliRun {
  int status = -1;
  std::string out;
  std::string messages;
};

// cli::run with standard output caught in a file (and standard input from `stdin_path`).
CliRun run_cli(const std::vector<std::string>& args, const std::string& stdin_path = "") {
  Folder folder;
  const std::string out_path = folder.file("out");
  // cli::run takes a file descriptor for its output, so a plain file stands in for the terminal
  // and no process has to be started.
  const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  CliRun run;
  if (out_fd < 0) {
    ADD_FAILURE() << "cannot open " << out_path;
    return run;
  }
  // Stays -1 when standard input is left alone, and the restore step after the run is then
  // skipped.
  int saved_stdin = -1;
  if (!stdin_path.empty()) {
    const int in_fd = ::open(stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
    // Descriptor 0 belongs to the whole test process. dup2 closes what it referred to, so a copy
    // has to be taken first, or later tests would go on reading this file.
    saved_stdin = ::dup(STDIN_FILENO);
    // A failure is recorded without returning, so control still reaches the code below that puts
    // standard input back and closes the output.
    if (in_fd < 0 || saved_stdin < 0 || ::dup2(in_fd, STDIN_FILENO) < 0) {
      ADD_FAILURE() << "cannot redirect standard input";
    }
    // After dup2, descriptor 0 keeps the file open by itself, so the first descriptor is no longer
    // needed.
    if (in_fd >= 0) ::close(in_fd);
  }
  run.status = cli::run(args, out_fd, run.messages, nullptr);
  // Puts the former standard input back before the result is examined, so a caller's failed
  // assertion cannot leave it redirected.
  if (saved_stdin >= 0) {
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
  }
  ::close(out_fd);
  // Reads the file back by its path, once the run has ended and the descriptor is closed.
  run.out = read_bytes(out_path);
  return run;
}

bool same_bits(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    return std::bit_cast<std::uint64_t>(a.get<double>()) ==
           std::bit_cast<std::uint64_t>(b.get<double>());
  }
  if (a.is_array() && b.is_array()) {
    // The sizes must agree before the loop, because indexing a const JSON array past its end is
    // undefined.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_bits(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

// Each kind of table, read by --table, gives the numbers of its variables-file twin bit for bit
// and the names its header and label column hold.
struct TwinCase {
  const char* table;
  const char* variables;
  Strings variable_names;
  Strings sample_labels;
  std::vector<int> excluded_rows;
  bool analysable = true;  ///< false: as many samples as variables, refused as a table
};

// Holds no state of its own; it only gives the parameterised test and its list of fixtures a
// common name.
class CliTableTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(CliTableTwins, JsonHasTheTwinsNumbersAndTheTablesNames) {
  const TwinCase& c = GetParam();
  for (const char* kind : {"", "--correlation"}) {
    SCOPED_TRACE(kind);
    Strings table_args = {"--table", "--json", table_fixture(c.table)};
    Strings vars_args = {"--json", table_fixture(c.variables)};
    if (*kind != '\0') {
      table_args.insert(table_args.begin(), kind);
      vars_args.insert(vars_args.begin(), kind);
    }
    const CliRun from_table = run_cli(table_args);
    const CliRun from_vars = run_cli(vars_args);
    if (!c.analysable) {
      // As many samples as variables: singular once centred. The table test refuses it and
      // names the variables of the near-null direction; the variables file goes by its
      // determinant, which rounding may leave short of exactly 0.
      EXPECT_EQ(from_table.status, cli::kExitRefused);
      EXPECT_EQ(from_table.out, "");
      EXPECT_NE(from_table.messages.find("がほぼ一次従属です。"), std::string::npos)
          << from_table.messages;
      continue;
    }
    ASSERT_EQ(from_table.status, 0) << from_table.messages;
    ASSERT_EQ(from_vars.status, 0) << from_vars.messages;
    const Json t = Json::parse(from_table.out);
    const Json v = Json::parse(from_vars.out);
    EXPECT_EQ(t["variable_names"].get<Strings>(), c.variable_names);
    EXPECT_EQ(t["sample_labels"].get<Strings>(), c.sample_labels);
    EXPECT_EQ(t["excluded_rows"].get<std::vector<int>>(), c.excluded_rows);
    EXPECT_TRUE(t["groups"].is_null());
    EXPECT_EQ(t["matrix_kind"], *kind != '\0' ? "correlation" : "covariance");
    // The variables file has the default names, and nothing else differs.
    Strings defaults;
    for (std::size_t i = 1; i <= c.variable_names.size(); ++i) {
      defaults.push_back("x");  // appended apart: GCC 12 misreads "x" + to_string as overlapping
      defaults.back() += std::to_string(i);
    }
    EXPECT_EQ(v["variable_names"].get<Strings>(), defaults);
    for (const char* key : {"sample_count", "variable_count", "dispersion_matrix", "determinant",
                            "eigenvalues", "contributions", "cumulative_contributions"}) {
      EXPECT_TRUE(same_bits(t[key], v[key])) << key;
    }
    // A table's eigenvectors take the sign rule of every table (the largest component of each
    // positive); the twin's keep the solver's signs. Component by component the two agree bit
    // for bit up to that sign, and the scores flip with their vector.
    const std::size_t n = c.variable_names.size();
    for (std::size_t k = 0; k < n; ++k) {
      const Json& tv = t["eigenvectors"][k];
      const Json& vv = v["eigenvectors"][k];
      std::size_t largest = 0;
      for (std::size_t i = 1; i < n; ++i) {
        if (std::fabs(tv[i].get<double>()) > std::fabs(tv[largest].get<double>()) * (1 + 1e-8)) largest = i;
      }
      EXPECT_GT(tv[largest].get<double>(), 0.0) << k;
      const bool flipped = std::signbit(tv[largest].get<double>()) != std::signbit(vv[largest].get<double>());
      for (std::size_t i = 0; i < n; ++i) {
        const double want = flipped ? -vv[i].get<double>() : vv[i].get<double>();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(tv[i].get<double>()), std::bit_cast<std::uint64_t>(want))
            << k << " " << i;
      }
      for (std::size_t s = 0; s < t["scores"].size(); ++s) {
        const double score = v["scores"][s][k].get<double>();
        EXPECT_EQ(t["scores"][s][k].get<double>(), flipped ? -score : score) << s << " " << k;
      }
    }
    if (c.excluded_rows.empty()) {
      EXPECT_EQ(from_table.messages, "");
    } else {
      EXPECT_NE(from_table.messages.find("欠損値のため除いた行"), std::string::npos)
          << from_table.messages;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CliTableTwins,
    ::testing::Values(
        TwinCase{"r_quoted.csv", "r_quoted.vars", {"height", "weight"},
                 {"Ann", "Bob", "O\"Neil, Pat", "Dan"}, {}},
        TwinCase{"bom_crlf.csv", "bom_crlf.vars", {"身長", "体重", "年齢\r\n(歳)"},
                 {"1", "2", "3"}, {}, false},
        TwinCase{"semicolon_decimal_comma.csv", "semicolon_decimal_comma.vars",
                 {"Länge", "Breite", "Gewicht"}, {"A", "B", "C"}, {}, false},
        TwinCase{"spreadsheet.tsv", "spreadsheet.vars", {"x", "y", "z"},
                 {"p1", "p2", "p3", "p4"}, {}},
        TwinCase{"cp932_japanese.csv", "cp932_japanese.vars", {"身長", "体重"},
                 {"佐藤～一", "鈴木", "高橋"}, {}}),
    [](const ::testing::TestParamInfo<TwinCase>& param_info) {
      std::string name = param_info.param.table;
      for (char& ch : name) {
        if (ch == '.') ch = '_';
      }
      return name;
    });

// Five data rows built for the column options. The names are all distinct and can serve as labels,
// while blood repeats A and O. Cy has no w, so data row 3 drops out exactly when w is among the
// variables.
constexpr const char* kPeople =
    "name,h,w,age,blood\n"
    "Ann,160,50,30,A\n"
    "Bob,172,68,41,O\n"
    "Cy,158,,25,A\n"
    "Di,181,80,52,B\n"
    "Ed,175,71,38,O\n";

// The column options choose the variables, the labels and the groups.
// tesmera-cli --table --json with `options` on the table at `path`.
CliRun run_json(const Strings& options, const std::string& path) {
  Strings args = {"--table", "--json"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  return run_cli(args);
}

TEST(CliTableOptions, ChooseColumnsLabelsAndGroups) {
  struct Case {
    const char* what;
    Strings options;
    Strings variables;
    Strings labels;
    std::optional<Strings> groups;
    std::vector<int> excluded;
  };
  const Case cases[] = {
      {"every numeric column, the distinct text column labels", {}, {"h", "w", "age"},
       {"Ann", "Bob", "Di", "Ed"}, std::nullopt, {3}},
      {"chosen columns in the order given", {"--columns", "age,h"}, {"age", "h"},
       {"Ann", "Bob", "Cy", "Di", "Ed"}, std::nullopt, {}},
      {"chosen with =", {"--columns=w,h"}, {"w", "h"}, {"Ann", "Bob", "Di", "Ed"},
       std::nullopt, {3}},
      {"no label: data row numbers", {"--no-label", "--columns", "h,age"}, {"h", "age"},
       {"1", "2", "3", "4", "5"}, std::nullopt, {}},
      {"a numeric column as the label", {"--label", "age", "--columns", "h,w"}, {"h", "w"},
       {"30", "41", "52", "38"}, std::nullopt, {3}},
      {"a group column", {"--group", "blood", "--columns", "h,age"}, {"h", "age"},
       {"Ann", "Bob", "Cy", "Di", "Ed"}, Strings{"A", "O", "A", "B", "O"}, {}},
      {"a group column with a row left out", {"--group=blood"}, {"h", "w", "age"},
       {"Ann", "Bob", "Di", "Ed"}, Strings{"A", "O", "B", "O"}, {3}},
  };
  Folder folder;
  const std::string path = folder.write("people.csv", kPeople);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = run_json(c.options, path);
    ASSERT_EQ(run.status, 0) << run.messages;
    const Json j = Json::parse(run.out);
    EXPECT_EQ(j["variable_names"].get<Strings>(), c.variables);
    EXPECT_EQ(j["sample_labels"].get<Strings>(), c.labels);
    if (c.groups) {
      EXPECT_EQ(j["groups"].get<Strings>(), *c.groups);
    } else {
      EXPECT_TRUE(j["groups"].is_null());
    }
    EXPECT_EQ(j["excluded_rows"].get<std::vector<int>>(), c.excluded);
    EXPECT_EQ(j["sample_count"], c.labels.size());
    EXPECT_EQ(run.messages.find("欠損値のため除いた行: 3") != std::string::npos,
              !c.excluded.empty())
        << run.messages;
  }
}

// The header rule and the unnamed column from the command line: R's write.csv (row names in an
// unnamed first column; numbered columns quoted), a numbers-only first row said to be a header
// or data, and the unnamed column named as the label.
TEST(CliTableOptions, HeaderChoiceAndTheUnnamedColumn) {
  struct Case {
    const char* what;
    std::string table;
    Strings options;
    Strings variables;
    Strings labels;
  };
  const Case cases[] = {
      {"R's row names become the labels", "\"\",\"x\",\"y\"\n\"1\",1,5\n\"2\",2,3\n\"3\",4,8\n",
       {}, {"x", "y"}, {"1", "2", "3"}},
      {"R's numbered columns are a header", "\"1\",\"2\"\n1,5\n2,3\n4,8\n", {}, {"1", "2"},
       {"1", "2", "3"}},
      {"a numbers-only first row said to be data", "1,2\n1,5\n2,3\n4,8\n", {"--header", "no"},
       {"x1", "x2"}, {"1", "2", "3", "4"}},
      {"a numbers-only first row said to be the header", "7,9\n1,5\n2,3\n4,8\n",
       {"--header", "yes"}, {"7", "9"}, {"1", "2", "3"}},
      {"the unnamed column named as the label", ",x,y\na,1,5\nb,2,3\nc,4,8\n", {"--label", ""},
       {"x", "y"}, {"a", "b", "c"}},
  };
  Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = run_json(c.options, folder.write("t.csv", c.table));
    ASSERT_EQ(run.status, 0) << run.messages;
    const Json j = Json::parse(run.out);
    EXPECT_EQ(j["variable_names"].get<Strings>(), c.variables);
    EXPECT_EQ(j["sample_labels"].get<Strings>(), c.labels);
  }
  const CliRun bad = run_cli({"--table", "--header", "maybe", folder.write("u.csv", "a,b\n1,2\n")});
  EXPECT_EQ(bad.status, cli::kExitUsage);
}

// The sums of products of deviations of age and h of the five people, by hand: means 37.2 and
// 169.2.
struct AgeHeight {
  long double aa = 0, ah = 0, hh = 0;
};
AgeHeight age_and_height_comoments() {
  const double age[] = {30, 41, 25, 52, 38};
  const double h[] = {160, 172, 158, 181, 175};
  AgeHeight s;
  for (int i = 0; i < 5; ++i) {
    s.aa += (age[i] - 37.2L) * (age[i] - 37.2L);
    s.ah += (age[i] - 37.2L) * (h[i] - 169.2L);
    s.hh += (h[i] - 169.2L) * (h[i] - 169.2L);
  }
  return s;
}

// The chosen values are the ones in the table: h and age of the five people, by hand.
TEST(CliTableOptions, ChosenColumnsCarryTheirValues) {
  Folder folder;
  const std::string path = folder.write("people.csv", kPeople);
  const CliRun run = run_cli({"--table", "--json", "--columns", "age,h", path});
  ASSERT_EQ(run.status, 0) << run.messages;
  const Json j = Json::parse(run.out);
  // Covariance of age and h, with the divisor m.
  const auto [s_aa, s_ah, s_hh] = age_and_height_comoments();
  const double divisor = 5.0;
  const auto& d = j["dispersion_matrix"];
  EXPECT_NEAR(d[0][0].get<double>(), static_cast<double>(s_aa) / divisor, 1e-9);
  EXPECT_NEAR(d[0][1].get<double>(), static_cast<double>(s_ah) / divisor, 1e-9);
  EXPECT_NEAR(d[1][1].get<double>(), static_cast<double>(s_hh) / divisor, 1e-9);
}

// The same five people with either divisor: the covariance and the eigenvalues' sum (the trace)
// by hand, and the divisor named in the JSON and the listing.
TEST(CliTableOptions, TheDivisorChosenDividesTheCovariancesAndIsNamed) {
  Folder folder;
  const std::string path = folder.write("people.csv", kPeople);
  const auto [s_aa, s_ah, s_hh] = age_and_height_comoments();
  const struct {
    std::vector<std::string> option;
    const char* name;
    double divisor;
  } cases[] = {{{}, "m", 5.0}, {{"--divisor", "m"}, "m", 5.0}, {{"--divisor", "m-1"}, "m-1", 4.0},
               {{"--divisor=m-1"}, "m-1", 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--table", "--json", "--columns", "age,h"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    args.push_back(path);
    const CliRun run = run_cli(args);
    ASSERT_EQ(run.status, 0) << run.messages;
    const Json j = Json::parse(run.out);
    EXPECT_EQ(j["divisor"], c.name);
    const auto& d = j["dispersion_matrix"];
    EXPECT_NEAR(d[0][0].get<double>(), static_cast<double>(s_aa) / c.divisor, 1e-9);
    EXPECT_NEAR(d[0][1].get<double>(), static_cast<double>(s_ah) / c.divisor, 1e-9);
    EXPECT_NEAR(d[1][1].get<double>(), static_cast<double>(s_hh) / c.divisor, 1e-9);
    const double eigen_sum = j["eigenvalues"][0].get<double>() + j["eigenvalues"][1].get<double>();
    EXPECT_NEAR(eigen_sum, static_cast<double>(s_aa + s_hh) / c.divisor, 1e-9);

    args[1] = "--listing";
    const CliRun listing = run_cli(args);
    ASSERT_EQ(listing.status, 0) << listing.messages;
    if (c.divisor == 4.0) {
      EXPECT_NE(listing.out.find("分散の除数: m-1\n"), std::string::npos) << listing.out;
    }
  }
}

// Makes a table with the header c1, c2, ... and four rows of whole numbers from 0 to 10, so that
// every column is numeric and only their number matters.
std::string numeric_columns(int count) {
  std::string text;
  for (int c = 1; c <= count; ++c) {
    // The comma goes before each name but the first, so no line ends with an empty extra column.
    if (c > 1) text += ',';
    text += 'c';
    text += std::to_string(c);
  }
  text += '\n';
  for (int r = 0; r < 4; ++r) {
    for (int c = 1; c <= count; ++c) {
      if (c > 1) text += ',';
      // For r = 1 and c = 2 this is (7 + 4) % 11 = 0.
      text += std::to_string((r * 7 + c * c) % 11);
    }
    text += '\n';
  }
  return text;
}

// Usage errors (exit 2) name what was wrong; a bad cell is a file error (exit 3) that names the
// row, the column and the text.
TEST(CliTableErrors, ExitStatusAndMessage) {
  Folder folder;
  const std::string people = folder.write("people.csv", kPeople);
  const std::string eleven = folder.write("eleven.csv", numeric_columns(11));
  const std::string bad = folder.write("bad.csv", "a,b\n1,2\n3,4\n5,abc\n6,7\n");
  struct Case {
    const char* what;
    Strings args;
    int status;
    Strings in_messages;
  };
  const Case cases[] = {
      {"unknown column", {"--table", "--json", "--columns", "h,zz", people}, cli::kExitUsage,
       {"zz", "name", "blood"}},
      {"unknown label column", {"--table", "--json", "--label", "nom", people}, cli::kExitUsage,
       {"nom"}},
      {"unknown group column", {"--table", "--json", "--group", "bloody", people},
       cli::kExitUsage, {"bloody"}},
      // Beyond ten variables the large engine reads the table: four rows of eleven variables
      // cannot be analysed, and the refusal names the variables of the null space.
      {"eleven numeric columns in four rows", {"--table", "--json", eleven}, cli::kExitRefused,
       {"c1", "がほぼ一次従属です。"}},
      {"bad cell", {"--table", "--json", bad}, cli::kExitFileError, {"4行目", "b", "\"abc\""}},
      {"a missing table", {"--table", "--json", folder.file("none.csv")}, cli::kExitFileError,
       {}},
      {"column options without --table", {"--json", "--columns", "a,b", people},
       cli::kExitUsage, {"--table"}},
      {"--label and --no-label", {"--table", "--label", "name", "--no-label", people},
       cli::kExitUsage, {"--no-label"}},
      {"an empty name in --columns", {"--table", "--columns", "h,,w", people}, cli::kExitUsage,
       {"--columns"}},
      {"export to another kind of file", {"--export", folder.file("r.txt"), people},
       cli::kExitUsage, {".xlsx"}},
      {"export and -o", {"--export", folder.file("r.csv"), "-o", "x", people}, cli::kExitUsage,
       {"-o"}},
      {"json and report", {"--json", "--report", people}, cli::kExitUsage, {"--json"}},
      {"json and export", {"--json", "--export", folder.file("r.csv"), people}, cli::kExitUsage,
       {"--export"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.messages;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.messages.empty());
    for (const std::string& piece : c.in_messages) {
      EXPECT_NE(run.messages.find(piece), std::string::npos) << piece << " in " << run.messages;
    }
  }
}

// A refused run writes no JSON, neither on standard output nor in the -o file, and no export.
TEST(CliTableErrors, RefusedRunWritesNoJson) {
  Folder folder;
  // Three samples of three variables: the matrix is singular.
  const std::string path = table_fixture("missing_na.csv");
  const std::string out = folder.file("r.json");
  const std::string csv = folder.file("r.csv");
  for (const Strings& args :
       {Strings{"--table", "--json", path}, Strings{"--table", "--json", "-o", out, path},
        Strings{"--table", "--export", csv, path}}) {
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, cli::kExitRefused);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(csv));
    // The notice about rows 2, 3 and 5 must come out even though the run is refused, since those
    // rows explain why so few samples are left.
    EXPECT_NE(run.messages.find("欠損値のため除いた行: 2, 3, 5"), std::string::npos)
        << run.messages;
  }
}

// "-" reads the table from standard input, as it does a variables file.
TEST(CliTableInput, StandardInput) {
  // run_cli redirects the process's real standard input to the fixture, so "-" is read as it would
  // be in a shell pipeline.
  const CliRun from_stdin = run_cli({"--table", "--json", "-"}, table_fixture("cp932_japanese.csv"));
  const CliRun from_file = run_cli({"--table", "--json", table_fixture("cp932_japanese.csv")});
  ASSERT_EQ(from_stdin.status, 0) << from_stdin.messages;
  EXPECT_EQ(from_stdin.out, from_file.out);
  // Equal outputs alone could both be wrongly decoded; this label shows that the CP932 bytes
  // became the right UTF-8 text.
  EXPECT_NE(from_stdin.out.find("佐藤～一"), std::string::npos);
}

// --json -o FILE writes the same object into the file; JSON stays UTF-8 under --encoding cp932.
TEST(CliTableInput, JsonIntoAFileAndAlwaysUtf8) {
  Folder folder;
  const std::string out = folder.file("r.json");
  const std::string table = table_fixture("cp932_japanese.csv");
  const CliRun to_stdout = run_cli({"--table", "--json", table});
  const CliRun to_file = run_cli({"--table", "--json", "-o", out, table});
  const CliRun cp932 = run_cli({"--table", "--json", "--encoding", "cp932", table});
  ASSERT_EQ(to_file.status, 0) << to_file.messages;
  EXPECT_EQ(to_file.out, "");
  // Byte for byte the same text as on standard output, including any line end.
  EXPECT_EQ(read_bytes(out), to_stdout.out);
  EXPECT_EQ(cp932.out, to_stdout.out);
  EXPECT_NE(to_stdout.out.find("\"身長\""), std::string::npos);
}

// No output replaces the table being read: -o, --export and --scores naming it (itself,
// through a link, or as standard input) are refused with the reason, the table untouched.
TEST(CliTableOutputs, NoOutputReplacesTheInput) {
  Folder folder;
  const std::string table = folder.file("t.csv");
  std::string text = "a,b\n";
  for (int r = 0; r < 1500; ++r) text += std::to_string(r % 17) + "," + std::to_string(r % 23) + "\n";
  {
    std::ofstream(table, std::ios::binary) << text;
  }
  const std::string link = folder.file("link.csv");
  ASSERT_EQ(::symlink(table.c_str(), link.c_str()), 0);
  const struct Case {
    const char* what;
    std::vector<std::string> args;
    bool from_stdin;
  } cases[] = {
      {"-o the table", {"--table", "--json", "-o", table, table}, false},
      {"-o a link to it", {"--table", "--json", "-o", link, table}, false},
      {"--export over it", {"--table", "--export", link, table}, false},
      {"--scores over it", {"--table", "--scores", table, table}, false},
      {"-o it, read as standard input", {"--table", "--json", "-o", table, "-"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliRun run = run_cli(c.args, c.from_stdin ? table : "");
    EXPECT_EQ(run.status, cli::kExitFileError);
    EXPECT_NE(run.messages.find("(ｺｰﾄﾞ 55)\n出力先が読み込み中の入力と同じファイルです。"),
              std::string::npos)
        << run.messages;
    EXPECT_EQ(read_bytes(table), text);
  }
}

// --export writes the results with the table's names: the CSV is the export of the same data
// and names read through the library (with the loadings and counts of the same results), and
// the workbook opens in a real reader.
TEST(CliTableExport, CsvAndXlsx) {
  Folder folder;
  const std::string table = table_fixture("cp932_japanese.csv");
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  std::string bytes;
  ASSERT_TRUE(read_table_bytes(table, bytes).ok());
  ASSERT_TRUE(read_table_text(bytes, {}, {}, *state, names).ok());
  // As the table path runs it: the table test, the exact run, the sign rule.
  ASSERT_EQ(run_table_analysis(*state, true, names.variable_names).run.outcome,
            AnalysisOutcome::done);

  const std::string csv = folder.file("r.CSV");
  const CliRun run = run_cli({"--correlation", "--table", "--export", csv, table});
  ASSERT_EQ(run.status, 0) << run.messages;
  EXPECT_EQ(run.out, "");
  const std::optional<Interpretation> interpretation =
      interpret_components(*state, parallel_analysis(*state));
  ASSERT_TRUE(interpretation.has_value());
  EXPECT_EQ(read_bytes(csv), results_csv_text(results_from_state(*state, {}, names), &*interpretation));
  EXPECT_NE(read_bytes(csv).find("佐藤～一"), std::string::npos);

  const std::string xlsx = folder.file("r.xlsx");
  ASSERT_EQ(run_cli({"--correlation", "--table", "--export", xlsx, table}).status, 0);
  // The system's Python has the distribution's openpyxl; one earlier on PATH may not.
  std::string python = "python3";
  if (std::system("python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) python = "/usr/bin/python3";
  const std::string command = python + " '" + TESMERA_CHECK_EXPORT + "' '" + xlsx + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no openpyxl";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  const Json book = Json::parse(out);
  // The scores sheet: a header row of components, then one row per sample under its label.
  const Json* scores = nullptr;
  for (const Json& sheet : book["sheets"]) {
    const auto rows = sheet["rows"];
    for (const Json& row : rows) {
      if (!row.empty() && row[0] == "鈴木") scores = &sheet;
    }
  }
  ASSERT_NE(scores, nullptr) << out;
  for (const char* name : {"身長", "体重", "佐藤～一", "高橋", "相関行列", "負荷量", "共通性"}) {
    EXPECT_NE(out.find(name), std::string::npos) << name;
  }
}

TEST(CliTableHelp, HelpNamesTheTableOptions) {
  const std::string help = cli::help_text() + cli::help_divisor_text();
  for (const char* option : {"--table", "--columns", "--label", "--no-label", "--group",
                             "--json", "--export", "--divisor"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tesmera
