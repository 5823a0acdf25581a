#include "large/large_table.h"

#include <algorithm>
#include <set>

#include "files/table_errors.h"
#include "large/large_blocks.h"
#include "large/text_scan.h"

namespace tesmera::large {

namespace {

// Past the blank records and the header at `pos`: the first data record, and the header's row.
std::size_t skip_header(std::string_view text, std::size_t pos, char separator, int& header_row) {
  header_row = 1;
  while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    ++pos;
    ++header_row;
  }
  if (pos >= text.size()) return text.size();
  return next_record_start(text, pos + 1, scan_step(ScanState::record_start, text[pos], separator),
                           separator);
}

// The end of the first records: kHeadRows records after the header, or kHeadBytes, whichever
// comes first, but always a whole record.
std::size_t head_end(std::string_view text, char separator) {
  ScanState state = ScanState::record_start;
  std::size_t records = 0;
  std::size_t last_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    state = scan_step(state, text[i], separator);
    const bool at_start =
        state == ScanState::record_start ||
        (state == ScanState::after_cr && (i + 1 >= text.size() || text[i + 1] != '\n'));
    if (!at_start) continue;
    last_start = i + 1;
    ++records;
    if (records > kHeadRows + 1 || (i + 1 >= kHeadBytes)) return last_start;
  }
  return text.size();
}

}  // namespace

namespace detail {

TableError open_with(TableSource source, const TableChoice& choice,
                     std::optional<TableEncoding> encoding, LargeTable& out) {
  const std::string_view bytes = source.bytes();
  TableFormatChoice forced;
  forced.encoding = encoding;
  // Quotes and line ends are the same bytes in either encoding and under every separator the
  // detection may choose, except the separator itself: cut where a comma table would end a
  // record, then let the reader detect on that.
  std::size_t cut = head_end(bytes, ',');
  Table head;
  TableError e = parse_table(bytes.substr(0, cut), forced, head);
  if (!e.ok()) return e;
  const char separator = separator_char(head.format.separator);
  if (separator != ',' && cut < bytes.size()) {
    cut = head_end(bytes, separator);
    if (e = parse_table(bytes.substr(0, cut), forced, head); !e.ok()) return e;
  }

  LargeTable table;
  table.format = head.format;
  for (const TableColumn& column : head.columns) table.column_names.push_back(column.name);

  ColumnChoice columns;
  if (choice.columns) {
    std::vector<std::size_t> indices;
    if (e = find_columns(head, *choice.columns, indices); !e.ok()) return e;
    std::set<std::size_t> seen;
    for (std::size_t c : indices) {
      if (!seen.insert(c).second) {
        return repeated_column_error(head.columns[c].name);
      }
    }
    columns.variables = std::move(indices);
  }
  if (choice.no_label) {
    columns.label = LabelChoice::none;
  } else if (choice.label) {
    if (e = find_column(head, *choice.label, columns.label_column); !e.ok()) return e;
    columns.label = LabelChoice::column;
  }
  if (choice.group) {
    std::size_t index = 0;
    if (e = find_column(head, *choice.group, index); !e.ok()) return e;
    columns.group_column = index;
  }
  auto is_name_column = [&](std::size_t c) {
    return (columns.group_column && *columns.group_column == c) ||
           (columns.label == LabelChoice::column && columns.label_column == c);
  };
  if (columns.variables) {
    table.variables = *columns.variables;
  } else {
    for (std::size_t c = 0; c < head.columns.size(); ++c) {
      const ColumnKind kind = head.columns[c].kind;
      if ((kind == ColumnKind::numeric || kind == ColumnKind::mixed) && !is_name_column(c)) {
        table.variables.push_back(c);
      }
    }
  }
  const bool chosen = columns.variables.has_value();
  if (table.variables.size() < 2) {
    return too_few_columns_error(table.variables.size(), chosen);
  }
  if (columns.label == LabelChoice::column) {
    table.label_column = columns.label_column;
  } else if (columns.label == LabelChoice::automatic) {
    for (std::size_t c = 0; c < head.columns.size(); ++c) {
      const bool variable =
          std::find(table.variables.begin(), table.variables.end(), c) != table.variables.end();
      const bool group = columns.group_column && *columns.group_column == c;
      if (head.columns[c].kind == ColumnKind::text && head.columns[c].all_distinct && !variable &&
          !group) {
        table.label_column = c;
        break;
      }
    }
  }
  table.group_column = columns.group_column;
  table.choice = choice;
  table.shift.assign(table.variables.size(), 0.0);
  for (const auto& cells : head.rows) {
    const bool complete = std::all_of(table.variables.begin(), table.variables.end(),
                                      [&](std::size_t c) { return cells[c].number.has_value(); });
    if (!complete) continue;
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
      table.shift[v] = *cells[table.variables[v]].number;
    }
    break;
  }

  std::size_t start = table.format.byte_order_mark ? 3 : 0;
  if (table.format.header) {
    int header_row = 1;
    table.data_begin = skip_header(bytes, start, separator, header_row);
    table.first_row = header_row + 1;
  } else {
    table.data_begin = start;
    table.first_row = 1;
  }
  table.source = std::move(source);
  out = std::move(table);
  return {};
}

}  // namespace detail

TableError open_large_table(TableSource source, const TableChoice& choice, LargeTable& out) {
  return detail::open_with(std::move(source), choice, std::nullopt, out);
}

}  // namespace tesmera::large
