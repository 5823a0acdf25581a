#pragma once
// What the import dialog shows and changes, without the dialog: a table's bytes (from a file or
// the clipboard), the format found or chosen for them, the columns ticked as variables, the label
// and group columns and the summary of what OK would read. Every change of the format parses the
// bytes again and sets the choices back to those the reader would make by itself.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "core/data_names.h"
#include "core/texts.h"
#include "files/table_reader.h"

namespace tesmera {

enum class ImportSource {
  file,       ///< the bytes of a file: encoding and separator detected
  clipboard,  ///< text copied from a spreadsheet: UTF-8, tab-separated when it holds a tab
};

/// The line under the dialog's lists: what OK would read, or why it cannot.
struct ImportSummary {
  /// Each sentence a message of its own, shown joined by a space.
  std::vector<Message> sentences;
  bool error = false;

  /// The sentences in Japanese, joined by a space.
  std::string text() const;
};

class ImportModel {
 public:
  /// Rows shown in the preview.
  static constexpr std::size_t kPreviewRows = 20;

  /// Takes the bytes and parses them with the format detected (or, from the clipboard, given).
  void load(std::string bytes, ImportSource source);

  // The format, each one forced from now on; the bytes are parsed again.
  void set_separator(Separator separator);
  void set_decimal_mark(DecimalMark mark);
  void set_encoding(TableEncoding encoding);
  void set_header(bool header);

  /// The format the bytes were last parsed with (what was forced, the rest as detected).
  const TableFormat& format() const { return format_; }
  /// True when the bytes parsed into a table; otherwise parse_error() says why.
  bool parsed() const { return parse_error_.ok(); }
  const TableError& parse_error() const { return parse_error_; }
  const Table& table() const { return table_; }

  std::size_t column_count() const { return table_.columns.size(); }
  const std::string& column_name(std::size_t column) const;
  /// The cell texts of the first rows, for the preview.
  std::vector<std::vector<std::string>> preview_rows() const;

  /// True for a column that may be ticked as a variable (numbers, maybe with a bad cell).
  bool can_be_variable(std::size_t column) const;
  bool variable_checked(std::size_t column) const;
  /// Ticks or unticks a variable; a ticked column stops being the label or group column.
  void set_variable_checked(std::size_t column, bool checked);
  /// The ticked columns in the table's order.
  std::vector<std::size_t> variables() const;

  /// The label column, or none (data row numbers).
  std::optional<std::size_t> label_column() const { return label_; }
  /// Sets the label column (none: data row numbers); the column stops being a variable.
  void set_label_column(std::optional<std::size_t> column);
  std::optional<std::size_t> group_column() const { return group_; }
  /// Sets the group column (or none); the column stops being a variable.
  void set_group_column(std::optional<std::size_t> column);

  /// What OK would read now: samples, variables and the rows left out, or the error.
  ImportSummary summary() const;

  /// Reads the table as chosen into the state and the names (as a variables file with the same
  /// numbers would); on failure nothing changes and the error says why.
  TableError accept(AnalysisState& state, DataNames& names) const;

 private:
  void parse();
  void choose_defaults();
  ColumnChoice choice() const;
  TableError choose(TableData& data) const;

  std::string bytes_;
  TableFormatChoice forced_;
  TableFormat format_;
  TableError parse_error_ =
      table_error(TableErrorCode::no_rows, message(TESMERA_TR_NOOP("tesmera", "表がありません。")));
  Table table_;
  std::vector<bool> checked_;
  std::optional<std::size_t> label_;
  std::optional<std::size_t> group_;
};

/// The display name of each choice of the format, as the dialog's lists show them.
const char* separator_display_name(Separator separator);
const char* decimal_mark_display_name(DecimalMark mark);
const char* encoding_display_name(TableEncoding encoding);

}  // namespace tesmera
