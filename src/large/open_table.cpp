/*
 * Opens a table by parsing only its first part and settling from that which columns are variables,
 * label and group. The first part is read in growing pieces until it can be cut at a record end,
 * then parsed, and cut and parsed again if the separator found is not a comma. The column choices,
 * the shift and the offset of the first data record follow from that parse. The result is handed
 * over only when every step has succeeded.
 */
#include "large/large_table.h"

#include <algorithm>
#include <optional>
#include <set>

#include "files/table_errors.h"
#include "large/large_blocks.h"
#include "large/text_scan.h"

namespace tesmera::large {

namespace {

// Past the blank records and the header at `pos`: the first data record, and the header's row.
std::size_t skip_header(std::string_view text, std::size_t pos, char separator, int& header_row) {
  // A CR LF pair counts as one blank line. For "\r\n\nname,x\n1,2\n" header_row becomes 3 and the
  // offset returned is 10, where "1,2" begins.
  header_row = 1;
  while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    ++pos;
    ++header_row;
  }
  if (pos >= text.size()) return text.size();
  // The scan goes on from the state after the header's first byte, so a header that opens with a
  // quote is followed with that quote taken into account.
  return next_record_start(text, pos + 1, scan_step(ScanState::record_start, text[pos], separator),
                           separator);
}

// need_more asks for a longer text and is returned only when `text` is not the whole file.
enum class HeadCut { done, need_more, too_long };

// The end of the first part: the header (after any blank lines), then the whole records that
// end within kHeadBytes of it, kHeadRows at most; the first data record whatever its length.
// A header or first record longer than kMaxRecordBytes is a fault of its row: the first part
// never holds more than that and kHeadBytes. `whole` tells that `text` is the whole file.
HeadCut head_cut(std::string_view text, bool whole, char separator, std::size_t& cut,
                 std::uint64_t& too_long_row) {
  ScanState state = ScanState::record_start;
  std::size_t record_start = 0;
  std::uint64_t row = 1;
  std::optional<std::size_t> header_end;
  std::size_t data_records = 0;
  std::size_t last_end = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    state = scan_step(state, text[i], separator);
    // A CR ends the record by itself only if no LF follows; in a CR LF pair the LF ends it, so the
    // pair is not counted as two records.
    const bool at_end =
        state == ScanState::record_start ||
        (state == ScanState::after_cr && (i + 1 >= text.size() || text[i + 1] != '\n'));
    if (!at_end) {
      // Only the header and the first data record are held to the limit here, as no cut can be
      // made before they end. A later record that runs on is simply left out by cutting at
      // last_end.
      if (i - record_start >= kMaxRecordBytes && (!header_end || data_records == 0)) {
        too_long_row = row;
        return HeadCut::too_long;
      }
      continue;
    }
    // Blank lines before the header raise the row number but are not taken as the header, so a
    // fault names the row as counted in the file.
    const bool blank = text[record_start] == '\r' || text[record_start] == '\n';
    record_start = i + 1;
    ++row;
    if (!header_end) {
      if (!blank) header_end = i + 1;
      continue;
    }
    ++data_records;
    // This record runs past the limit, so the cut falls before it. With the header ending at byte
    // 100 the limit is 262244: a second record ending at 262300 is dropped, while a first record
    // ending there is kept by the test below.
    if (i + 1 > *header_end + kHeadBytes && data_records > 1) {
      cut = last_end;
      return HeadCut::done;
    }
    last_end = i + 1;
    if (data_records > kHeadRows || i + 1 >= *header_end + kHeadBytes) {
      cut = last_end;
      return HeadCut::done;
    }
  }
  if (text.size() - record_start > kMaxRecordBytes && (!header_end || data_records == 0)) {
    too_long_row = row;
    return HeadCut::too_long;
  }
  if (!whole) {
    // The text read so far ends inside the records the first part needs (or could hold more).
    if (!header_end || data_records == 0 || text.size() < *header_end + kHeadBytes) {
      return HeadCut::need_more;
    }
    cut = last_end;
    return HeadCut::done;
  }
  // The whole file is in hand, so a last record without a line end is kept too.
  cut = text.size();
  return HeadCut::done;
}

// Reads as much of `source` as the first part needs and cuts it there.
TableError read_head(const TableSource& source, char separator, std::string& text,
                     std::size_t& cut) {
  std::size_t want = kHeadBytes;
  for (;;) {
    if (TableError e = source.read(0, want, text); !e.ok()) return e;
    // Once the text reaches the source's size head_cut can no longer ask for more, so a file of up
    // to 256 KiB is settled in one round. Longer ones are scanned again from byte 0, as head_cut
    // keeps no state between calls.
    const bool whole = text.size() >= source.size();
    std::uint64_t row = 0;
    switch (head_cut(text, whole, separator, cut, row)) {
      case HeadCut::done:
        return {};
      case HeadCut::too_long:
        return record_too_long_error(row, kMaxRecordBytes);
      case HeadCut::need_more:
        break;
    }
    want = std::min(want * 2, kMaxRecordBytes + 2 * kHeadBytes);
  }
}

}  // namespace

namespace detail {

// With `encoding` empty the reader judges it; a value forces it. On an error `out` is left as it
// was, but `source`, taken by value, is gone.
TableError open_with(TableSource source, const TableChoice& choice,
                     std::optional<TableEncoding> encoding, LargeTable& out) {
  TableFormatChoice forced;
  forced.encoding = encoding;
  forced.header = choice.header;
  // Quotes and line ends are the same bytes in either encoding and under every separator the
  // detection may choose, except the separator itself: cut where a comma table would end a
  // record, then let the reader detect on that.
  std::string bytes;
  std::size_t cut = 0;
  if (TableError e = read_head(source, ',', bytes, cut); !e.ok()) return e;
  Table head;
  TableError e = parse_table(std::string_view(bytes).substr(0, cut), forced, head);
  if (!e.ok()) return e;
  const char separator = separator_char(head.format.separator);
  // The first cut assumed commas, and where a record ends can depend on the separator. If the cut
  // was already the end of the source there is nothing to move, and the first parse stands.
  if (separator != ',' && cut < source.size()) {
    if (e = read_head(source, separator, bytes, cut); !e.ok()) return e;
    if (e = parse_table(std::string_view(bytes).substr(0, cut), forced, head); !e.ok()) return e;
  }

  LargeTable table;
  table.format = head.format;
  for (const TableColumn& column : head.columns) table.column_names.push_back(column.name);

  ColumnChoice columns;
  if (choice.columns) {
    std::vector<std::size_t> indices;
    if (e = find_columns(head, *choice.columns, indices); !e.ok()) return e;
    // Repeats are looked for by column index, so two names that resolve to one column are refused
    // as well.
    std::set<std::size_t> seen;
    for (std::size_t c : indices) {
      if (!seen.insert(c).second) {
        return repeated_column_error(head.columns[c].name);
      }
    }
    columns.variables = std::move(indices);
  }
  // no_label wins over a label name given with it. With neither, the label stays automatic and is
  // picked further down.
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
  // A leading column of row numbers is kept out of the variables only while the label is
  // automatic. With no_label or a named label it is treated like any other column.
  const bool row_numbers =
      head.columns.front().row_numbers && columns.label == LabelChoice::automatic;
  if (columns.variables) {
    table.variables = *columns.variables;
  } else {
    if (e = check_grouped_digits(head, columns); !e.ok()) return e;
    for (std::size_t c = 0; c < head.columns.size(); ++c) {
      const ColumnKind kind = head.columns[c].kind;
      if ((kind == ColumnKind::numeric || kind == ColumnKind::mixed) && !is_name_column(c) &&
          !(c == 0 && row_numbers)) {
        table.variables.push_back(c);
      }
    }
  }
  const bool chosen = columns.variables.has_value();
  if (table.variables.size() < 2) {
    return too_few_columns_error(table.variables.size(), chosen);
  }
  // The order of preference is the named label, then the row numbers unless that column was chosen
  // as a variable or group, then the first text column whose cells all differ. That is judged on
  // the first part only, so a later repeat does not change the pick. If none fits, label_column
  // stays empty.
  if (columns.label == LabelChoice::column) {
    table.label_column = columns.label_column;
  } else if (row_numbers &&
             std::find(table.variables.begin(), table.variables.end(), 0) == table.variables.end() &&
             !(columns.group_column && *columns.group_column == 0)) {
    table.label_column = 0;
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
  for (const TableColumn& column : head.columns) table.kinds.push_back(column.kind);
  // A column empty or textual in the first part may hold numbers further down. An automatically
  // picked text label is watched too, since is_name_column knows only named columns.
  if (!columns.variables) {
    for (std::size_t c = 0; c < head.columns.size(); ++c) {
      const ColumnKind kind = head.columns[c].kind;
      const bool named = is_name_column(c);
      const bool variable =
          std::find(table.variables.begin(), table.variables.end(), c) != table.variables.end();
      if (!named && !variable && (kind == ColumnKind::text || kind == ColumnKind::empty)) {
        table.watched.push_back(c);
      }
    }
  }
  // If no row of the first part is complete the shift stays 0. Otherwise values such as 100000001
  // and 100000003 become 0 and 2 when the first of them is the shift, and co-moments are the same
  // under any fixed shift.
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

  // The UTF-8 byte order mark takes three bytes, which must be passed before looking for blank
  // lines or the header, as they belong to no cell.
  std::size_t start = table.format.byte_order_mark ? 3 : 0;
  if (table.format.header) {
    int header_row = 1;
    table.data_begin = skip_header(bytes, start, separator, header_row);
    table.first_row = header_row + 1;
  } else {
    table.data_begin = start;
    table.first_row = 1;
  }
  // Moved only now, because the reads and size checks above still needed `source`; no step after
  // this can return an error.
  table.source = std::move(source);
  out = std::move(table);
  return {};
}

}  // namespace detail

TableError open_large_table(TableSource source, const TableChoice& choice, LargeTable& out) {
  return detail::open_with(std::move(source), choice, std::nullopt, out);
}

}  // namespace tesmera::large
