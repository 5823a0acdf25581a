#pragma once
// The command line of tesmera-cli:
//   tesmera-cli [--correlation] [--report | --listing | --variables] [--encoding cp932|utf-8]
//               [-o FILE] DATAFILE
//   tesmera-cli [--correlation] --plot scree|scores|biplot [--pc I,J] -o FILE.svg|FILE.png|- DATAFILE
//   tesmera-cli [--correlation] --check DATAFILE
//   tesmera-cli [--correlation] --loadings [--components K] [--rotate varimax] [-o FILE] DATAFILE
//   tesmera-cli [options] --json [--components K] [--rotate varimax] [-o FILE] DATAFILE
//   tesmera-cli [options] --export FILE.xlsx|FILE.csv [--components K] [--rotate varimax] DATAFILE
// where DATAFILE is a variables file, or with --table [--columns NAME,...] [--label NAME |
// --no-label] [--group NAME] a table with a header row.
//   tesmera-cli --help | --version

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/atomic_file.h"
#include "analysis/chart_kind.h"
#include "files/results_report.h"
#include "results/results.h"

namespace tesmera::cli {

enum class Output { report, listing, variables, plot, check, loadings, json, spreadsheet };

struct Options {
  bool correlation = false;
  Output output = Output::report;
  std::optional<TextEncoding> encoding;  ///< unset: cp932 for the report, UTF-8 for listings
  std::string output_file;               ///< empty or "-": standard output
  std::string data_file;                 ///< "-": standard input
  ChartKind chart = ChartKind::scree;    ///< for --plot
  std::pair<int, int> components{1, 2};  ///< for --plot scores|biplot
  std::string export_file;               ///< for --export: FILE.xlsx or FILE.csv
  std::optional<int> interpret_components;  ///< --components K (1..500; checked against n later)
  bool rotate = false;                      ///< --rotate varimax
  bool table = false;                    ///< --table: DATAFILE is a table
  Divisor divisor = Divisor::m;          ///< --divisor m|m-1 (tables only)
  bool divisor_given = false;
  std::optional<std::vector<std::string>> columns;  ///< --columns: the variables, in order
  std::optional<std::string> label_column;          ///< --label
  bool no_label = false;                            ///< --no-label
  std::optional<bool> header;                       ///< --header yes|no (judged when empty)
  std::optional<std::string> group_column;          ///< --group
  std::string scores_file;          ///< --scores: every kept row's scores (large tables)
  std::optional<unsigned> threads;  ///< --threads: unset, the CPUs the process may use
  bool quiet = false;               ///< --quiet: no progress line
  /// Not an option: the data file being read, which no output may replace (run sets it).
  std::optional<FileIdentity> input;

  /// How every file this run writes is saved: never over the input being read.
  SaveOptions save_options() const {
    SaveOptions save;
    save.input = input;
    return save;
  }
  /// The most memory the held scores may take; no argument sets it (tests give less).
  std::uint64_t scores_memory_bytes = kScoresMemoryBytes;
  /// How long a large table is read before the progress line shows; no argument sets it.
  std::chrono::milliseconds progress_after = std::chrono::seconds(1);
};

enum class Action { run, help, version, usage_error };

struct ParsedArgs {
  Action action = Action::usage_error;
  Options options;
  Message error;  ///< for usage_error: what was wrong
};

/// Parses the arguments after the program name.
ParsedArgs parse_args(const std::vector<std::string>& args);

/// True for the outputs that carry the loadings, the retention counts and the rotation.
bool interprets_components(Output output);

/// The encoding the output is written in.
TextEncoding output_encoding(const Options& options);

/// The text of --help.
std::string help_text();
/// The help's paragraph on the divisor of a table's variances, printed after help_text().
std::string help_divisor_text();

/// The text of --version: "Tesmera 1.00".
std::string version_text();

}  // namespace tesmera::cli
