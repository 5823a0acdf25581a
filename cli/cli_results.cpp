/*
 * Turns a finished results record into the output asked for, as text for the caller or as a file
 * of its own, with problems appended to `messages` and an exit status returned. finish_results is
 * the main path: it prepares the parallel line and the interpretation where the output carries
 * them, then draws a plot itself or hands over to results_output. An empty status means the output
 * belongs to the caller. write_held_scores stands beside that path and saves the scores file.
 */
#include "cli/cli_results.h"

#include <span>
#include <string_view>

#include "cli/cli_run.h"
#include "files/atomic_file.h"
#include "files/file_errors.h"
#include "files/adequacy_listing.h"
#include "files/interpretation_listing.h"
#include "files/results_export.h"
#include "files/results_json.h"
#include "files/scores_csv.h"
#include "cli/plot_client.h"
#include "results/accuracy_check.h"
#include "results/parallel_line.h"
#include "results/results_from_state.h"

namespace tesmera::cli {

// Appends to `messages`, so earlier warnings stay, and returns the same exit status for every
// code, which lets callers report and return in one statement.
int file_error(int code, std::string& messages, const Texts& texts) {
  FileErrorDetail detail;
  // This code alone gets the extra detail that the output is the input being read.
  if (code == kErrFileAlreadyOpen) detail.kind = FileErrorDetail::Kind::output_is_input;
  messages += texts.rendered(file_error_message(code, detail));
  messages += '\n';
  return kExitFileError;
}

// Only builds the text; the caller does the comparison. With a rotation, 5 variables and K = 9 it
// gives the range 2 to 5 and the refused 9.
Message components_range_error(int components, int var_count, bool rotate) {
  return message(TESMERA_TR_NOOP("tesmera", "--components は %1 から変数の数 %2 までです: %3"),
                 {rotate ? "2" : "1", std::to_string(var_count), std::to_string(components)});
}

int not_in_cp932(std::string& messages, const Texts& texts) {
  messages += "tesmera-cli: " +
              texts.translated(TESMERA_TR_NOOP(
                  "tesmera", "出力に cp932 で書けない文字があります。--encoding utf-8 なら書けます。")) +
              "\n";
  return kExitFileError;
}

// Builds the whole file in memory and saves it in one call, so a failure while formatting leaves
// no partial file.
int write_held_scores(const Options& options, Results& results, std::string& messages,
                      const Texts& texts) {
  const std::size_t n = results.n;
  std::string text = scores_csv_header(results, texts);
  for (std::size_t row = 0; row < results.scores.size(); ++row) {
    const std::string_view group =
        results.has_groups ? std::string_view(results.scores.groups[row]) : std::string_view();
    // The scores lie in one flat array, n to a row: with n = 3, row 2 takes the values at 6, 7 and
    // 8. Labels, and groups when present, must have an entry for each row.
    append_scores_csv_row(text, results, results.scores.labels[row], group,
                          std::span<const double>(results.scores.values).subspan(row * n, n));
  }
  if (const int code = save_file(options.scores_file, text, options.save_options()); code != 0) {
    return file_error(code, messages, texts);
  }
  // Set only after the save succeeded, so the results do not name a file that was not written.
  results.scores.streamed_to = options.scores_file;
  return kExitOk;
}

std::optional<Interpretation> interpret_for(const Options& options, const Results& results,
                                            std::string& messages, const Texts& texts) {
  InterpretationRequest request;
  request.components = options.interpret_components;
  request.rotate = options.rotate;
  std::optional<Interpretation> interpretation = interpret(results, request);
  // The optional is tested at each level before it is read: there may be no interpretation, and an
  // interpretation may have no rotation. Reaching the cap is only a warning, and the unconverged
  // rotation is still returned.
  if (interpretation && interpretation->rotation &&
      interpretation->rotation->status == VarimaxStatus::iteration_cap) {
    messages += "tesmera-cli: " +
                texts.rendered(message(
                    TESMERA_TR_NOOP("tesmera", "バリマックス回転は反復の上限 %1 回に達し、収束していません。"),
                    {std::to_string(interpretation->rotation->iterations)})) +
                "\n";
  }
  return interpretation;
}

// `text` is replaced, not appended to, for the text outputs and left untouched for the export.
// Pointers may be null; --loadings without an interpretation gives no status.
std::optional<int> results_output(const Options& options, const Results& results,
                                  const Interpretation* interpretation,
                                  const ParallelAnalysisResult* line, std::string& text,
                                  std::string& messages, const Texts& texts) {
  switch (options.output) {
    case Output::json:
      text = results_json(results, interpretation);
      return kExitOk;
    case Output::spreadsheet:
      // A file of its own, never standard output: a workbook is no text for a terminal.
      if (const int code = write_results_export(options.export_file, results,
                                                options.save_options(), interpretation, texts);
          code != 0) {
        return file_error(code, messages, texts);
      }
      return kExitOk;
    case Output::check:
      text = format_accuracy_table(check_accuracy(results), texts);
      return kExitOk;
    case Output::loadings:
      if (interpretation == nullptr) return std::nullopt;
      text = adequacy_listing(results.adequacy, results_names(results), texts);
      text += '\n';
      text += interpretation_listing(eigen_summary(results), line, *interpretation,
                                     results_names(results), texts);
      return kExitOk;
    default:
      return std::nullopt;
  }
}

std::optional<int> finish_results(const Options& options, Results& results,
                                  const ChartRenderer& charts, unsigned threads,
                                  std::string& text, std::string& messages, const Texts& texts) {
  std::optional<ParallelAnalysisResult> line;
  std::optional<Interpretation> interpretation;
  if (interprets_components(options.output)) {
    ParallelAnalysisOptions parallel;
    parallel.threads = static_cast<int>(threads);
    line = parallel_line_for(results, parallel);
    // Must happen before interpret_for, which reads the line from the results. When no line could
    // be drawn, results.parallel is left as it was.
    if (line) results.parallel = parallel_line_of(*line);
    interpretation = interpret_for(options, results, messages, texts);
    // Callers are expected to have checked K against the variable count, so an empty
    // interpretation here is reported as a general error.
    if (!interpretation) return file_error(kErrGeneral, messages, texts);  // K was checked
    // A line that could not be drawn, said as such.
    interpretation->parallel_unavailable = !line.has_value();
  }
  if (options.output == Output::plot) {
    ChartRequest request;
    request.kind = options.chart;
    // Standard output has no name to tell the format by: SVG, which is text.
    const bool to_stdout = options.output_file.empty() || options.output_file == "-";
    request.format = to_stdout ? ImageFormat::svg
                               : image_format_for_name(options.output_file).value_or(ImageFormat::svg);
    request.pc_x = options.components.first;
    request.pc_y = options.components.second;
    request.language = texts.language();
    // An empty `charts` is a valid argument and gives no_renderer, which is reported like any
    // other drawing failure.
    const RenderResult drawn = charts ? charts(request, results, text) : RenderResult::no_renderer;
    if (drawn != RenderResult::ok) {
      messages += "tesmera-cli: " + texts.translated(render_result_text(drawn)) + "\n";
      // A chart that was asked for wrongly counts as a usage error; any other failure to draw
      // counts as a refusal.
      return is_request_error(drawn) ? kExitUsage : kExitRefused;
    }
    return kExitOk;
  }
  // The optionals become nullable pointers into this function's locals, valid only during the
  // call.
  return results_output(options, results, interpretation ? &*interpretation : nullptr,
                        line ? &*line : nullptr, text, messages, texts);
}

}  // namespace tesmera::cli
