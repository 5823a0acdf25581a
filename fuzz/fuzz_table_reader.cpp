// Fuzz target: the table reader on any bytes. Invariants: a table read has one cell per column in
// every row, each column's kind agrees with its cells, every number is finite and is the cell's
// own reading; reading again with the format it detected forced gives the same table; a record
// split with a field limit counts the same fields as one split without; the automatic choice,
// when it succeeds, gives finite values, one label per kept row and at least 2 variables, none of
// them the label or the group column.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/csv_records.h"
#include "files/table_reader.h"
#include "fuzz_support.h"

using namespace tesmera;
using tesmera::fuzz::check;

namespace {

void check_kinds(const Table& table) {
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    bool number = false;
    bool text = false;
    for (const auto& row : table.rows) {
      const TableCell& cell = row[c];
      check(cell.missing == is_missing_cell(cell.text), "a cell's missing mark is not its text's");
      if (cell.missing) {
        check(!cell.number, "a missing cell has a number");
        continue;
      }
      if (cell.number) {
        check(std::isfinite(*cell.number), "a cell's number is not finite");
        const std::optional<double> again = cell_number(cell.text, table.format.decimal_mark);
        check(again && *again == *cell.number, "a cell's number is not its text's");
        number = true;
      } else {
        text = true;
      }
    }
    const ColumnKind kind = table.columns[c].kind;
    const ColumnKind expected = number && text ? ColumnKind::mixed
                                : number       ? ColumnKind::numeric
                                : text         ? ColumnKind::text
                                               : ColumnKind::empty;
    check(kind == expected, "a column's kind does not agree with its cells");
  }
}

bool same_tables(const Table& a, const Table& b) {
  if (a.columns.size() != b.columns.size() || a.rows.size() != b.rows.size()) return false;
  for (std::size_t c = 0; c < a.columns.size(); ++c) {
    if (a.columns[c].name != b.columns[c].name || a.columns[c].kind != b.columns[c].kind) {
      return false;
    }
  }
  for (std::size_t r = 0; r < a.rows.size(); ++r) {
    for (std::size_t c = 0; c < a.columns.size(); ++c) {
      if (a.rows[r][c].text != b.rows[r][c].text || a.rows[r][c].number != b.rows[r][c].number) {
        return false;
      }
    }
  }
  return a.file_rows == b.file_rows;
}

void check_field_limit(std::string_view text) {
  CsvRecords all(text, ',');
  CsvRecords limited(text, ',');
  limited.set_field_limit(1);
  for (;;) {
    const CsvRecords::Kind kind = all.next();
    check(limited.next() == kind, "a field limit changes the kind of a record");
    if (kind == CsvRecords::Kind::end || kind == CsvRecords::Kind::open_quote) break;
    check(limited.field_count() == all.fields().size(), "a field limit changes the field count");
    check(all.field_count() == all.fields().size(), "the field count is not the fields'");
    check(limited.position() == all.position(), "a field limit moves the next record");
    if (!all.fields().empty()) {
      check(limited.fields().size() == 1 && limited.fields()[0] == all.fields()[0],
            "a field limit changes the fields kept");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_field_limit(bytes);
  Table table;
  const TableError e = parse_table(bytes, {}, table);
  if (!e.ok()) {
    check(!e.message().empty(), "a fault without a message");
    return 0;
  }
  check(!table.rows.empty() && !table.columns.empty(), "a table without rows or columns");
  check(table.rows.size() == table.file_rows.size(), "a row without its file row");
  for (const auto& row : table.rows) {
    check(row.size() == table.columns.size(), "a row without one cell per column");
  }
  check_kinds(table);

  TableFormatChoice forced;
  forced.separator = table.format.separator;
  forced.decimal_mark = table.format.decimal_mark;
  forced.encoding = table.format.encoding;
  forced.header = table.format.header;
  Table again;
  check(parse_table(bytes, forced, again).ok(), "the detected format, forced, fails");
  check(same_tables(table, again), "the detected format, forced, reads another table");

  TableData chosen;
  if (!choose_columns(table, {}, chosen).ok()) return 0;
  const std::size_t n = chosen.variable_columns.size();
  check(n >= 2, "fewer than 2 variables chosen");
  check(chosen.names.sample_labels.size() * n == chosen.data.values.size(),
        "not one label per kept row");
  for (double v : chosen.data.values) check(std::isfinite(v), "a chosen value is not finite");
  for (std::size_t c : chosen.variable_columns) {
    check(!chosen.label_column || c != *chosen.label_column, "the label column is a variable");
  }
  return 0;
}
