#pragma once
// What the large engine's results become: JSON for programs, a summary listing for people, the
// accuracy table, the spreadsheet tables, and the scores file of every kept row. Per-sample
// lists (labels, groups, scores) appear only for tables of at most 1000 kept rows; beyond that
// the scores go to their own file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/interpretation.h"
#include "files/atomic_file.h"
#include "files/results_export.h"
#include "large/large_analysis.h"

namespace tesmera::large {

/// The JSON text (UTF-8, ended by a line end): the exact engine's keys with "engine": "large",
/// plus "excluded_row_count" (excluded_rows lists the first 1000), "loadings" (one array per
/// component) and "solver"; sample_labels, groups and scores are null beyond 1000 rows.
std::string large_results_json(const Results& results);

/// The eigenpairs, cumulative contributions and variances of `results`, for the interpretation
/// layer (loadings, retention counts, varimax) that the exact engine's results use too.
EigenSummary large_eigen_summary(const Results& results);

/// The interpretation of `results`: as the exact engine's, with no parallel-analysis count
/// (that line needs the rows; the default K is the Kaiser count) and no rotated scores.
std::optional<Interpretation> interpret_large(const Results& results,
                                              const InterpretationRequest& request = {});

/// The variable names of `results` as a names record (no samples).
DataNames large_names(const Results& results);

/// The JSON text with the interpretation's keys as the exact engine gives them ("loadings",
/// "loading_correlations", "zeroed_components", "components", "communalities", "retention"
/// with "parallel" null, "rotation" with "rotated_scores" null).
std::string large_results_json(const Results& results, const Interpretation* interpretation);

/// Counts, eigenvalues with their ratios, and the loadings, as tab-separated text.
std::string large_summary_text(const Results& results);

/// The same for the main window's text area, in the form of its listings: one value a line,
/// "固有値=1 ... [11.59...]", then the loadings "負荷量(1) 身長 ... [0.93...]", so that it reads in
/// a narrow window.
std::string large_listing_text(const Results& results);

/// The accuracy table: residuals, orthogonality, trace, what the solver did.
std::string large_check_text(const Results& results);

/// The summary, dispersion matrix, eigenvalues, eigenvectors, loadings and (up to 1000 rows)
/// scores, for write_tables_export.
std::vector<ExportTable> large_export_tables(const Results& results,
                                             const Interpretation* interpretation = nullptr);

/// The rows left out, for standard error: the reader's line when few, else their count and
/// the first of them; empty when none was.
std::string large_excluded_message(const Results& results);

/// A CSV file written as it comes, made the file at `path` only at commit: the program's one
/// atomic save in its streaming form (files/atomic_file.h), with all of its rules.
class StreamingCsv {
 public:
  /// 0 or the file error code; `options` may name the input being read, never to be replaced.
  int open(const std::string& path, const SaveOptions& options = {}) {
    return writer_.open(path, options);
  }
  /// 0 or the file error code; text is buffered and written in large pieces.
  int write(std::string_view text) { return writer_.write(text); }
  /// Flushes, syncs and renames; 0 or the file error code.
  int commit() { return writer_.commit(); }

 private:
  AtomicWriter writer_;  ///< abandons an uncommitted file when the object goes
};

/// The scores file's header: サンプル, グループ (with groups), 主成分1.. .
std::string scores_csv_header(const Results& results);

/// Appends the CSV lines of `rows` (label, group, scores in the shortest exact form).
void append_scores_csv(const Results& results, const std::vector<ScoredRow>& rows,
                       std::string& out);

}  // namespace tesmera::large
