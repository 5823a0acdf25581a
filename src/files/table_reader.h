#pragma once
// A table: text with a header row of column names and one row per sample, as spreadsheets and
// statistics programs write it. Read in two steps so that a dialog can show what was found
// before anything changes: parse_table gives the cells, the detected format and each column's
// kind; choose_columns picks the variables, the label and group columns and leaves out rows
// with a missing value; commit_table then makes the result the current data set.
//
// Row numbers: a message names a row as a spreadsheet shows it, the header being row 1 and an
// empty line counting as a row (so it is the line number when no quoted field holds a line end).
// Data row numbers, which label the samples when no column does and list the rows left out,
// count the data rows only: the first row under the header is data row 1; empty lines are not
// data rows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "core/data_names.h"
#include "core/texts.h"
#include "files/atomic_file.h"
#include "files/table_text.h"
#include "files/variables_file.h"

namespace tesmera {

enum class TableErrorCode {
  none,
  read_failed,         ///< the file could not be read (file_code holds the file error code)
  too_large,           ///< the file is larger than a table can sensibly be
  bad_encoding,        ///< neither UTF-8 nor CP932
  unterminated_quote,  ///< the text ends inside quotes
  no_rows,             ///< no header, or no data row
  ragged_row,          ///< a row with more or fewer fields than the header
  bad_cell,            ///< a chosen column holds a cell that is not a number
  too_many_columns,    ///< more than 10 numeric columns and no choice
  too_few_columns,     ///< fewer than 2 variables
  unknown_column,      ///< a column name or index the table has not
  ambiguous_column,    ///< a name that more than one column has
  repeated_column,     ///< a column chosen twice
  too_many_rows,       ///< more than 1000 rows remain
  too_few_rows,        ///< fewer than 2 rows remain
  record_too_long,     ///< a record longer than a reader holds
  kind_changed,        ///< a column's later cells change the kind its first rows gave it
  grouped_digits,      ///< a column of numbers written with thousands separators
};

/// What went wrong, with the message for the user (Japanese, UTF-8). `usage` marks a fault of
/// the choice rather than of the file (the batch program's exit code 2).
struct TableError {
  TableErrorCode code = TableErrorCode::none;
  bool usage = false;
  int file_code = 0;  ///< for read_failed
  Message what;       ///< why, as data, for the front ends to render

  bool ok() const { return code == TableErrorCode::none; }
  /// `what` in Japanese, as logs and tests read it.
  std::string message() const { return what.japanese(); }
};

/// A table file that could not be read: the file error `code` and its message.
TableError table_read_failure(int code);

/// A failure of `code` with its message; `usage` when the command line is at fault.
inline TableError table_error(TableErrorCode code, Message what, bool usage = false) {
  TableError e;
  e.code = code;
  e.what = std::move(what);
  e.usage = usage;
  return e;
}

/// The error's text in the language of `texts`, rendered from its message where it has one.
inline std::string table_error_text(const TableError& e, const Texts& texts) {
  return texts.rendered(e.what);
}

enum class ColumnKind {
  numeric,  ///< every cell that is not missing is a number (and one at least is)
  text,     ///< no cell is a number (and one at least is not missing)
  mixed,    ///< numbers and some cells that are not
  empty,    ///< every cell missing
};

struct TableColumn {
  std::string name;
  std::string header_name;  ///< as the header row has it: empty for an unnamed column
  /// The first column, unnamed, holding the data row numbers 1, 2, ... (as R writes row
  /// names): the samples' labels, never a variable unless chosen.
  bool row_numbers = false;
  ColumnKind kind = ColumnKind::empty;
  bool all_distinct = false;  ///< no cell missing and no two cells alike: can label samples
  std::size_t first_text_row = 0;  ///< index of the first data row whose cell is no number
};

struct TableCell {
  std::string text;
  bool missing = false;
  std::optional<double> number;  ///< the value, when the cell is a number
};

struct TableFormat {
  Separator separator = Separator::comma;
  DecimalMark decimal_mark = DecimalMark::point;
  TableEncoding encoding = TableEncoding::utf8;
  bool header = true;
  bool byte_order_mark = false;
};

/// Settings the user forced; each one left empty is detected.
struct TableFormatChoice {
  std::optional<Separator> separator;
  std::optional<DecimalMark> decimal_mark;
  std::optional<TableEncoding> encoding;
  std::optional<bool> header;
};

struct Table {
  TableFormat format;
  std::vector<TableColumn> columns;
  std::vector<std::vector<TableCell>> rows;  ///< the data rows, one cell per column
  std::vector<int> file_rows;                ///< each data row's row in the file
};

/// Largest table file read (bytes).
inline constexpr std::size_t kMaxTableBytes = 64u << 20;

/// Parses the bytes of a table file (or of the clipboard) into `out`.
TableError parse_table(std::string_view bytes, const TableFormatChoice& forced, Table& out);

enum class LabelChoice {
  automatic,  ///< the first text column whose values are all different, else data row numbers
  none,       ///< data row numbers
  column,     ///< the column `label_column`
};

struct ColumnChoice {
  /// Column indices of the variables in their order; empty: every numeric column (and every
  /// mixed one, whose bad cell is then reported) that is not the label or group column.
  std::optional<std::vector<std::size_t>> variables;
  LabelChoice label = LabelChoice::automatic;
  std::size_t label_column = 0;
  std::optional<std::size_t> group_column;
};

/// A table's data set as chosen, not yet part of the state.
struct TableData {
  VariablesData data;
  DataNames names;
  std::vector<std::size_t> variable_columns;
  std::optional<std::size_t> label_column;  ///< the column that labelled the samples, if any
  std::optional<std::size_t> group_column;
};

/// Picks the columns and rows of `table`; `out` is complete only on success.
TableError choose_columns(const Table& table, const ColumnChoice& choice, TableData& out);

/// A fault when the automatic choice would pass over a column of numbers written with
/// thousands separators (it would read as text, and could become the label column).
TableError check_grouped_digits(const Table& table, const ColumnChoice& choice);

/// The index of the column called `name` ("" names the unnamed column).
TableError find_column(const Table& table, std::string_view name, std::size_t& index);

/// The indices of the columns called `names`, in that order.
TableError find_columns(const Table& table, const std::vector<std::string>& names,
                        std::vector<std::size_t>& indices);

/// Makes a chosen data set the current one exactly as a variables file with the same numbers
/// would (counts, values, data_state 1), and its names the current names.
void commit_table(const TableData& data, AnalysisState& state, DataNames& names);

/// The line that lists the data rows left out, "欠損値のため除いた行: 2, 3, 5" (for the
/// dialog's summary and the batch program's standard error); empty when none was.
Message excluded_rows_message(const DataNames& names);

/// parse_table, choose_columns and commit_table on bytes; on failure nothing changes.
TableError read_table_text(std::string_view bytes, const TableFormatChoice& forced,
                           const ColumnChoice& choice, AnalysisState& state, DataNames& names);

/// The bytes of the regular file at `path` (a pipe, socket, device or folder is refused at
/// once, as for a variables file).
TableError read_table_bytes(const std::string& path, std::string& bytes,
                            const FileOps& ops = {});

/// The bytes that can be read from `fd` (standard input, say) up to its end.
TableError read_table_fd(int fd, std::string& bytes, const FileOps& ops = {});

}  // namespace tesmera
