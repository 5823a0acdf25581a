#include "cli/cli_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "analysis/analysis_run.h"
#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "analysis/table_analysis.h"
#include "core/analysis_state.h"
#include "app/listings.h"
#include "analysis/refusals.h"
#include "cli/cli_options.h"
#include "cli/cli_large.h"
#include "cli/cli_results.h"
#include "cli/cli_tables.h"
#include "core/data_names.h"
#include "files/atomic_file.h"
#include "files/cp932.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/results_listing.h"
#include "files/results_report.h"
#include "results/parallel_line.h"
#include "results/results_from_state.h"

namespace tesmera::cli {

namespace {

constexpr const char* kSeeHelp =
    TESMERA_TR_NOOP("tesmera", "詳しくは tesmera-cli --help を見てください。");

}  // namespace

int run(const std::vector<std::string>& args, int out_fd, std::string& messages,
        const ChartRenderer& charts, const Texts& texts, int progress_fd) {
  ParsedArgs parsed = parse_args(args);
  switch (parsed.action) {
    case Action::usage_error:
      messages += "tesmera-cli: " + texts.rendered(parsed.error) + "\n";
      messages += texts.translated(kSeeHelp);
      messages += "\n";
      return kExitUsage;
    case Action::help:
    case Action::version: {
      std::string text =
          parsed.action == Action::help ? texts.translated(help_text()) + texts.translated(help_divisor_text()) : version_text() + "\n";
      if (int err = write_all(out_fd, text, FileOps{}); err != 0) {
        return file_error(file_error_from_errno(err), messages, texts);
      }
      return kExitOk;
    }
    case Action::run:
      break;
  }
  Options options = parsed.options;
  // The file being read (through any links, or what standard input is): no output replaces it.
  if (options.data_file == "-") {
    options.input = file_identity(STDIN_FILENO);
  } else if (struct stat info{}; ::stat(options.data_file.c_str(), &info) == 0) {
    options.input = FileIdentity{info.st_dev, info.st_ino};
  }
  const bool to_stdout = options.output_file.empty() || options.output_file == "-";

  // The state is large (several tables of 1001 x 11): keep it off the stack.
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  {
    large::TableSource large_table;
    int status = read_data_set(options, *state, names, messages, large_table, texts);
    if (status == kUseLargeEngine) {
      status = run_large_table(options, large_table, out_fd, messages, progress_fd, texts, charts);
      if (status != kUseExactEngine) return status;
      std::string bytes;
      if (TableError e = large_table.read_all(bytes); !e.ok()) {
        messages += "tesmera-cli: " + table_error_text(e, texts) + "\n";
        return kExitFileError;
      }
      status = read_small_table(options, bytes, *state, names, messages, texts);
    }
    if (status != kExitOk) return status;
  }
  int code = 0;
  // K is checked against the data's own count of variables before anything is analysed.
  if (options.interpret_components &&
      !components_fit(*options.interpret_components, state->var_count, options.rotate)) {
    messages += "tesmera-cli: " +
                texts.rendered(components_range_error(*options.interpret_components,
                                                      state->var_count, options.rotate)) +
                "\n";
    messages += texts.translated(kSeeHelp);
    messages += "\n";
    return kExitUsage;
  }

  const TextEncoding encoding = output_encoding(options);
  std::optional<std::string> text;
  if (options.output == Output::variables) {
    text = variables_listing(*state);
  } else {
    // A table takes the table test and the sign rule of every size around the exact run;
    // a variables file the exact run alone.
    AnalysisRun run;
    if (options.table) {
      const TableAnalysisRun table_run =
          run_table_analysis(*state, options.correlation, names.variable_names);
      if (table_run.verdict.outcome != TableSingularity::ok) {
        messages += texts.rendered(table_run.verdict.what());
        messages += '\n';
        return kExitRefused;
      }
      run = table_run.run;
    } else {
      run = run_analysis(*state, options.correlation);
    }
    if (run.outcome != AnalysisOutcome::done) {
      messages += texts.translated(analysis_refusal_text(run.outcome));
      messages += '\n';
      return kExitRefused;
    }
    Results results = results_from_state(*state, run.solver, names, options.divisor);
    // Every kept row's scores are at hand: the scores file the large engine's pass would write.
    if (!options.scores_file.empty()) {
      if (const int status = write_held_scores(options, results, messages, texts);
          status != kExitOk) {
        return status;
      }
    }
    if (std::string out; const std::optional<int> status = finish_results(
                             options, results, charts, 0, out, messages, texts)) {
      if (*status != kExitOk || options.output == Output::spreadsheet) return *status;
      text = std::move(out);
    } else if (options.output == Output::report) {
      text = results_report_text(*state, encoding);
    } else if (results.divisor_kind == Divisor::m_minus_one) {
      // The state's listing holds the run's divisor-m values; the record holds m - 1's.
      text = results_listing_text(results, texts);
    } else {
      text = results_listing(*state);
    }
  }
  // The listings are UTF-8 text; the report has already been built in its encoding; JSON is
  // UTF-8 whatever --encoding says.
  if (text && options.output != Output::report && options.output != Output::plot &&
      options.output != Output::json && encoding == TextEncoding::cp932) {
    text = utf8_to_cp932(*text);
    if (!text) return not_in_cp932(messages, texts);
  }
  if (!text) return file_error(kErrGeneral, messages, texts);

  if (!to_stdout) {
    code = save_file(options.output_file, *text, options.save_options());
  } else if (int err = write_all(out_fd, *text, FileOps{}); err != 0) {
    code = file_error_from_errno(err);
  }
  if (code != 0) return file_error(code, messages, texts);
  return kExitOk;
}

}  // namespace tesmera::cli
