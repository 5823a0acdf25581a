// tesmera-cli: its argument parser in process, and the built program end to end.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/loadings.h"
#include "analysis/varimax.h"
#include "core/number_text.h"
#include "core/table_index.h"
#include "app/listings.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/plot_client.h"
#include "cli/terminal_text.h"
#include "core/control_text.h"
#include "files/cp932.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/results_report.h"
#include "files/variables_file.h"
#include "files_support.h"

// The environment of the test process, an array of NAME=value strings ended by a null pointer.
// POSIX leaves its declaration to the program; run_cli copies it for the child.
extern char** environ;

namespace tesmera {
namespace {

using cli::Action;
using cli::Output;
using cli::parse_args;
using testing::fixture;
using testing::read_bytes;
using testing::TempFolder;

TEST(CliArgs, Defaults) {
  auto parsed = parse_args({"data.csv"});
  ASSERT_EQ(parsed.action, Action::run);
  EXPECT_FALSE(parsed.options.correlation);
  EXPECT_EQ(parsed.options.output, Output::report);
  // With no --encoding the choice depends on the kind of output: CP932 for the report here, UTF-8
  // for the listing and the loadings in the tests below.
  EXPECT_EQ(cli::output_encoding(parsed.options), TextEncoding::cp932);
  EXPECT_EQ(parsed.options.output_file, "");
  EXPECT_EQ(parsed.options.data_file, "data.csv");
}

TEST(CliArgs, Options) {
  auto parsed = parse_args({"--correlation", "--listing", "-o", "out.txt", "d.csv"});
  ASSERT_EQ(parsed.action, Action::run);
  EXPECT_TRUE(parsed.options.correlation);
  EXPECT_EQ(parsed.options.output, Output::listing);
  EXPECT_EQ(cli::output_encoding(parsed.options), TextEncoding::utf8);
  EXPECT_EQ(parsed.options.output_file, "out.txt");

  parsed = parse_args({"--variables", "--encoding", "cp932", "d.csv"});
  EXPECT_EQ(parsed.options.output, Output::variables);
  EXPECT_EQ(cli::output_encoding(parsed.options), TextEncoding::cp932);

  // Options may follow the data file, and a value may be joined to its option: by an equals sign
  // after a long name, directly after -o.
  parsed = parse_args({"d.csv", "--encoding=utf-8", "-oreport.txt", "--report"});
  ASSERT_EQ(parsed.action, Action::run);
  EXPECT_EQ(cli::output_encoding(parsed.options), TextEncoding::utf8);
  EXPECT_EQ(parsed.options.output_file, "report.txt");

  // After "--" words are no longer read as options, so a data file whose name starts with dashes
  // can be given.
  parsed = parse_args({"--output=r.txt", "--", "--odd-name.csv"});
  ASSERT_EQ(parsed.action, Action::run);
  EXPECT_EQ(parsed.options.output_file, "r.txt");
  EXPECT_EQ(parsed.options.data_file, "--odd-name.csv");

  EXPECT_EQ(parse_args({"-"}).options.data_file, "-");
  EXPECT_EQ(parse_args({"--help"}).action, Action::help);
  EXPECT_EQ(parse_args({"--version"}).action, Action::version);
  // Naming the same output twice is accepted; two different outputs, as --listing with --report,
  // are a usage error.
  EXPECT_EQ(parse_args({"--report", "--report", "d.csv"}).action, Action::run);
}

TEST(CliArgs, UsageErrors) {
  // The test makes none of the files named here, so the refusals have to come from the words
  // alone. K is held only against the fixed range 1 to 500 at this point; whether it exceeds the
  // data's number of variables shows only when the program runs.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.csv", "b.csv"},
      {"--listing", "--report", "d.csv"},
      {"--encoding", "latin1", "d.csv"},
      {"d.csv", "--encoding"},
      {"d.csv", "-o"},
      {"--frobnicate", "d.csv"},
      {"-x", "d.csv"},
      {"--plot", "scree", "d.csv"},                        // a chart needs -o FILE
      {"--plot", "pie", "-o", "c.svg", "d.csv"},           // no such chart
      {"--plot", "scores", "--pc", "2,2", "-o", "c.svg", "d.csv"},
      {"--plot", "scores", "--pc", "0,1", "-o", "c.svg", "d.csv"},
      {"--pc", "1,2", "d.csv"},                            // --pc only with --plot
      {"--check", "--report", "d.csv"},
      {"--loadings", "--check", "d.csv"},
      {"--json", "--loadings", "d.csv"},
      {"--plot", "scree", "--listing", "-o", "c.svg", "d.csv"},
      {"--plot", "scree", "-o", "c.pdf", "d.csv"},         // neither .svg nor .png
      {"--plot", "scree", "-o", "svg", "d.csv"},
      {"--loadings", "--components", "0", "d.csv"},         // K is 1..500
      {"--loadings", "--components", "501", "d.csv"},
      {"--loadings", "--components", "2.5", "d.csv"},
      {"--loadings", "--components", "two", "d.csv"},
      {"--loadings", "--components=", "d.csv"},
      {"--loadings", "d.csv", "--components"},
      {"--loadings", "--components", "1", "--rotate", "varimax", "d.csv"},  // nothing to rotate
      {"--loadings", "--rotate", "promax", "d.csv"},
      {"--loadings", "d.csv", "--rotate"},
      {"--components", "2", "d.csv"},                       // only with --loadings, --json, --export
      {"--rotate", "varimax", "--check", "d.csv"},
      {"--plot", "scree", "--components", "2", "-o", "c.svg", "d.csv"},
      {"--table", "--variables", "--scores", "s.csv", "d.csv"},  // no analysis, no scores
      {"--divisor", "m-1", "--listing", "d.csv"},             // the variables file keeps m
      {"--divisor", "m", "--listing", "d.csv"},
      {"--table", "--divisor", "n-1", "--listing", "d.csv"},
      {"--table", "--listing", "d.csv", "--divisor"},
      {"--table", "--divisor", "m-1", "d.csv"},                // the report is the run's, of m
      {"--table", "--divisor", "m-1", "--variables", "d.csv"},
  };
  for (const auto& args : cases) {
    auto parsed = parse_args(args);
    EXPECT_EQ(parsed.action, Action::usage_error) << ::testing::PrintToString(args);
    // An error without text would leave the user with nothing but the exit status, so a message is
    // required for each case.
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(CliArgs, PlotAndCheck) {
  auto parsed = parse_args({"--correlation", "--plot", "biplot", "--pc", "1,3", "-o", "b.svg", "d.csv"});
  ASSERT_EQ(parsed.action, Action::run) << parsed.error.japanese();
  EXPECT_EQ(parsed.options.output, Output::plot);
  EXPECT_EQ(parsed.options.chart, ChartKind::biplot);
  EXPECT_EQ(parsed.options.components, (std::pair<int, int>{1, 3}));
  EXPECT_TRUE(parsed.options.correlation);

  // No --pc is given, so the pair falls back to components 1 and 2. The ending .png is accepted as
  // well as .svg.
  parsed = parse_args({"--plot=scores", "-o", "s.png", "d.csv"});
  ASSERT_EQ(parsed.action, Action::run) << parsed.error.japanese();
  EXPECT_EQ(parsed.options.chart, ChartKind::scores);
  EXPECT_EQ(parsed.options.components, (std::pair<int, int>{1, 2}));  // the default pair

  parsed = parse_args({"--check", "d.csv"});
  ASSERT_EQ(parsed.action, Action::run) << parsed.error.japanese();
  EXPECT_EQ(parsed.options.output, Output::check);

  parsed = parse_args({"--loadings", "--correlation", "-o", "l.txt", "d.csv"});
  ASSERT_EQ(parsed.action, Action::run) << parsed.error.japanese();
  EXPECT_EQ(parsed.options.output, Output::loadings);
  EXPECT_EQ(cli::output_encoding(parsed.options), TextEncoding::utf8);

  // "-" has no ending to tell the image format from, yet it is accepted for a chart, unlike a file
  // name without .svg or .png.
  parsed = parse_args({"--plot", "scree", "-o", "-", "d.csv"});
  ASSERT_EQ(parsed.action, Action::run) << parsed.error.japanese();
  EXPECT_EQ(parsed.options.output_file, "-");
}

TEST(CliArgs, ComponentsAndRotation) {
  auto parsed = parse_args({"--loadings", "d.csv"});
  ASSERT_EQ(parsed.action, Action::run) << parsed.error.japanese();
  // An empty optional means that no K was given, which is kept apart from any number; the run then
  // chooses K itself.
  EXPECT_EQ(parsed.options.interpret_components, std::nullopt);
  EXPECT_FALSE(parsed.options.rotate);
  // Covers the three outputs that take these options, loadings, JSON and spreadsheet, with both
  // spellings of a value. K may be 1 as long as no rotation is asked for.
  const struct {
    std::vector<std::string> args;
    Output output;
    std::optional<int> k;
    bool rotate;
  } cases[] = {
      {{"--loadings", "--components", "3", "d.csv"}, Output::loadings, 3, false},
      {{"--loadings", "--components=1", "d.csv"}, Output::loadings, 1, false},
      {{"--json", "--rotate", "varimax", "d.csv"}, Output::json, std::nullopt, true},
      {{"--rotate=varimax", "--components", "10", "--loadings", "d.csv"}, Output::loadings, 10, true},
      {{"--export", "r.xlsx", "--components", "2", "--rotate", "varimax", "d.csv"}, Output::spreadsheet, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    parsed = parse_args(c.args);
    ASSERT_EQ(parsed.action, Action::run) << parsed.error.japanese();
    EXPECT_EQ(parsed.options.output, c.output);
    EXPECT_EQ(parsed.options.interpret_components, c.k);
    EXPECT_EQ(parsed.options.rotate, c.rotate);
  }
}

TEST(CliArgs, Version) { EXPECT_EQ(cli::version_text(), "Tesmera 1.00"); }

// What one run of the program left. The status stays -1 when the program could not be started or
// was ended by a signal; an exit status lies in 0 to 255, so the two cannot be mixed up.
struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built tesmera-cli (or `program`) with standard output and error captured in files,
// in the folder `cwd` when one is given, with `extra_env` added to the environment.
CliResult run_cli(const std::vector<std::string>& args, const std::string& stdin_path = "/dev/null",
                  const std::string& cwd = "", const std::string& program_path = "",
                  const std::vector<std::string>& extra_env = {}) {
  // The capture files live in a folder of their own, which goes away on return, so they are read
  // into strings before that. With files instead of pipes the child can't block on a full pipe
  // while the parent waits for it.
  TempFolder folder;
  const std::string out_path = folder.file("stdout");
  const std::string err_path = folder.file("stderr");
  const std::string program =
      program_path.empty() ? std::string(TESMERA_BIN_DIR) + "/tesmera-cli" : program_path;

  posix_spawn_file_actions_t actions;
  // The actions run in the child in the order they are added. Descriptors 0, 1 and 2 are opened
  // there, so the test's own streams stay untouched.
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Added after the opens, so a relative stdin_path is still read from the test's own current
  // folder. Relative names among the arguments are looked up in cwd.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // The extra entries stand before the inherited ones. getenv returns the first match, so an entry
  // such as LC_ALL= wins over an LC_ALL of the test's own environment.
  std::vector<std::string> env_strings = extra_env;
  for (char** e = environ; *e != nullptr; ++e) env_strings.push_back(*e);
  std::vector<char*> env;
  // The pointers are taken only once env_strings is complete: a later push_back could move the
  // strings and leave the pointers dangling. The array has to end with a null pointer.
  for (auto& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<char*> argv;
  // posix_spawn takes pointers to non-const characters but does not change the strings, hence the
  // casts. By custom the first entry is the program itself.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  CliResult run;
  pid_t pid = 0;
  // posix_spawn takes the path as it is, without a search along PATH, and returns the error number
  // instead of setting errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  // WEXITSTATUS has a meaning only after a normal exit; a child ended by a signal is reported as
  // -1, which none of the expected statuses equals.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = read_bytes(out_path);
  run.err = read_bytes(err_path);
  return run;
}

std::vector<std::string> sorted_names(const TempFolder& folder) {
  // A folder gives its entries in no fixed order; sorted, a list taken before a run can be
  // compared with one taken after it.
  std::vector<std::string> names = folder.names();
  std::sort(names.begin(), names.end());
  return names;
}

// Reads and analyses the data inside the test process, to give the expected results for a run of
// the program on the same file. The checks do not stop the helper, so after a failure a state
// still comes back, never a null pointer.
std::unique_ptr<AnalysisState> analysed(const std::string& data_file, bool correlation) {
  auto state = std::make_unique<AnalysisState>();
  EXPECT_EQ(read_variables_file(data_file, *state), 0);
  EXPECT_EQ(run_analysis(*state, correlation).outcome, AnalysisOutcome::done);
  return state;
}

TEST(CliProcess, ReportIsTheCoresReportByteForByte) {
  const std::string data = fixture("four_samples.csv");
  for (bool correlation : {false, true}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    TempFolder folder;
    auto state = analysed(data, correlation);
    // The library writes its report to a file, and the bytes are read back from there, so the
    // comparison covers line ends and encoding as well as the numbers.
    const std::string core_path = folder.file("core.txt");
    ASSERT_EQ(write_results_report(core_path, *state), 0);
    const std::string expected = read_bytes(core_path);

    std::vector<std::string> args = {data};
    if (correlation) args.insert(args.begin(), "--correlation");
    CliResult to_stdout = run_cli(args);
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.err, "");
    EXPECT_EQ(to_stdout.out, expected);

    // The options go in front of what is there already: for the correlation run the words become
    // -o, the path, --correlation and the data file. With the report going to a file, standard
    // output has to stay empty.
    args.insert(args.begin(), {"-o", folder.file("cli.txt")});
    CliResult to_file = run_cli(args);
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(read_bytes(folder.file("cli.txt")), expected);
  }
}

TEST(CliProcess, ListingsAndEncodings) {
  const std::string data = fixture("four_samples.csv");
  auto state = analysed(data, false);
  const std::string listing = results_listing(*state);

  CliResult run = run_cli({"--listing", data});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, listing);

  run = run_cli({"--listing", "--encoding", "cp932", data});
  EXPECT_EQ(run.status, 0);
  // The listing comes as UTF-8 and is converted for the comparison. value() throws if a character
  // has no CP932 form, which would fail the test.
  EXPECT_EQ(run.out, utf8_to_cp932(listing).value());

  run = run_cli({"--encoding", "utf-8", data});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, results_report_text(*state, TextEncoding::utf8).value());

  run = run_cli({"--variables", data});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, variables_listing(*state));

  // The data file is opened as the child's standard input, and the argument "-" tells the program
  // to read from there.
  run = run_cli({"--variables", "-"}, data);  // from standard input
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, variables_listing(*state));
}

TEST(CliProcess, RefusedAnalysis) {
  CliResult run = run_cli({fixture("singular.csv")});
  EXPECT_EQ(run.status, cli::kExitRefused);
  EXPECT_EQ(run.out, "");
  // The full text is compared, in Japanese. run_cli hands on the inherited environment, so this
  // expectation, like the other Japanese ones without a locale of their own, needs a locale that
  // selects Japanese messages.
  EXPECT_EQ(run.err, "行列式の値が[0]です。\n");
  // The variables listing needs no analysis.
  EXPECT_EQ(run_cli({"--variables", fixture("singular.csv")}).status, 0);
}

TEST(CliProcess, UsageErrors) {
  // The element type of the braced list is deduced from its first entry, so that one is written
  // out; it is also the case of a run with no arguments at all.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--nonsense", "d.csv"}, {"a.csv", "b.csv"}}) {
    CliResult run = run_cli(args);
    EXPECT_EQ(run.status, cli::kExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

TEST(CliProcess, FileErrors) {
  TempFolder folder;
  CliResult run = run_cli({folder.file("missing.csv")});
  EXPECT_EQ(run.status, cli::kExitFileError);
  // This message is written out in full, code number included, while the cases below take the
  // coded line from file_error_message and so check only that the program prints the library's
  // text.
  EXPECT_EQ(run.err, "ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ 53)\n");
  EXPECT_EQ(run.out, "");

  // Data that end too early give the coded line alone; the cases after this one add a second line
  // that tells the place and the value.
  run = run_cli({fixture("cut_short_3x2.csv")});
  EXPECT_EQ(run.status, cli::kExitFileError);
  EXPECT_EQ(run.err, file_error_message(kErrPastEnd).japanese() + "\n");

  // The coded line as it was, then where and what.
  run = run_cli({fixture("one_variable.csv")});
  EXPECT_EQ(run.status, cli::kExitFileError);
  EXPECT_EQ(run.err, file_error_message(kErrNoSuchOption).japanese() +
                         "\n1行目の変量数 1 は 2～10 の範囲外です。\n");

  run = run_cli({fixture("value_not_a_number.csv")});
  EXPECT_EQ(run.status, cli::kExitFileError);
  EXPECT_EQ(run.err, file_error_message(kErrTypeMismatch).japanese() +
                         "\n2行目 2番目の値 \"x\" は数値ではありません。\n");

  // A table with a header row: this program reads it with --table.
  run = run_cli({fixture("header_row.csv")});
  EXPECT_EQ(run.status, cli::kExitFileError);
  EXPECT_EQ(run.err, file_error_message(kErrTypeMismatch).japanese() +
                         "\n1行目 1番目の値 \"身長\" は見出しのようです。"
                         "見出しのある表は --table を付けると読み込めます。\n");
  // The same file that was refused above is read once --table is given, so the advice in the
  // message holds.
  run = run_cli({"--table", fixture("header_row.csv")});
  EXPECT_EQ(run.status, cli::kExitOk) << run.err;

  if (::access("/dev/full", W_OK) == 0) {
    // The report is small enough to sit in a buffer, so the error may come only when it is written
    // out; the program has to notice it even then and exit with the file error status.
    run = run_cli({"-o", "/dev/full", fixture("four_samples.csv")});
    EXPECT_EQ(run.status, cli::kExitFileError);
    EXPECT_EQ(run.err, file_error_message(kErrDiskFull).japanese() + "\n");
  }
}

TEST(CliProcess, PlotWritesTheChartFile) {
#ifndef TESMERA_CLI_CHARTS
  // GTEST_SKIP returns from the test, so in a build without charts the code below is compiled but
  // not run.
  GTEST_SKIP() << "this build has no chart layer";
#endif
  TempFolder folder;
  const std::string data = fixture("four_samples.csv");
  const std::string svg = folder.file("biplot.svg");
  CliResult run = run_cli({"--correlation", "--plot", "biplot", "-o", svg, data});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = read_bytes(svg);
  // rfind with position 0 looks for the text at the very start only, so the result 0 means that
  // the file begins with the XML declaration.
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("<title>バイプロット"), std::string::npos);
  EXPECT_NE(text.find("</svg>"), std::string::npos);

  const std::string png = folder.file("scree.png");
  run = run_cli({"--plot", "scree", "-o", png, data});
  ASSERT_EQ(run.status, 0) << run.err;
  // A PNG file starts with this fixed signature of eight bytes, which tells a real image from an
  // SVG saved under a .png name.
  EXPECT_EQ(read_bytes(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // What cannot be drawn: exit status, and no file left behind.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
  } refusals[] = {
      {"no third component", {"--plot", "scores", "--pc", "1,3", "-o", folder.file("s.svg"), data},
       cli::kExitUsage, render_result_text(RenderResult::bad_components)},
      {"refused analysis", {"--plot", "scree", "-o", folder.file("x.svg"), fixture("singular.csv")},
       cli::kExitRefused, "行列式の値が[0]です。"},
      {"missing folder", {"--plot", "scree", "-o", folder.file("no/such/x.svg"), data},
       cli::kExitFileError, file_error_message(kErrPathNotFound).japanese()},
      {"no image ending", {"--plot", "scree", "-o", folder.file("x.pdf"), data}, cli::kExitUsage,
       ".svg か .png"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    // The folder already holds the two charts made above, so the list before the run is compared
    // with the one after it, not with an empty folder.
    const auto before = sorted_names(folder);
    run = run_cli(r.args);
    EXPECT_EQ(run.status, r.status);
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(sorted_names(folder), before);
  }
}

// "-" as the output is standard output, as "-" as the data file is standard input: the same
// bytes as with no -o, and no file named "-".
TEST(CliProcess, DashAsOutputIsStandardOutput) {
  TempFolder folder;
  const std::string data = fixture("four_samples.csv");
  std::vector<std::vector<std::string>> cases = {
      {data}, {"--listing", data}, {"--variables", data}, {"--check", data}, {"--correlation", data}};
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliResult plain = run_cli(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The dash is given as a separate word, joined to -o and after the equals sign; all three
    // spellings must lead to the same output.
    for (const std::vector<std::string>& dash : {std::vector<std::string>{"-o", "-"},
                                                 std::vector<std::string>{"-o-"},
                                                 std::vector<std::string>{"--output=-"}}) {
      std::vector<std::string> with_dash = dash;
      with_dash.insert(with_dash.end(), args.begin(), args.end());
      // The run takes place in the empty folder, so a file named "-" would appear there and be
      // found by the last check. The data path has to be absolute for this, as the current folder
      // changes.
      const CliResult run = run_cli(with_dash, "/dev/null", folder.path().string());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, plain.out);
      EXPECT_EQ(run.err, "");
    }
  }
  // Standard input and standard output together.
  const CliResult piped = run_cli({"-o", "-", "-"}, data, folder.path().string());
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, run_cli({data}).out);
  EXPECT_TRUE(sorted_names(folder).empty());
}

TEST(CliProcess, PlotToStandardOutputIsSvg) {
#ifndef TESMERA_CLI_CHARTS
  GTEST_SKIP() << "this build has no chart layer";
#endif
  TempFolder folder;
  const std::string data = fixture("four_samples.csv");
  for (const char* chart : {"scree", "scores", "biplot"}) {
    SCOPED_TRACE(chart);
    // There is no file ending to choose a format from, and the expectations below ask for SVG. The
    // current folder is the empty one, so a stray file would show at the end.
    const CliResult run = run_cli({"--plot", chart, "-o", "-", data}, "/dev/null", folder.path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("<?xml", 0), 0u);
    EXPECT_NE(run.out.find("</svg>"), std::string::npos);
    EXPECT_NE(run.out.find("<title>"), std::string::npos);
  }
  EXPECT_TRUE(sorted_names(folder).empty());
}

// The batch program loads no Qt library: the dynamic loader lists what it would load.
TEST(CliProcess, LoadsNoQtLibrary) {
  // With this variable set, the glibc loader prints the libraries the program is linked to and
  // exits without running it, much as ldd does, so --version itself has no effect. A library
  // opened later with dlopen would not be listed.
  const CliResult run = run_cli({"--version"}, "/dev/null", "", "", {"LD_TRACE_LOADED_OBJECTS=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("libc.so"), std::string::npos) << run.out;  // the list did come out
  EXPECT_EQ(run.out.find("libQt"), std::string::npos) << run.out;
}

// The drawing helper is looked for beside the program and in the installed helper folder only:
// a tesmera-plot on PATH or in the current folder is never run.
TEST(CliProcess, PlotHelperIsNeverTakenFromPathOrTheCurrentFolder) {
#ifndef TESMERA_CLI_CHARTS
  GTEST_SKIP() << "this build has no chart layer";
#endif
  TempFolder folder;
  // The program is copied to a folder of its own, without the helper that lies beside it in the
  // build folder; otherwise that one would be found first and the decoy would prove nothing.
  const std::string lonely = folder.file("bin/tesmera-cli");
  std::filesystem::create_directories(folder.file("bin"));
  std::filesystem::copy_file(std::string(TESMERA_BIN_DIR) + "/tesmera-cli", lonely);
  // A decoy that would leave a mark if it were run.
  const std::string decoy_dir = folder.file("decoy");
  std::filesystem::create_directories(decoy_dir);
  const std::string mark = folder.file("decoy_ran");
  {
    const std::string script = "#!/bin/sh\ntouch '" + mark + "'\nexit 0\n";
    FILE* f = std::fopen((decoy_dir + "/tesmera-plot").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    // The decoy gets the execute permission, so if it does not run, the cause is that it was not
    // looked for and not that it could not be started.
    std::filesystem::permissions(decoy_dir + "/tesmera-plot", std::filesystem::perms::owner_all);
  }
  const std::string out = folder.file("x.svg");
  // The folder with the decoy is both the current folder and the whole PATH. The PATH given here
  // stands before the inherited one in the child's environment, so both wrong ways to the helper
  // are open at once.
  const CliResult run = run_cli({"--plot", "scree", "-o", out, fixture("four_samples.csv")},
                                "/dev/null", decoy_dir, lonely, {"PATH=" + decoy_dir});
  // A missing helper counts as a refusal, not as a file error, and the message names the reason.
  // No chart and no mark may be there afterwards.
  EXPECT_EQ(run.status, cli::kExitRefused);
  EXPECT_NE(run.err.find(render_result_text(RenderResult::no_renderer)), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(mark));

  // Beside the program, it is found.
  std::filesystem::copy_file(std::string(TESMERA_BIN_DIR) + "/tesmera-plot", folder.file("bin/tesmera-plot"));
  // The same program copy, now with a real helper beside it and still started from the decoy's
  // folder, draws the chart. This shows that the refusal above came from the missing helper alone.
  const CliResult found = run_cli({"--plot", "scree", "-o", out, fixture("four_samples.csv")},
                                  "/dev/null", decoy_dir, lonely);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(CliHelper, FoundBesideTheProgramOrInTheInstalledFolder) {
  TempFolder folder;
  namespace fs = std::filesystem;
  const fs::path root = folder.path();
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/libexec/tesmera");
  fs::create_directories(root / "build/bin/tesmera-plot");  // a folder is not a program
  // Makes an empty file with the given permissions. That is enough because plot_helper_for only
  // looks for the helper and this test never runs it. The lambda returns nothing, as ASSERT_NE
  // needs.
  auto make_program = [](const fs::path& path, fs::perms perms) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    fs::permissions(path, perms);
  };
  make_program(root / "usr/libexec/tesmera/tesmera-plot", fs::perms::owner_all);
  const std::string installed = (root / "usr/bin/tesmera-cli").string();
  // At first nothing lies beside the program in usr/bin, so the search has to go on to
  // usr/libexec/tesmera, reached from the program's own folder and not from a fixed absolute path.
  const auto helper = cli::plot_helper_for(installed);
  ASSERT_TRUE(helper.has_value());
  // equivalent compares the files and not the text, so a path that goes through ".." passes too.
  EXPECT_TRUE(fs::equivalent(*helper, root / "usr/libexec/tesmera/tesmera-plot")) << *helper;
  // One beside the program comes first.
  make_program(root / "usr/bin/tesmera-plot", fs::perms::owner_all);
  EXPECT_EQ(cli::plot_helper_for(installed), (root / "usr/bin/tesmera-plot").string());
  // build/bin holds an entry of the right name, but it is a folder, and build has no libexec, so
  // there is no helper.
  EXPECT_EQ(cli::plot_helper_for((root / "build/bin/tesmera-cli").string()), std::nullopt);
  // A program path without a folder part gives no place to search from. The result is empty and
  // not a look into the current folder.
  EXPECT_EQ(cli::plot_helper_for("tesmera-cli"), std::nullopt);
}

TEST(CliProcess, CheckPrintsTheAccuracyTable) {
  CliResult run = run_cli({"--check", fixture("four_samples.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("分散共分散行列"), std::string::npos);
  EXPECT_NE(run.out.find("trace S: 4.75"), std::string::npos) << run.out;  // 1.25 + 3.5
  run = run_cli({"--check", fixture("singular.csv")});
  EXPECT_EQ(run.status, 1);
}

// The lines of `text` that start with `start`, split at tabs.
std::vector<std::vector<std::string>> tab_rows(const std::string& text, const std::string& start) {
  std::vector<std::vector<std::string>> rows;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    // A last line without a line feed is taken as well; begin then moves past the end of the text
    // and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    if (line.rfind(start, 0) == 0) {
      std::vector<std::string> fields;
      size_t from = 0;
      // The loop takes the field before each tab, and the text after the last tab is added below.
      // A line "x1", tab, "2", tab, "3" gives three fields; a tab at the end gives an empty last
      // one.
      for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
        fields.push_back(line.substr(from, tab - from));
      }
      fields.push_back(line.substr(from));
      rows.push_back(fields);
    }
    begin = end + 1;
  }
  return rows;
}

// The block of `text` that starts with the line beginning with `title`, up to the next empty line.
std::string block(const std::string& text, const std::string& title) {
  // The title counts only at the start of a line: at the start of the text, or right after a line
  // feed. The same words inside a line are not taken for a heading.
  size_t begin = text.rfind(title, 0) == 0 ? 0 : text.find("\n" + title);
  if (begin == std::string::npos) return {};
  // The search for a later title finds the line feed in front of it, so the start moves on by one
  // to the title itself.
  if (begin != 0) ++begin;
  const size_t end = text.find("\n\n", begin);
  // Keeps the line feed of the block's last line and leaves the empty line out. In "T\nx\n\ny" the
  // double line feed is at 3, so 3 + 1 - 0 = 4 characters are taken, "T\nx\n".
  return text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

TEST(CliProcess, LoadingsPrintsTheTableAndTheCounts) {
  // The four samples by hand: S = [[1.25, 1.75], [1.75, 3.5]] (divisor m), eigenvalues
  // (4.75 ± sqrt(17.3125)) / 2, so one above their mean 2.375. Loadings L with L Lᵀ = S.
  CliResult run = run_cli({"--loadings", fixture("four_samples.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string table = block(run.out, "負荷量 (分散共分散行列");
  ASSERT_NE(table, "") << run.out;
  const auto header = tab_rows(table, "変数");
  ASSERT_EQ(header.size(), 1u) << run.out;
  EXPECT_EQ(header[0], (std::vector<std::string>{"変数", "主成分1", "主成分2"}));
  // Variable rows start with "x", as the names are x1 and x2; the title and the header start
  // otherwise and are left out.
  const auto rows = tab_rows(table, "x");
  ASSERT_EQ(rows.size(), 2u) << run.out;
  double l[2][2];
  for (size_t v = 0; v < 2; ++v) {
    ASSERT_EQ(rows[v].size(), 3u);
    EXPECT_EQ(rows[v][0], v == 0 ? "x1" : "x2");
    for (size_t k = 0; k < 2; ++k) l[v][k] = std::stod(rows[v][k + 1]);
  }
  // These three sums are the entries of L Lᵀ and must give back S. They hold whichever sign a
  // component has, so the test does not depend on the sign the solver chooses.
  EXPECT_NEAR(l[0][0] * l[0][0] + l[0][1] * l[0][1], 1.25, 1e-13);
  EXPECT_NEAR(l[1][0] * l[1][0] + l[1][1] * l[1][1], 3.5, 1e-13);
  EXPECT_NEAR(l[0][0] * l[1][0] + l[0][1] * l[1][1], 1.75, 1e-13);
  // Summed down a column instead, the squares give the eigenvalue of that component, (4.75 +
  // 4.1608) / 2 = 4.4554 for the first. This also checks that the larger one comes first.
  EXPECT_NEAR(l[0][0] * l[0][0] + l[1][0] * l[1][0], (4.75 + std::sqrt(17.3125)) / 2, 1e-13);
  // The eigenvalues are about 4.455 and 0.295, so only the first lies above the mean and the count
  // is 1.
  EXPECT_NE(run.out.find("カイザー基準 (固有値の平均 2.375): 1\n"), std::string::npos) << run.out;
  // Only the settings of the parallel analysis are checked here: the text is matched up to the
  // colon, and the count after it is left open.
  EXPECT_NE(run.out.find("平行分析 (95パーセンタイル, 乱数 1000組, 種 20240607): "), std::string::npos)
      << run.out;
  // The first component keeps (4.75 + 4.1608) / 2 / 4.75 = 93.8 % of the variance.
  EXPECT_NE(run.out.find("累積寄与率 80% 以上: 1\n"), std::string::npos) << run.out;
  // For the covariance kind, the loadings over the standard deviations sqrt(1.25), sqrt(3.5).
  const auto correlations = tab_rows(block(run.out, "変数と主成分の相関"), "x");
  ASSERT_EQ(correlations.size(), 2u) << run.out;
  // Dividing a covariance loading by the standard deviation of its variable gives the correlation
  // of variable and component. The deviations use the same divisor m as S, since S holds 1.25 and
  // 3.5 on its diagonal.
  const double sd[2] = {std::sqrt(1.25), std::sqrt(3.5)};
  for (size_t v = 0; v < 2; ++v) {
    ASSERT_EQ(correlations[v].size(), 3u);
    for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(std::stod(correlations[v][k + 1]), l[v][k] / sd[v], 1e-14);
  }
  // Communalities of the one component the counts suggest: the first loading squared.
  EXPECT_NE(run.out.find("使う主成分の数: 1 (既定)\n"), std::string::npos) << run.out;
  const auto communalities = tab_rows(block(run.out, "共通性"), "x");
  ASSERT_EQ(communalities.size(), 2u) << run.out;
  for (size_t v = 0; v < 2; ++v) {
    ASSERT_EQ(communalities[v].size(), 2u);
    EXPECT_NEAR(std::stod(communalities[v][1]), l[v][0] * l[v][0], 1e-14);
  }
  // No --rotate was given, so no rotation block may be printed.
  EXPECT_EQ(run.out.find("バリマックス"), std::string::npos);

  // The correlation kind: every variable's squared loadings add up to 1, the Kaiser line is 1;
  // there is no second table of correlations.
  run = run_cli({"--correlation", "--loadings", fixture("four_samples.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto unit_rows = tab_rows(block(run.out, "負荷量 (相関行列"), "x");
  ASSERT_EQ(unit_rows.size(), 2u) << run.out;
  for (const auto& row : unit_rows) {
    ASSERT_EQ(row.size(), 3u);
    // In a correlation matrix each variable has variance 1, so with both components kept the
    // squares of its row add up to 1.
    EXPECT_NEAR(std::stod(row[1]) * std::stod(row[1]) + std::stod(row[2]) * std::stod(row[2]), 1.0,
                1e-13);
  }
  EXPECT_NE(run.out.find("カイザー基準 (固有値 1): 1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("変数と主成分の相関"), std::string::npos) << run.out;

  run = run_cli({"--loadings", fixture("singular.csv")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

TEST(CliProcess, RotatedLoadingsAreTheLibrarysAndKIsCheckedAgainstTheData) {
  // Five variables: K up to 5, and with a rotation at least 2.
  const std::string data = fixture("five_variables.csv");
  CliResult run = run_cli({"--loadings", "--components", "3", "--rotate", "varimax", data});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("使う主成分の数: 3 (指定)\n"), std::string::npos) << run.out;
  const std::string rotated = block(run.out, "バリマックス回転");
  ASSERT_NE(rotated, "") << run.out;
  EXPECT_EQ(tab_rows(rotated, "変数")[0], (std::vector<std::string>{"変数", "回転後の主成分1", "回転後の主成分2", "回転後の主成分3"}));
  const auto rows = tab_rows(rotated, "x");
  ASSERT_EQ(rows.size(), 5u) << rotated;
  // The same as the library's own rotation of the same run.
  auto state = std::make_unique<AnalysisState>();
  // Reads the same bytes from memory and runs the covariance analysis, as the program does when
  // --correlation is not given.
  ASSERT_EQ(read_variables_text(read_bytes(data), *state), 0);
  ASSERT_EQ(run_analysis(*state, false).outcome, AnalysisOutcome::done);
  const VarimaxResult want = varimax(compute_loadings(*state), 3);
  // A rotation that stopped early would give numbers too; the comparison below is worth something
  // only for a converged one, and the program's text is expected to say so.
  ASSERT_EQ(want.status, VarimaxStatus::converged);
  for (int v = 1; v <= 5; ++v) {
    ASSERT_EQ(rows[ix(v - 1)].size(), 4u);
    // The texts are compared, not rounded numbers, so the printed digits must be exactly those of
    // real_to_text. Rows of the table count from 0 and the library's variables from 1; field 0
    // holds the name, so component j is in field j.
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(rows[ix(v - 1)][ix(j)], real_to_text(want.rotated.at(v, j)));
  }
  EXPECT_NE(run.out.find("反復: " + std::to_string(want.iterations) + " 回で収束しました。\n"), std::string::npos);
  const auto communalities = tab_rows(block(run.out, "共通性"), "x");
  ASSERT_EQ(communalities.size(), 5u);
  // The function has to be named with its namespace, because the local variable communalities
  // hides it here.
  const VarVector h2 = tesmera::communalities(compute_loadings(*state), 3);
  for (int v = 1; v <= 5; ++v) EXPECT_EQ(communalities[ix(v - 1)][1], real_to_text(h2[ix(v)]));

  // K outside 1..n, or 1 with a rotation, is a usage error once the data's n is known.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--loadings", "--components", "6", data},
        {"--json", "--components", "7", "--rotate", "varimax", data},
        {"--export", "r.csv", "--components", "9", data}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // These values of K are within 1 to 500 and pass the parser. The data have five variables, so
    // the error can be found only after the file has been read, and it is still reported as a
    // usage error with the limit in the text.
    run = run_cli(args);
    EXPECT_EQ(run.status, cli::kExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("変数の数 5 まで"), std::string::npos) << run.err;
  }
  // One component can't be rotated. This combination is already refused by the parser, so it does
  // not depend on the number of variables.
  run = run_cli({"--loadings", "--components", "1", "--rotate", "varimax", data});
  EXPECT_EQ(run.status, cli::kExitUsage);
  EXPECT_EQ(run.out, "");
}

TEST(CliProcess, JsonCarriesTheCountsAndTheRotation) {
  const std::string data = fixture("five_variables.csv");
  CliResult run = run_cli({"--json", data});
  ASSERT_EQ(run.status, 0) << run.err;
  // The quotation marks are part of the searched text, so a longer key such as "rotated_loadings"
  // does not pass for "loadings".
  for (const char* key : {"\"loadings\"", "\"communalities\"", "\"retention\"", "\"kaiser\"",
                          "\"parallel\"", "\"cumulative80\""}) {
    EXPECT_NE(run.out.find(key), std::string::npos) << key;
  }
  // The rotation part appears only when a rotation is asked for, so a reader of the JSON has to
  // expect that the key can be absent.
  EXPECT_EQ(run.out.find("\"rotation\""), std::string::npos);
  run = run_cli({"--json", "--rotate", "varimax", data});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* key : {"\"rotation\"", "\"method\": \"varimax\"", "\"rotated_loadings\"",
                          "\"rotation_matrix\"", "\"sums_of_squares\"", "\"iterations\"",
                          "\"converged\": true"}) {
    EXPECT_NE(run.out.find(key), std::string::npos) << key;
  }
}

TEST(CliProcess, HelpAndVersion) {
  CliResult run = run_cli({"--version"});
  EXPECT_EQ(run.status, 0);
  // The text of version_text with a line feed after it.
  EXPECT_EQ(run.out, "Tesmera 1.00\n");
  run = run_cli({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--correlation"), std::string::npos);
  EXPECT_NE(run.out.find("--loadings"), std::string::npos);
  EXPECT_NE(run.out.find("--components K"), std::string::npos);
  EXPECT_NE(run.out.find("--rotate varimax"), std::string::npos);
  EXPECT_EQ(run.err, "");
}


// The messages follow the locale, read in POSIX's order; C, POSIX, Japanese and no locale at all
// give the Japanese messages byte for byte; the results are the same bytes in every language.
TEST(CliProcess, MessagesFollowTheLocaleAndTheResultsDoNot) {
  // Each case sets all three variables, so none of the inherited values can decide the outcome.
  // They are read in the order LC_ALL, LC_MESSAGES, LANG, and an empty one counts as not set: with
  // LC_ALL empty, en_GB in LC_MESSAGES wins over ja_JP in LANG and the messages are English.
  struct Case {
    std::vector<std::string> env;
    bool english;
  };
  const Case cases[] = {
      {{"LC_ALL=", "LC_MESSAGES=", "LANG="}, false},
      {{"LC_ALL=", "LC_MESSAGES=", "LANG=C"}, false},
      {{"LC_ALL=", "LC_MESSAGES=", "LANG=POSIX"}, false},
      {{"LC_ALL=", "LC_MESSAGES=", "LANG=ja_JP.UTF-8"}, false},
      {{"LC_ALL=C.UTF-8", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, false},
      {{"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8", "LANG=en_US.UTF-8"}, false},
      {{"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, true},
      {{"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}, true},
      {{"LC_ALL=", "LC_MESSAGES=en_GB.UTF-8", "LANG=ja_JP.UTF-8"}, true},
      {{"LC_ALL=en_US.UTF-8", "LC_MESSAGES=", "LANG=ja_JP.UTF-8"}, true},
  };
  // These two runs take the locale the tests are run in. The output of every case is compared with
  // them, so the results have to be the same in all the locales.
  const CliResult japanese_report = run_cli({fixture("four_samples.csv")});
  ASSERT_EQ(japanese_report.status, 0) << japanese_report.err;
  const CliResult japanese_listing = run_cli({"--listing", fixture("four_samples.csv")});
  ASSERT_EQ(japanese_listing.status, 0) << japanese_listing.err;
  for (const Case& c : cases) {
    const std::string locale = ::testing::PrintToString(c.env);
    // d.csv does not exist, but the unknown option is reported before any data file is needed.
    CliResult run = run_cli({"--frob", "d.csv"}, "/dev/null", "", "", c.env);
    EXPECT_EQ(run.status, cli::kExitUsage);
    EXPECT_EQ(run.err, c.english ? "tesmera-cli: Unknown option: --frob\n"
                                   "See tesmera-cli --help for more.\n"
                                 : "tesmera-cli: 不明なオプションです: --frob\n"
                                   "詳しくは tesmera-cli --help を見てください。\n")
        << locale;
    // The table has no column of that name, so the message has to carry text from the command line
    // in both languages.
    run = run_cli({"--table", "--columns", "身長,体重", fixture("tables/missing_na.csv")},
                  "/dev/null", "", "", c.env);
    EXPECT_NE(run.err.find(c.english ? "There is no column \"身長\"" : "列 \"身長\" はありません"),
              std::string::npos)
        << locale << run.err;
    run = run_cli({"--help"}, "/dev/null", "", "", c.env);
    EXPECT_EQ(run.out.rfind(c.english ? "Usage: tesmera-cli" : "使い方: tesmera-cli", 0), 0u)
        << locale;
    run = run_cli({fixture("four_samples.csv")}, "/dev/null", "", "", c.env);
    EXPECT_EQ(run.out, japanese_report.out) << locale;  // the report is data: CP932, Japanese
    run = run_cli({"--listing", fixture("four_samples.csv")}, "/dev/null", "", "", c.env);
    EXPECT_EQ(run.out, japanese_listing.out) << locale;
  }
}

TEST(CliProcess, MessagesShowControlCharactersEscapedInTheLocalesEncoding) {
  TempFolder folder;
  // A cell that is no number, holding an escape sequence that retitles a terminal and a bell.
  const std::string table = folder.file("t.csv");
  // The bad cell stands in the third line of the table, so the program has to quote it in its
  // message, and the raw bytes would then reach the terminal.
  testing::write_bytes(table, "a,b\n1,2\n\x1b]0;owned\x07,3\n4,5\n");
  const CliResult run = run_cli({"--table", table}, "/dev/null", "", "", {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_EQ(run.status, cli::kExitFileError);
  EXPECT_NE(run.err.find("\"\\x1b]0;owned\\x07\""), std::string::npos) << run.err;
  for (char c : run.err) {
    // The cast is needed because char may be signed: the bytes of Japanese text would be negative
    // and fail the comparison. Apart from the line feed no byte below 0x20 may be left.
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << static_cast<int>(c);
  }

  struct Case {
    const char* locale;
    std::string err;  // bytes as Python's own codecs write them
  };
  // Some literals are cut in two because a hexadecimal escape takes in every hex digit that
  // follows: in "\x81" "B" the letter would otherwise become part of the number. In Shift_JIS the
  // second byte of a pair may be an ASCII letter.
  const Case cases[] = {
      {"LC_ALL=ja_JP.eucJP",
       "tesmera-cli: \xc9\xd4\xcc\xc0\xa4\xca\xa5\xaa\xa5\xd7\xa5\xb7\xa5\xe7\xa5\xf3\xa4\xc7\xa4"
       "\xb9: --frob\n\xbe\xdc\xa4\xb7\xa4\xaf\xa4\xcf tesmera-cli --help \xa4\xf2\xb8\xab\xa4\xc6"
       "\xa4\xaf\xa4\xc0\xa4\xb5\xa4\xa4\xa1\xa3\n"},
      {"LC_ALL=ja_JP.SJIS",
       "tesmera-cli: \x95s\x96\xbe\x82\xc8\x83I\x83v\x83V\x83\x87\x83\x93\x82\xc5\x82\xb7: --frob\n"
       "\x8f\xda\x82\xb5\x82\xad\x82\xcd tesmera-cli --help \x82\xf0\x8c\xa9\x82\xc4\x82\xad\x82"
       "\xbe\x82\xb3\x82\xa2\x81" "B\n"},
      {"LC_ALL=ja_JP.UTF-8",
       "tesmera-cli: 不明なオプションです: --frob\n詳しくは tesmera-cli --help を見てください。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // LC_ALL overrides the other locale variables, so one entry settles both the language and the
    // encoding of the message.
    const CliResult frob = run_cli({"--frob"}, "/dev/null", "", "", {c.locale});
    EXPECT_EQ(frob.status, cli::kExitUsage);
    EXPECT_EQ(frob.err, c.err);
  }
}

TEST(CliTerminalText, ControlCharactersAndTheLocalesCodeset) {
  struct Escape {
    std::string in, out;
  };
  const Escape escapes[] = {
      {"a\x1b[2Jb", "a\\x1b[2Jb"},
      {std::string("n\0m", 3), "n\\x00m"},
      {"\r\x7f\x01", "\\x0d\\x7f\\x01"},
      {"\xc2\x9b" "31m", "\\u009b31m"},
      {"行\tです\n", "行\tです\n"},
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
  };
  for (const Escape& e : escapes) EXPECT_EQ(escaped_controls(e.in), e.out) << e.in;

  struct Locale {
    const char *lc_all, *lc_ctype, *lang;
    cli::MessageEncoding encoding;
  };
  // The order is LC_ALL, LC_CTYPE, LANG, and both null and an empty string pass the choice on. In
  // the third case LC_CTYPE names SJIS and wins over the UTF-8 of LANG. A part after "@" is
  // ignored, several names stand for one encoding, and a locale without a codeset gives UTF-8.
  const Locale locales[] = {
      {nullptr, nullptr, nullptr, cli::MessageEncoding::utf8},
      {"", "", "ja_JP.eucJP", cli::MessageEncoding::euc_jp},
      {"", "ja_JP.SJIS", "ja_JP.UTF-8", cli::MessageEncoding::cp932},
      {"ja_JP.UTF-8", "ja_JP.SJIS", "", cli::MessageEncoding::utf8},
      {"ja_JP.EUC-JP@x", nullptr, nullptr, cli::MessageEncoding::euc_jp},
      {"ja_JP.ujis", nullptr, nullptr, cli::MessageEncoding::euc_jp},
      {"ja_JP.Shift_JIS", nullptr, nullptr, cli::MessageEncoding::cp932},
      {"C", nullptr, nullptr, cli::MessageEncoding::utf8},
  };
  for (const Locale& l : locales) {
    EXPECT_EQ(cli::message_encoding_for_locale(l.lc_all, l.lc_ctype, l.lang), l.encoding)
        << (l.lc_all ? l.lc_all : "-") << " " << (l.lc_ctype ? l.lc_ctype : "-") << " "
        << (l.lang ? l.lang : "-");
  }
  // A character EUC-JP lacks is shown as "?", the rest converted.
  EXPECT_EQ(cli::terminal_text("a\xe2\x91\xa0" "b", cli::MessageEncoding::euc_jp), "a?b");
  // CP932 does have this character, as the pair 87 40, so it is kept. The literals are split
  // before "b" because b is a hex digit too.
  EXPECT_EQ(cli::terminal_text("a\xe2\x91\xa0" "b", cli::MessageEncoding::cp932), "a\x87\x40" "b");
}

}  // namespace
}  // namespace tesmera
