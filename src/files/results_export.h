#pragma once
// The results for a spreadsheet: the summary, the dispersion matrix, the eigenvalues with their
// ratios, the eigenvectors and the scores, with the variable names and sample labels as row and
// column headers; with an interpretation of the results also the loadings (and for the
// covariance kind the correlations of variables and components), the communalities, the
// retention counts and, when rotated, the rotated loadings, the rotation matrix and the rotated
// scores. As an XLSX workbook (one sheet per table) or as one CSV text (the tables one
// after another, each under its name).

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis/interpretation.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "files/atomic_file.h"

namespace tesmera {

/// One cell of an exported table: text or a number.
using ExportCell = std::variant<std::string, double>;

/// One exported table: its name (the sheet's name), the header row (empty for none) and the
/// rows, each starting with its own header cell.
struct ExportTable {
  std::string name;
  std::vector<std::string> header;
  std::vector<std::vector<ExportCell>> rows;
};

/// The five tables of the results in `state` (data_state 2), then those of `interpretation`
/// when there is one; a names record that does not fit the counts gives way to the defaults.
std::vector<ExportTable> results_tables(const AnalysisState& state, const DataNames& names,
                                        const Interpretation* interpretation = nullptr);

/// Appends the tables of `interpretation`: the loadings (and for the covariance kind the
/// correlations), the communalities, the retention counts and, when rotated, the rotated
/// loadings, the rotation matrix and, when it has them, the rotated scores.
void add_interpretation_tables(std::vector<ExportTable>& tables, const DataNames& names,
                               const Interpretation& interpretation);

/// The CSV text: a UTF-8 byte order mark, then each table's name, its header and rows, a blank
/// line between tables; fields quoted when they hold a comma, a quote or a line end; CR LF line
/// ends; numbers in the shortest form that reads back to the same double.
std::string results_csv_text(const AnalysisState& state, const DataNames& names,
                             const Interpretation* interpretation = nullptr);

/// Appends `field` to a CSV line: as it is, or quoted (inner quotes doubled) when it holds a
/// comma, a quote or a line end.
void append_csv_field(std::string& out, std::string_view field);

/// The CSV text of any tables, in the form of results_csv_text.
std::string tables_csv_text(const std::vector<ExportTable>& tables);

/// Any tables to `path`, as XLSX or CSV by the name's ending (see write_results_export).
int write_tables_export(const std::string& path, const std::vector<ExportTable>& tables,
                        const SaveOptions& options = {});

/// Writes the CSV text to `path` through the atomic save; 0 or the file error code.
int write_results_csv(const std::string& path, const AnalysisState& state,
                      const DataNames& names, const SaveOptions& options = {},
                      const Interpretation* interpretation = nullptr);

/// Writes the XLSX workbook to `path`: built in a private temporary folder, then saved through
/// the atomic save. 0 or the file error code (5 when the workbook could not be built).
int write_results_xlsx(const std::string& path, const AnalysisState& state,
                       const DataNames& names, const SaveOptions& options = {},
                      const Interpretation* interpretation = nullptr);

/// The export the name's ending asks for, ".xlsx" or ".csv" (any case); 52 (a bad file name)
/// for any other ending.
int write_results_export(const std::string& path, const AnalysisState& state,
                         const DataNames& names, const SaveOptions& options = {},
                      const Interpretation* interpretation = nullptr);

}  // namespace tesmera
