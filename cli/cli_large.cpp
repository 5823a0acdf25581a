#include "cli/cli_large.h"

#include <unistd.h>

#include <optional>

#include "analysis/refusals.h"
#include "cli/cli_results.h"
#include "cli/cli_run.h"
#include "cli/cli_tables.h"
#include "cli/plot_client.h"
#include "cli/progress_line.h"
#include "core/analysis_state.h"
#include "core/texts.h"
#include "files/atomic_file.h"
#include "files/cp932.h"
#include "files/file_errors.h"
#include "files/results_listing.h"
#include "files/scores_csv.h"
#include "large/large_analysis.h"
#include "large/score_pass.h"
#include "results/parallel_line.h"
#include "results/results_from_state.h"
#include "matrix/usable_cpus.h"

namespace tesmera::cli {

namespace {

int table_failure(const TableError& e, std::string& messages, const Texts& texts) {
  messages += "tesmera-cli: " + table_error_text(e, texts) + "\n";
  return e.usage ? kExitUsage : kExitFileError;
}

// The second pass: every row to the scores file when one was asked for, and the scores the
// results hold (every row's while they fit, else the plot sample's).
int score_rows(const Options& options, const large::LargeTable& table, Results& results,
               const large::StreamOptions& stream, std::string& messages, const Texts& texts) {
  const bool to_file = !options.scores_file.empty();
  AtomicWriter file;
  if (to_file) {
    if (int code = file.open(options.scores_file, options.save_options()); code != 0) {
      return file_error(code, messages, texts);
    }
    if (int code = file.write(scores_csv_header(results, texts)); code != 0) {
      return file_error(code, messages, texts);
    }
  }
  int write_code = 0;
  std::string text;
  TableError error;
  large::ScoreSink to_scores_file;
  if (to_file) {
    to_scores_file = [&](std::vector<large::ScoredRow>& rows) {
      text.clear();
      for (const large::ScoredRow& row : rows) {
        append_scores_csv_row(text, results, row.label, row.group, row.scores);
      }
      write_code = file.write(text);
      return write_code == 0;
    };
  }
  const large::StreamStatus status =
      large::score_pass(table, stream, results, to_scores_file, error, options.scores_memory_bytes);
  if (write_code != 0) return file_error(write_code, messages, texts);
  if (status != large::StreamStatus::ok) {
    if (!error.ok()) return table_failure(error, messages, texts);
    return file_error(kErrGeneral, messages, texts);
  }
  if (to_file) {
    if (int code = file.commit(); code != 0) return file_error(code, messages, texts);
    results.scores.streamed_to = options.scores_file;
  }
  return kExitOk;
}

}  // namespace

int run_large_table(const Options& options, large::TableSource& source, int out_fd,
                    std::string& messages, int progress_fd, const Texts& texts,
                    const ChartRenderer& charts) {
  const std::uint64_t size = source.size();
  large::TableChoice choice;
  choice.columns = options.columns;
  choice.label = options.label_column;
  choice.no_label = options.no_label;
  choice.group = options.group_column;
  choice.header = options.header;
  large::LargeTable table;
  if (TableError e = large::open_large_table(std::move(source), choice, table); !e.ok()) {
    return table_failure(e, messages, texts);
  }
  if (table.variables.size() > large::kMaxLargeVariables) {
    messages += "tesmera-cli: " +
                texts.rendered(message(
                    TESMERA_TR_NOOP("tesmera", "変数に選んだ列が %1 列あります。大きな表の変数は %2 個までです。"),
                    {std::to_string(table.variables.size()),
                     std::to_string(large::kMaxLargeVariables)})) +
                "\n";
    return kExitUsage;
  }

  large::StreamOptions stream;
  stream.threads = options.threads ? *options.threads : usable_cpus();
  ProgressLine progress(progress_fd, options.quiet, options.progress_after);
  stream.progress = progress.callback(texts.translated(TESMERA_TR_NOOP("tesmera", "読み込み中")));
  large::StreamSummary summary;
  TableError error;
  if (large::stream_moments(table, stream, summary, error) != large::StreamStatus::ok) {
    return table_failure(error, messages, texts);
  }
  // Few enough rows and variables after all (rows left out): the exact engine's table, read
  // by its own reader while it can be. That reader holds every cell, so not for a table of
  // very many rows that nearly all lack a value.
  constexpr std::uint64_t kMaxRowsForExactReader = 100000;
  if (summary.moments.count <= static_cast<std::uint64_t>(kMaxSamples) &&
      table.variables.size() <= static_cast<std::size_t>(kMaxVars) && size <= kMaxTableBytes &&
      summary.data_rows <= kMaxRowsForExactReader) {
    source = std::move(table.source);
    return kUseExactEngine;
  }

  std::vector<std::string> names;
  for (std::size_t c : table.variables) names.push_back(table.column_names[c]);
  Results results;
  const large::LargeRun run =
      large::analyse_moments(summary, names, options.correlation, stream.threads, results,
                             options.divisor);
  if (const Message excluded = excluded_rows_message(results); !excluded.empty()) {
    messages += texts.rendered(excluded) + "\n";
  }
  if (run.outcome != large::LargeOutcome::done) {
    messages += texts.rendered(run.what) + "\n";
    return kExitRefused;
  }
  results.has_groups = table.group_column.has_value();
  if (options.output == Output::variables) {
    messages += "tesmera-cli: " +
                texts.translated(TESMERA_TR_NOOP("tesmera", "大きな表なので、変量確認の一覧は書けません。")) +
                "\n";
    return kExitRefused;
  }
  const bool plot = options.output == Output::plot;
  if (plot && options.chart != ChartKind::scree &&
      (static_cast<std::size_t>(std::max(options.components.first, options.components.second)) >
       results.n)) {
    messages += "tesmera-cli: " + texts.translated(render_result_text(RenderResult::bad_components)) + "\n";
    return kExitUsage;
  }
  // K against the variables, before the score pass, as the exact engine checks it.
  if (options.interpret_components &&
      !components_fit(*options.interpret_components, static_cast<int>(results.n), options.rotate)) {
    messages += "tesmera-cli: " +
                texts.rendered(components_range_error(*options.interpret_components,
                                                      static_cast<int>(results.n), options.rotate)) +
                "\n";
    return kExitUsage;
  }
  // The second pass over the file only for an output that shows scores: the summary, the
  // accuracy table and the loadings need none.
  const bool shows_scores = !options.scores_file.empty() || options.output == Output::json ||
                            options.output == Output::spreadsheet ||
                            (plot && options.chart != ChartKind::scree);
  if (shows_scores) {
    stream.progress =
        progress.callback(texts.translated(TESMERA_TR_NOOP("tesmera", "得点を計算中")));
    if (int status = score_rows(options, table, results, stream, messages, texts);
        status != kExitOk) {
      return status;
    }
  } else {
    results.scores = ScoreRows{};
    results.scores.complete = false;
  }
  // Nothing after this reads the table: the line goes before any text can reach its terminal.
  progress.finish();
  // After the score pass: the rotated scores are those of the rows the results hold.
  std::string text;
  const bool to_stdout = options.output_file.empty() || options.output_file == "-";
  if (const std::optional<int> status =
          finish_results(options, results, charts, stream.threads, text, messages, texts)) {
    if (*status != kExitOk || options.output == Output::spreadsheet) return *status;
  } else {
    text = results_summary_text(results, texts);
  }
  // The encoding rule of every other output: the report in cp932 unless told otherwise, the
  // listings in UTF-8; JSON and charts as they are.
  if (!plot && options.output != Output::json && output_encoding(options) == TextEncoding::cp932) {
    std::optional<std::string> converted = utf8_to_cp932(text);
    if (!converted) return not_in_cp932(messages, texts);
    text = std::move(*converted);
  }
  int code = 0;
  if (!to_stdout) {
    code = save_file(options.output_file, text, options.save_options());
  } else if (int err = write_all(out_fd, text, FileOps{}); err != 0) {
    code = file_error_from_errno(err);
  }
  if (code != 0) return file_error(code, messages, texts);
  return kExitOk;
}

}  // namespace tesmera::cli
