#pragma once
// The outputs of tesmera-cli that read only the results record, the same for a table of any
// size: the interpretation asked for, --json, --export, --check and --loadings.

#include <optional>
#include <string>

#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "core/texts.h"
#include "results/results.h"

namespace tesmera::cli {

/// Why `components` does not fit: it runs from 1 (2 for a rotation) to `var_count`.
Message components_range_error(int components, int var_count, bool rotate);

/// The file error `code` for standard error, with the second line that says why where the code
/// has one (an output naming the input being read); the exit status for a file error.
int file_error(int code, std::string& messages, const Texts& texts);

/// A text output in cp932 whose names have a character that cp932 lacks: said so, with the way
/// out; the exit status of a file error.
int not_in_cp932(std::string& messages, const Texts& texts);

/// --scores on a table whose every kept row's scores the results hold (the exact engine's): the
/// scores file of the large engine's score pass, written at once through the atomic save, and
/// its name in the results. The exit status, with the reason in `messages` on a failure.
int write_held_scores(const Options& options, Results& results, std::string& messages,
                      const Texts& texts);

/// The interpretation of `results` that `options` ask for (K, rotation), with the parallel line
/// the results carry; a rotation that stopped at its cap is told in `messages`. None when K
/// does not fit (the callers have checked it).
std::optional<Interpretation> interpret_for(const Options& options, const Results& results,
                                            std::string& messages, const Texts& texts);

/// Everything that reads only the results, for a table of any size: the parallel-analysis line
/// (into results.parallel) and the interpretation where the output carries them, then --plot
/// (drawn by `charts`), --json, --export, --check or --loadings into `text` (a file of its own
/// for --export). The exit status, or none when `options` ask for an output of the caller's
/// own (the listings, the report). `threads` draw the parallel line.
std::optional<int> finish_results(const Options& options, Results& results,
                                  const ChartRenderer& charts, unsigned threads,
                                  std::string& text, std::string& messages, const Texts& texts);

/// For --json, --check and --loadings, their text in `text`; for --export, its file written.
/// The exit status (kExitOk, or kExitFileError with the reason in `messages`), or none when
/// `options` ask for another output. `line` is the parallel-analysis run for the loadings
/// text (none for the table analysis, which draws none).
std::optional<int> results_output(const Options& options, const Results& results,
                                  const Interpretation* interpretation,
                                  const ParallelAnalysisResult* line, std::string& text,
                                  std::string& messages, const Texts& texts);

}  // namespace tesmera::cli
