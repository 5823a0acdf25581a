/*
 * Reads a delimited text table and turns it into the numbers and names an analysis starts from.
 * read_table_bytes or read_table_fd fetches the bytes, parse_table decodes and splits them into
 * typed columns, choose_columns picks variables, labels and groups and drops incomplete rows, and
 * commit_table stores the outcome in the state. Each step returns a TableError whose default value
 * means success. Results are built in locals and handed over at the end, so a failed step leaves
 * the caller's table, data and state as they were.
 */
#include "files/table_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "core/number_text.h"
#include "core/texts.h"
#include "files/cp932.h"
#include "files/results_listing.h"
#include "files/file_errors.h"
#include "files/table_errors.h"

namespace tesmera {

namespace {

std::string number(std::size_t n) { return std::to_string(n); }

// Strips spaces and tabs alone; other blank characters, such as a full-width space, stay part of
// the field.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Column index 0 gets the number 1, so names count the way a user counts columns.
std::string positional_name(std::size_t column) {
  return prefixed_number("x", static_cast<long long>(column + 1));
}

std::string name_list(const Table& table, const std::vector<std::size_t>& columns) {
  std::string text;
  for (std::size_t c : columns) {
    if (!text.empty()) text += ", ";
    text += table.columns[c].name;
  }
  return text;
}

std::vector<std::size_t> all_columns(const Table& table) {
  std::vector<std::size_t> columns(table.columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) columns[c] = c;
  return columns;
}

// The text in UTF-8, without a byte order mark, and the encoding it had.
TableError decode(std::string_view bytes, std::optional<TableEncoding> forced, std::string& text,
                  TableFormat& format) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // substr from position 0 is valid for input of any length, so a file shorter than three bytes
  // simply has no mark.
  format.byte_order_mark = bytes.substr(0, kBom.size()) == kBom;
  TableEncoding encoding = TableEncoding::utf8;
  if (forced) {
    // A forced encoding wins over the mark. Otherwise a mark settles on UTF-8, and CP932 is tried
    // only for unmarked bytes that are not valid UTF-8; plain ASCII therefore counts as UTF-8.
    encoding = *forced;
  } else if (!format.byte_order_mark && !is_valid_utf8(bytes)) {
    encoding = TableEncoding::cp932;
  }
  format.encoding = encoding;
  if (encoding == TableEncoding::utf8) {
    if (format.byte_order_mark) bytes.remove_prefix(kBom.size());
    if (!is_valid_utf8(bytes)) {
      return encoding_error(EncodingFault::bad_utf8);
    }
    text.assign(bytes);
    return {};
  }
  std::optional<std::string> converted = cp932_to_utf8(bytes);
  if (!converted) {
    // Without a forced encoding this point is reached only after the UTF-8 test has failed too, so
    // the message can rule out both.
    return encoding_error(forced ? EncodingFault::bad_cp932 : EncodingFault::neither);
  }
  text = std::move(*converted);
  return {};
}

// A first row of numbers only is a header when the rows below are not of its form: a column
// has text under its number, or the row is quoted throughout (as R writes the names of numbered
// columns) and a number below it is not.
bool looks_like_header(const std::vector<TextRecord>& records, DecimalMark mark) {
  const TextRecord& first = records.front();
  for (const std::string& field : first.fields) {
    // One cell in the first row that is missing or not a number is enough: "height,170" is taken
    // as a header.
    if (is_missing_cell(field) || !cell_number(field, mark)) return true;
  }
  const bool all_quoted =
      std::all_of(first.quoted.begin(), first.quoted.end(), [](char q) { return q != 0; });
  for (std::size_t r = 1; r < records.size(); ++r) {
    const TextRecord& record = records[r];
    for (std::size_t c = 0; c < record.fields.size(); ++c) {
      const std::string& field = record.fields[c];
      if (is_missing_cell(field)) continue;
      if (!cell_number(field, mark)) return true;
      // A first row "1","2" above 3.5,4.2 is a header, because the quotes stop below it. If the
      // numbers below are quoted as well, quoting tells nothing and the row stays data.
      if (all_quoted && c < record.quoted.size() && record.quoted[c] == 0) return true;
    }
  }
  return false;
}

// The first column, unnamed, holding 1, 2, 3, ... down the data rows.
bool holds_row_numbers(const Table& table) {
  // Needs a header, because without one every column is unnamed and an ordinary first column of 1,
  // 2, 3 would be taken for row numbers.
  if (!table.format.header || table.columns.empty() || table.rows.empty()) return false;
  if (!table.columns.front().header_name.empty()) return false;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const TableCell& cell = table.rows[r].front();
    // Compares text, not value, so "01" or "1.0" in the first row already disqualifies the column.
    if (cell.text != std::to_string(r + 1)) return false;
  }
  return true;
}

// Sets kind, first_text_row and all_distinct for each column from its cells. Missing cells do not
// affect the kind: 1, blank, 3 is numeric, while 1, blank, a is mixed.
void classify(Table& table) {
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    TableColumn& column = table.columns[c];
    bool any_number = false;
    bool any_text = false;
    bool any_missing = false;
    std::set<std::string> seen;
    bool distinct = true;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const TableCell& cell = table.rows[r][c];
      if (cell.missing) {
        any_missing = true;
        continue;
      }
      if (cell.number) {
        any_number = true;
      } else if (!any_text) {
        any_text = true;
        // An index into table.rows from 0, not a row number of the file; it is set once, at the
        // first text cell.
        column.first_text_row = r;
      }
      // Distinctness is judged on the trimmed text, so 1 and 1.0 count as different. After the
      // first repeat nothing more is inserted.
      if (distinct && !seen.insert(cell.text).second) distinct = false;
    }
    if (any_number && any_text) {
      column.kind = ColumnKind::mixed;
    } else if (any_number) {
      column.kind = ColumnKind::numeric;
    } else if (any_text) {
      column.kind = ColumnKind::text;
    } else {
      column.kind = ColumnKind::empty;
    }
    // A missing cell rules the column out, because choose_columns uses this flag to find a column
    // that can name every sample.
    column.all_distinct = distinct && !any_missing && !table.rows.empty();
  }
}

// Guards the indices a caller supplies before they are used to subscript columns. The message
// counts from 1, so index 4 is reported as column 5.
TableError check_index(const Table& table, std::size_t column) {
  if (column < table.columns.size()) return {};
  return table_error(TableErrorCode::unknown_column,
               message(TESMERA_TR_NOOP("tesmera", "%1 番目の列はありません。"), {number(column + 1)}),
               true);
}

}  // namespace

// The order matters: decoding comes before the separator, the separator before the records, and
// the decimal mark before the header test, since each uses what the one before it found. `out` is
// replaced only on success.
TableError parse_table(std::string_view bytes, const TableFormatChoice& forced, Table& out) {
  Table table;
  std::string text;
  if (TableError e = decode(bytes, forced.encoding, text, table.format); !e.ok()) return e;

  table.format.separator = forced.separator ? *forced.separator : detect_separator(text);
  std::vector<TextRecord> records;
  int open_quote_row = 0;
  if (!split_records(text, separator_char(table.format.separator), records, open_quote_row)) {
    return unterminated_quote_error(static_cast<std::uint64_t>(open_quote_row));
  }
  // Blank records go first, so that the front record is the header or first data row and a blank
  // line is not reported as ragged. Each record carries its own row number, so later messages
  // still point to the right place in the file.
  std::erase_if(records, [](const TextRecord& record) { return record.blank; });
  if (records.empty()) {
    return no_rows_error();
  }

  table.format.decimal_mark = forced.decimal_mark
                                  ? *forced.decimal_mark
                                  : detect_decimal_mark(records, table.format.separator);
  table.format.header =
      forced.header ? *forced.header : looks_like_header(records, table.format.decimal_mark);

  // The first record fixes the width whether or not it is a header; a later record with more or
  // fewer fields is an error, never padded or cut.
  const std::size_t width = records.front().fields.size();
  for (std::size_t c = 0; c < width; ++c) {
    TableColumn column;
    column.header_name = table.format.header ? trimmed(records.front().fields[c]) : std::string();
    // header_name keeps what the file says, possibly nothing, while name is never empty.
    // find_column and holds_row_numbers rely on that difference.
    column.name = column.header_name.empty() ? positional_name(c) : column.header_name;
    table.columns.push_back(std::move(column));
  }
  const std::size_t first_data = table.format.header ? 1 : 0;
  for (std::size_t r = first_data; r < records.size(); ++r) {
    TextRecord& record = records[r];
    if (record.fields.size() != width) {
      return ragged_row_error(static_cast<std::uint64_t>(record.row), record.fields.size(), width,
                              table.format.header);
    }
    std::vector<TableCell> cells(width);
    for (std::size_t c = 0; c < width; ++c) {
      TableCell& cell = cells[c];
      // Trimmed before the tests, so a cell of spaces is judged as an empty one. A cell that is
      // neither missing nor a number keeps its text and an empty `number`.
      cell.text = trimmed(record.fields[c]);
      cell.missing = is_missing_cell(cell.text);
      if (!cell.missing) cell.number = cell_number(cell.text, table.format.decimal_mark);
    }
    table.rows.push_back(std::move(cells));
    // Kept in step with table.rows, so that index r in one belongs to index r in the other even
    // after blank lines were dropped.
    table.file_rows.push_back(record.row);
  }
  if (table.rows.empty()) {
    return no_data_rows_error();
  }
  classify(table);
  // Needs the header flag, names and rows in place, so it runs last. Only the first column is
  // considered.
  table.columns.front().row_numbers = holds_row_numbers(table);
  out = std::move(table);
  return {};
}

// Catches columns that would silently drop out of an automatic choice because their numbers have
// grouped digits. It does nothing when the variables were named, and passes over the group and
// label columns, which may be text.
TableError check_grouped_digits(const Table& table, const ColumnChoice& choice) {
  if (choice.variables) return {};
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const ColumnKind kind = table.columns[c].kind;
    if (kind != ColumnKind::text && kind != ColumnKind::mixed) continue;
    if ((choice.group_column && *choice.group_column == c) ||
        (choice.label == LabelChoice::column && choice.label_column == c)) {
      continue;
    }
    std::optional<std::size_t> grouped;
    bool all_numbers = true;
    for (std::size_t r = 0; r < table.rows.size() && all_numbers; ++r) {
      const TableCell& cell = table.rows[r][c];
      if (cell.missing || cell.number) continue;
      // Remembers the first grouped cell for the message. A cell that is neither a number nor
      // grouped makes it an ordinary text column and ends the scan.
      if (is_grouped_number(cell.text, table.format.decimal_mark)) {
        if (!grouped) grouped = r;
      } else {
        all_numbers = false;
      }
    }
    // Both conditions are needed: a column of missing cells alone keeps all_numbers true but has
    // no grouped cell to show.
    if (all_numbers && grouped) {
      return table_error(
          TableErrorCode::grouped_digits,
          message(TESMERA_TR_NOOP("tesmera", "列 %1 の値は桁区切りのある数値のようです (%2行目 \"%3\")。"
                                             "桁区切りを除いた表にするか、使う列を選んでください。"),
                  {table.columns[c].name, number(static_cast<std::size_t>(table.file_rows[*grouped])),
                   table.rows[*grouped][c].text}));
    }
  }
  return {};
}

// Matches names exactly and scans every column, so that a second match is reported instead of the
// first being taken. `index` is set only on success.
TableError find_column(const Table& table, std::string_view name, std::size_t& index) {
  std::optional<std::size_t> found;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const TableColumn& column = table.columns[c];
    // An empty name selects the column whose header cell is empty, which column.name alone would
    // miss, as it holds a positional name there. Two such columns are ambiguous.
    const bool unnamed = name.empty() && table.format.header && column.header_name.empty();
    if (column.name != name && !unnamed) continue;
    if (found) {
      return table_error(TableErrorCode::ambiguous_column,
                   message(TESMERA_TR_NOOP("tesmera", "列 \"%1\" が二つ以上あります。"), {name}), true);
    }
    found = c;
  }
  if (!found) {
    return table_error(TableErrorCode::unknown_column,
                 message(TESMERA_TR_NOOP("tesmera", "列 \"%1\" はありません。表の列: %2"),
                           {name, name_list(table, all_columns(table))}),
                 true);
  }
  index = *found;
  return {};
}

// Keeps the order of `names` and lets repeats through; choose_columns is what rejects a column
// chosen twice.
TableError find_columns(const Table& table, const std::vector<std::string>& names,
                        std::vector<std::size_t>& indices) {
  std::vector<std::size_t> result;
  for (const std::string& name : names) {
    std::size_t index = 0;
    if (TableError e = find_column(table, name, index); !e.ok()) return e;
    result.push_back(index);
  }
  indices = std::move(result);
  return {};
}

// Checks the indices, settles the variables, verifies their cells, picks the label column, and
// only then copies the complete rows. Later steps depend on the earlier ones: labels must avoid
// the variables, and copying relies on the cells having been verified.
TableError choose_columns(const Table& table, const ColumnChoice& choice, TableData& out) {
  if (choice.group_column) {
    if (TableError e = check_index(table, *choice.group_column); !e.ok()) return e;
  }
  if (choice.label == LabelChoice::column) {
    if (TableError e = check_index(table, choice.label_column); !e.ok()) return e;
  }
  auto is_name_column = [&](std::size_t c) {
    return (choice.group_column && *choice.group_column == c) ||
           (choice.label == LabelChoice::column && choice.label_column == c);
  };

  std::vector<std::size_t> variables;
  const bool chosen = choice.variables.has_value();
  if (chosen) {
    // The set serves only to find repeats; the variables keep the order in which they were chosen.
    std::set<std::size_t> seen;
    for (std::size_t c : *choice.variables) {
      if (TableError e = check_index(table, c); !e.ok()) return e;
      if (!seen.insert(c).second) {
        return repeated_column_error(table.columns[c].name);
      }
    }
    variables = *choice.variables;
    if (variables.size() > static_cast<std::size_t>(kMaxVars)) {
      return table_error(TableErrorCode::too_many_columns,
                   message(TESMERA_TR_NOOP("tesmera", "変数に選んだ列が %1 列あります。変数は %2 個までです。"),
                             {number(variables.size()), number(kMaxVars)}),
                   true);
    }
  } else {
    if (TableError e = check_grouped_digits(table, choice); !e.ok()) return e;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const ColumnKind kind = table.columns[c].kind;
      // Mixed columns are taken on purpose: a stray text cell is then reported by the check below,
      // where leaving the column out would hide it. A row-number column is passed over while
      // labels are automatic, because it can serve as the label.
      if ((kind == ColumnKind::numeric || kind == ColumnKind::mixed) && !is_name_column(c) &&
          !(table.columns[c].row_numbers && choice.label == LabelChoice::automatic)) {
        variables.push_back(c);
      }
    }
    if (variables.size() > static_cast<std::size_t>(kMaxVars)) {
      return table_error(TableErrorCode::too_many_columns,
                   message(TESMERA_TR_NOOP("tesmera", "数値の列が %1 列あります (%2)。"
                                                        "変数は %3 個までなので、使う列を選んでください。"),
                             {number(variables.size()), name_list(table, variables), number(kMaxVars)}),
                   true);
    }
  }
  if (variables.size() < 2) {
    return too_few_columns_error(variables.size(), chosen);
  }

  // The first cell, row by row, of a chosen column that is not a number.
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c : variables) {
      const TableCell& cell = table.rows[r][c];
      // After this loop a variable's cell is either missing or has a number, which is what allows
      // the unchecked dereference when the values are copied.
      if (!cell.missing && !cell.number) {
        return bad_cell_error(static_cast<std::uint64_t>(table.file_rows[r]), table.columns[c].name,
                              cell.text);
      }
    }
  }

  // A named label column is used as it is. In automatic mode the row-number column comes first,
  // unless it is a variable or the group, and then the first text column with distinct, complete
  // cells. With none of these the labels are data row numbers.
  std::optional<std::size_t> label_column;
  if (choice.label == LabelChoice::column) {
    label_column = choice.label_column;
  } else if (choice.label == LabelChoice::automatic && table.columns.front().row_numbers &&
             std::find(variables.begin(), variables.end(), 0) == variables.end() &&
             !(choice.group_column && *choice.group_column == 0)) {
    label_column = 0;
  } else if (choice.label == LabelChoice::automatic) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const TableColumn& column = table.columns[c];
      const bool is_variable = std::find(variables.begin(), variables.end(), c) != variables.end();
      const bool is_group = choice.group_column && *choice.group_column == c;
      if (column.kind == ColumnKind::text && column.all_distinct && !is_variable && !is_group) {
        label_column = c;
        break;
      }
    }
  }

  TableData result;
  result.variable_columns = variables;
  result.label_column = label_column;
  result.group_column = choice.group_column;
  if (choice.group_column) result.names.groups.emplace();
  result.names.from_table = true;
  for (std::size_t c : variables) result.names.variable_names.push_back(table.columns[c].name);
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const std::vector<TableCell>& cells = table.rows[r];
    // Counts data rows from 1 without the header, unlike file_rows: the row just under a header is
    // 1 here but row 2 in a cell error.
    const int data_row = static_cast<int>(r) + 1;
    // Only the variables decide; a missing label or group cell does not exclude the row.
    const bool complete = std::none_of(variables.begin(), variables.end(),
                                       [&](std::size_t c) { return cells[c].missing; });
    if (!complete) {
      result.names.excluded_rows.push_back(data_row);
      continue;
    }
    // Values are laid down row by row: with 3 variables, variable 1 of kept sample 2 (both from 0)
    // is at 2 * 3 + 1 = 7. Excluded rows leave no gap.
    for (std::size_t c : variables) result.data.values.push_back(*cells[c].number);
    // Without a label column the data row number is used, so numbering skips excluded rows: if row
    // 2 is dropped, the labels run 1, 3, 4.
    result.names.sample_labels.push_back(label_column ? cells[*label_column].text
                                                      : std::to_string(data_row));
    if (choice.group_column) result.names.groups->push_back(cells[*choice.group_column].text);
  }
  const std::size_t kept = result.names.sample_labels.size();
  const bool left_out = !result.names.excluded_rows.empty();
  const std::string excluded = number(result.names.excluded_rows.size());
  // The limit applies to rows kept, not rows read, so a longer table passes if enough rows are
  // left out. The shorter wording skips %2, since both take the same three arguments.
  if (kept > static_cast<std::size_t>(kMaxSamples)) {
    return table_error(TableErrorCode::too_many_rows,
                 message(left_out ? TESMERA_TR_NOOP("tesmera", "サンプルが %1 行あります (欠損値のため除いた行 %2 行)。"
                                                                 "サンプルは %3 行までです。")
                                    : TESMERA_TR_NOOP("tesmera", "サンプルが %1 行あります。サンプルは %3 行までです。"),
                           {number(kept), excluded, number(kMaxSamples)}));
  }
  if (kept < 2) {
    return too_few_rows_error(kept, result.names.excluded_rows.size());
  }
  // The checks above bound both counts, so the narrowing holds as long as kMaxSamples and kMaxVars
  // fit in 16 bits.
  result.data.sample_count = static_cast<int16_t>(kept);
  result.data.var_count = static_cast<int16_t>(variables.size());
  out = std::move(result);
  return {};
}

// Data and names are replaced together, because the labels and variable names describe exactly
// these values.
void commit_table(const TableData& data, AnalysisState& state, DataNames& names) {
  commit_variables(data.data, state);
  names = data.names;
}

Message excluded_rows_message(const DataNames& names) {
  return excluded_rows_message(names.excluded_rows.size(), names.excluded_rows);
}

TableError read_table_text(std::string_view bytes, const TableFormatChoice& forced,
                           const ColumnChoice& choice, AnalysisState& state, DataNames& names) {
  Table table;
  if (TableError e = parse_table(bytes, forced, table); !e.ok()) return e;
  TableData data;
  if (TableError e = choose_columns(table, choice, data); !e.ok()) return e;
  commit_table(data, state, names);
  return {};
}

// Keeps the numeric code beside the message, so a caller can still tell one file failure from
// another.
TableError table_read_failure(int code) {
  TableError e = table_error(TableErrorCode::read_failed, file_error_message(code));
  e.file_code = code;
  return e;
}

// Reads to the end of input and leaves closing `fd` to the caller. `bytes` changes only if the
// whole read succeeds.
TableError read_table_fd(int fd, std::string& bytes, const FileOps& ops) {
  TableError result;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ops.read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read is no failure; the same read is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result = table_read_failure(file_error_from_errno(errno));
      break;
    }
    if (got == 0) break;
    // The size is checked as the bytes come: the file may grow after fstat, a pipe has none.
    if (content.size() + static_cast<std::size_t>(got) > kMaxTableBytes) {
      // Input of exactly kMaxTableBytes is accepted, and one byte more is refused before it is
      // appended, so the buffer never grows past the limit.
      result = table_error(TableErrorCode::too_large,
                           message(TESMERA_TR_NOOP("tesmera", "表のファイルが大きすぎます (%1 MiB まで)。"),
                                   {number(kMaxTableBytes >> 20)}));
      break;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (result.ok()) bytes = std::move(content);
  return result;
}

// Accepts regular files only. O_NONBLOCK keeps the open from hanging on a FIFO without a writer,
// and testing the descriptor rather than the path means the file judged is the file read.
TableError read_table_bytes(const std::string& path, std::string& bytes, const FileOps& ops) {
  if (path.empty()) return table_read_failure(kErrBadFileName);
  // As for a variables file: opened without waiting, then judged on the descriptor itself.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Opening a socket, or a device with nothing behind it, gives ENXIO; it is reported like the
    // other paths that are not regular files.
    if (errno == ENXIO) return table_read_failure(kErrPathAccess);
    return table_read_failure(file_error_for_path(errno, path));
  }
  struct stat info{};
  TableError result;
  std::string content;
  if (::fstat(fd, &info) != 0) {
    result = table_read_failure(file_error_from_errno(errno));
  } else if (!S_ISREG(info.st_mode)) {
    result = table_read_failure(kErrPathAccess);
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed for the open alone, so ordinary blocking reads are restored. Failure
    // here is ignored, as the file is already known to be a regular one.
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    result = read_table_fd(fd, content, ops);
  }
  ::close(fd);
  if (result.ok()) bytes = std::move(content);
  return result;
}

}  // namespace tesmera
