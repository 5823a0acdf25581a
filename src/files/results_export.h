#pragma once
// The results for a spreadsheet: the summary, the dispersion matrix, the eigenvalues with their
// ratios, the eigenvectors and the scores, with the variable names and sample labels as row and
// column headers; with an interpretation of the results also the loadings (and for the
// covariance kind the correlations of variables and components), the communalities, the
// retention counts and, when rotated, the rotated loadings, the rotation matrix and the rotated
// scores. As an XLSX workbook (one sheet per table) or as one CSV text (the tables one
// after another, each under its name). The same tables at every size: they read only the
// results record; the score sheets say when they hold a sample of the rows.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis/interpretation.h"
#include "core/texts.h"
#include "files/atomic_file.h"
#include "results/results.h"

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

/// The five tables of `results` (概要, the dispersion matrix, 固有値, 固有ベクトル, 主成分得点),
/// then those of `interpretation` when there is one: the loadings (and for the covariance kind
/// the correlations), the communalities, the retention counts and, when rotated, the rotated
/// loadings, the rotation matrix and the rotated scores. A score table of a sample ends in a
/// note row saying so.
/// Names, headings and notes in the language of `texts`.
std::vector<ExportTable> results_tables(const Results& results,
                                        const Interpretation* interpretation = nullptr,
                                        const Texts& texts = Texts());

/// The CSV text: a UTF-8 byte order mark, then each table's name, its header and rows, a blank
/// line between tables; fields quoted when they hold a comma, a quote or a line end; CR LF line
/// ends; numbers in the shortest form that reads back to the same double.
std::string results_csv_text(const Results& results,
                             const Interpretation* interpretation = nullptr,
                             const Texts& texts = Texts());

/// Appends `field` to a CSV line: as it is, or quoted (inner quotes doubled) when it holds a
/// comma, a quote or a line end; a text that would start a formula in a spreadsheet (=, +, -,
/// @, a tab or a carriage return first, and not a number as it stands) gets a leading '.
void append_csv_field(std::string& out, std::string_view field);

/// True when `field` would start a formula in a spreadsheet (see append_csv_field).
bool csv_text_starts_formula(std::string_view field);

/// Appends `value` in the shortest form that reads back to the same double; nothing when it is
/// not finite.
void append_csv_number(std::string& out, double value);

/// The CSV text of any tables, in the form of results_csv_text.
std::string tables_csv_text(const std::vector<ExportTable>& tables);

/// Any tables to `path`, as XLSX or CSV by the name's ending (see write_results_export).
/// A table longer than a worksheet holds (1,048,576 rows) is cut there in the workbook, its
/// last row a note in the language of `texts`; the CSV keeps every row.
int write_tables_export(const std::string& path, const std::vector<ExportTable>& tables,
                        const SaveOptions& options = {}, const Texts& texts = Texts());

/// The most characters a workbook's cell holds (the spreadsheets' own limit, which the XLSX
/// library enforces).
inline constexpr std::size_t kMaxXlsxCellCharacters = 32767;

/// `text` (UTF-8) as a workbook's cell takes it: whole when it has at most
/// kMaxXlsxCellCharacters characters, else its first characters and "…" in that many.
std::string xlsx_cell_text(std::string_view text);

/// The XLSX workbook, whatever the name's ending: built in a private temporary folder, then
/// saved through the atomic save; 0 or the file error code (5 when it could not be built).
int write_results_xlsx(const std::string& path, const Results& results,
                       const SaveOptions& options = {},
                       const Interpretation* interpretation = nullptr,
                       const Texts& texts = Texts());

/// The export the name's ending asks for, ".xlsx" (a workbook built in a private temporary
/// folder) or ".csv" (any case), saved through the atomic save; 0 or the file error code: 52
/// (a bad file name) for any other ending, 5 when the workbook could not be built.
int write_results_export(const std::string& path, const Results& results,
                         const SaveOptions& options = {},
                         const Interpretation* interpretation = nullptr,
                         const Texts& texts = Texts());

}  // namespace tesmera
