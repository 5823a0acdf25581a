#include "cli/cli_results.h"

#include "cli/cli_run.h"
#include "files/file_errors.h"
#include "files/results_export.h"
#include "files/results_json.h"
#include "results/accuracy_check.h"

namespace tesmera::cli {

std::optional<Interpretation> interpret_for(const Options& options, const Results& results,
                                            std::string& messages, const Texts& texts) {
  InterpretationRequest request;
  request.components = options.interpret_components;
  request.rotate = options.rotate;
  std::optional<Interpretation> interpretation = interpret(results, request);
  if (interpretation && interpretation->rotation &&
      interpretation->rotation->status == VarimaxStatus::iteration_cap) {
    messages += "tesmera-cli: " +
                texts.translated(fill_text(
                    TESMERA_TR_NOOP("tesmera", "バリマックス回転は反復の上限 %1 回に達し、収束していません。"),
                    {std::to_string(interpretation->rotation->iterations)})) +
                "\n";
  }
  return interpretation;
}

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
      if (const int code = write_results_export(options.export_file, results, {}, interpretation);
          code != 0) {
        messages += texts.translated(file_error_message(code));
        messages += '\n';
        return kExitFileError;
      }
      return kExitOk;
    case Output::check:
      text = format_accuracy_table(check_accuracy(results));
      return kExitOk;
    case Output::loadings:
      if (interpretation == nullptr) return std::nullopt;
      text = format_interpretation(eigen_summary(results), line, *interpretation,
                                   results_names(results));
      return kExitOk;
    default:
      return std::nullopt;
  }
}

}  // namespace tesmera::cli
