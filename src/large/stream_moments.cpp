#include "large/large_table.h"

#include <algorithm>
#include <cmath>

#include "files/csv_records.h"
#include "files/table_errors.h"
#include "large/large_blocks.h"
#include "large/ordered_blocks.h"

namespace tesmera::large {

using detail::BlockBounds;
using detail::block_text;
using detail::find_block_starts;
using detail::open_with;
using detail::ordered_blocks;
using detail::pass_bytes;
using detail::read_block;
using detail::read_row;
using detail::RowFault;
using detail::TextFault;
using detail::trim;

namespace {

// What one block of the first pass gives back.
struct MomentBlock {
  Moments moments;
  std::uint64_t records = 0;
  std::uint64_t data_rows = 0;
  std::uint64_t excluded = 0;
  std::vector<std::uint64_t> excluded_rows;  // among the block's data rows, from 0
  std::optional<RowFault> ragged;
  std::optional<RowFault> bad_cell;
  std::optional<std::uint64_t> open_quote;  // the record
  std::optional<std::uint64_t> too_long;    // the record
  TextFault text_fault = TextFault::none;
  TableError read_error;
  // For each watched column, its first number: the record and the value.
  std::vector<std::optional<std::pair<std::uint64_t, double>>> first_number;

  bool ends_pass() const {
    return ragged || open_quote || too_long || text_fault != TextFault::none || !read_error.ok();
  }
};

struct RowReader {
  std::vector<double> values;
  std::string converted;
  std::string buffer;
};

// True when no number form begins with the cell's first byte: an ASCII byte other than a digit,
// a sign, a point or a comma (a full-width digit or sign begins with a byte above 0x7F).
bool cannot_start_number(std::string_view cell) {
  if (cell.empty()) return false;
  const char c = cell.front();
  if ((static_cast<unsigned char>(c) & 0x80) != 0) return false;
  return !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',');
}

// Reads the records of `text` (in UTF-8) into `out`; false once a fault of the table's form (a
// record too long, ragged, or a quote that never closes) ends the block.
bool read_records(const LargeTable& table, std::string_view text, MomentBlock& out,
                  RowReader& local, std::vector<double>& x) {
  const std::size_t n = table.variables.size();
  const std::size_t width = table.column_names.size();
  CsvRecords reader(text, separator_char(table.format.separator));
  reader.set_field_limit(width);
  std::size_t at = 0;
  for (;;) {
    const CsvRecords::Kind kind = reader.next();
    if (kind == CsvRecords::Kind::end) return true;
    if (kind == CsvRecords::Kind::open_quote) {
      if (text.size() - at > kMaxRecordBytes) {
        out.too_long = out.records;
      } else {
        out.open_quote = out.records;
      }
      return false;
    }
    const std::uint64_t record = out.records++;
    const std::size_t length = reader.position() - at;
    at = reader.position();
    if (length > kMaxRecordBytes) {
      out.too_long = record;
      return false;
    }
    if (kind == CsvRecords::Kind::blank) continue;
    const std::uint64_t data_row = out.data_rows++;
    if (reader.field_count() != width) {
      out.ragged = RowFault{record, 0, reader.field_count(), {}};
      return false;
    }
    const auto& fields = reader.fields();
    for (std::size_t w = 0; w < table.watched.size(); ++w) {
      if (out.first_number[w]) continue;
      const std::string_view cell = trim(fields[table.watched[w]]);
      if (cannot_start_number(cell)) continue;  // the common label: no number, no cost
      double value = 0.0;
      if (!is_missing_cell(cell) && read_number(cell, table.format.decimal_mark, value)) {
        out.first_number[w] = std::pair{record, value};
      }
    }
    bool missing = false;
    RowFault fault;
    if (!read_row(table, fields, x.data(), missing, fault)) {
      if (!out.bad_cell) {
        fault.record = record;
        out.bad_cell = std::move(fault);
      }
      continue;
    }
    if (missing) {
      ++out.excluded;
      if (out.excluded_rows.size() < kListedExcludedRows) out.excluded_rows.push_back(data_row);
      continue;
    }
    for (std::size_t v = 0; v < n; ++v) local.values.push_back(x[v]);
  }
}

void read_moment_block(const LargeTable& table, std::string_view raw, MomentBlock& out,
                       RowReader& local) {
  const std::size_t n = table.variables.size();
  out.first_number.assign(table.watched.size(), std::nullopt);
  local.values.clear();
  std::vector<double> x(n);
  std::string_view text;
  if (block_text(table, raw, local.converted, text) == TextFault::none) {
    (void)read_records(table, text, out, local, x);
  } else {
    // Some record's text is unreadable: record by record, so that the fault named is the first
    // in the file (an unreadable record, or a form fault before it), whatever the blocks.
    CsvRecords split(raw, separator_char(table.format.separator));
    split.set_field_limit(0);
    std::size_t at = 0;
    std::string converted;
    for (;;) {
      const CsvRecords::Kind kind = split.next();
      if (kind == CsvRecords::Kind::end) break;
      const std::size_t stop = kind == CsvRecords::Kind::open_quote ? raw.size() : split.position();
      const std::string_view piece = raw.substr(at, stop - at);
      at = stop;
      std::string_view piece_text;
      out.text_fault = block_text(table, piece, converted, piece_text);
      if (out.text_fault != TextFault::none) break;
      if (!read_records(table, piece_text, out, local, x) || kind == CsvRecords::Kind::open_quote) {
        break;
      }
    }
  }
  const std::size_t rows = n == 0 ? 0 : local.values.size() / n;
  // Each variable scaled by the power of two that brings its largest magnitude (the shift's
  // included) below 1, before the shift is taken off: x - shift cannot overflow then, and
  // neither can the products of the deviations.
  std::vector<double> largest(n, 0.0);
  for (std::size_t v = 0; v < n; ++v) largest[v] = std::fabs(table.shift[v]);
  for (std::size_t r = 0; r < rows; ++r) {
    const double* row = &local.values[r * n];
    for (std::size_t v = 0; v < n; ++v) largest[v] = std::max(largest[v], std::fabs(row[v]));
  }
  std::vector<int> exponent(n);
  std::vector<double> shift(n);
  for (std::size_t v = 0; v < n; ++v) {
    exponent[v] = scale_exponent(largest[v]);
    shift[v] = std::ldexp(table.shift[v], -exponent[v]);
  }
  std::vector<PowerOfTwo> down;
  for (std::size_t v = 0; v < n; ++v) down.emplace_back(-exponent[v]);
  for (std::size_t r = 0; r < rows; ++r) {
    double* row = &local.values[r * n];
    for (std::size_t v = 0; v < n; ++v) row[v] = down[v].of(row[v]) - shift[v];
  }
  block_moments(local.values.data(), rows, n, out.moments, exponent);
}

TableError text_fault_error(TextFault fault, const LargeTable& table) {
  switch (fault) {
    case TextFault::bad_utf8:
      return encoding_error(EncodingFault::bad_utf8);
    case TextFault::bad_cp932:
      return encoding_error(table.format.encoding == TableEncoding::cp932
                                ? EncodingFault::neither
                                : EncodingFault::bad_cp932);
    case TextFault::not_utf8:
    case TextFault::none:
      break;
  }
  return encoding_error(EncodingFault::neither);
}

// The faults found, in the order the table reader would meet them: the text, an open quote, a
// ragged row, then a cell that is no number.
struct Faults {
  TableError read;  // the file itself: it could not be read, or it changed
  TextFault text = TextFault::none;
  std::optional<std::uint64_t> open_quote_row;
  std::optional<std::uint64_t> too_long_row;
  std::optional<RowFault> ragged;  // record: the file row
  std::optional<RowFault> bad_cell;
  std::optional<std::pair<std::size_t, std::uint64_t>> kind_change;  // column, file row

  TableError error(const LargeTable& table) const {
    if (!read.ok()) return read;
    if (text != TextFault::none) return text_fault_error(text, table);
    if (too_long_row) return record_too_long_error(*too_long_row, kMaxRecordBytes);
    if (open_quote_row) {
      return unterminated_quote_error(*open_quote_row);
    }
    if (ragged) {
      return ragged_row_error(ragged->record, ragged->fields, table.column_names.size(),
                              table.format.header);
    }
    if (bad_cell) {
      return bad_cell_error(bad_cell->record, table.column_names[bad_cell->column],
                            bad_cell->text);
    }
    if (kind_change) {
      return kind_changed_error(table.column_names[kind_change->first], kind_change->second);
    }
    return {};
  }
  bool any() const {
    return !read.ok() || text != TextFault::none || open_quote_row || too_long_row || ragged ||
           bad_cell || kind_change;
  }
};

// What the whole file says of the columns the first part found no number in.
struct WatchedColumns {
  std::vector<std::optional<std::pair<std::uint64_t, double>>> first_number;  // file row, value
};

StreamStatus moments_pass(const LargeTable& table, const StreamOptions& options, StreamSummary& out,
                          Faults& faults, WatchedColumns& watched) {
  const std::uint64_t total = 2 * pass_bytes(table);
  BlockBounds bounds;
  if (StreamStatus s = find_block_starts(table, options, total, bounds, faults.read);
      s != StreamStatus::ok) {
    return s;
  }
  watched.first_number.assign(table.watched.size(), std::nullopt);
  const std::size_t n = table.variables.size();
  StreamSummary summary;
  summary.moments.n = n;
  summary.moments.mean.assign(n, 0.0);
  summary.moments.comoment.assign(n * n, 0.0);
  std::uint64_t records = 0;
  std::uint64_t done = pass_bytes(table);
  const StreamStatus status = ordered_blocks<MomentBlock, RowReader>(
      bounds.blocks, options.threads, options.cancel,
      [&](std::size_t k, MomentBlock& slot, RowReader& local) {
        slot = MomentBlock{};
        std::string_view records_text;
        slot.read_error = read_block(table, bounds, k, local.buffer, records_text);
        if (slot.read_error.ok()) read_moment_block(table, records_text, slot, local);
      },
      [&](std::size_t k, MomentBlock& slot) {
        const std::uint64_t row0 = static_cast<std::uint64_t>(table.first_row) + records;
        if (!slot.read_error.ok()) {
          faults.read = slot.read_error;
          return false;
        }
        if (slot.too_long && !faults.too_long_row) faults.too_long_row = row0 + *slot.too_long;
        for (std::size_t w = 0; w < slot.first_number.size(); ++w) {
          if (slot.first_number[w] && !watched.first_number[w]) {
            watched.first_number[w] = slot.first_number[w];
            watched.first_number[w]->first += row0;
          }
        }
        if (slot.text_fault != TextFault::none && faults.text == TextFault::none) {
          faults.text = slot.text_fault;
        }
        if (slot.open_quote && !faults.open_quote_row)
          faults.open_quote_row = row0 + *slot.open_quote;
        if (slot.ragged && !faults.ragged) {
          faults.ragged = slot.ragged;
          faults.ragged->record += row0;
        }
        if (slot.bad_cell && !faults.bad_cell) {
          faults.bad_cell = std::move(slot.bad_cell);
          faults.bad_cell->record += row0;
        }
        if (!faults.any()) {
          merge_moments(summary.moments, slot.moments);
          for (std::uint64_t r : slot.excluded_rows) {
            if (summary.excluded_rows.size() >= kListedExcludedRows) break;
            summary.excluded_rows.push_back(summary.data_rows + r + 1);
          }
          summary.excluded_count += slot.excluded;
        }
        summary.data_rows += slot.data_rows;
        records += slot.records;
        done += bounds.begin(k + 1) - bounds.begin(k);
        if (options.progress) options.progress(done, total);
        // The first fault of the file's form ends the pass: what comes after cannot mend it.
        // (A text that is no UTF-8 is read again as CP932 from the start.)
        return !slot.ends_pass();
      });
  if (status == StreamStatus::cancelled) return status;
  // A fault found in a file that changed under the pass says nothing of the file: the change is
  // the fault (a truncation can show as zeros to a read racing it).
  if (faults.read.ok()) faults.read = table.source.check_unchanged();
  if (bounds.end == ScanState::quoted && !faults.any()) {
    // The last record's quote never closes: the reader names the row it opened in.
    faults.open_quote_row = static_cast<std::uint64_t>(table.first_row) + records;
  }
  summary.moments.n = n;
  for (std::size_t i = 0; i < n; ++i) {
    // Back to the data's units: the shifted mean first, as before the scaling; only when that
    // sum overflows (a shift and a mean of opposite signs near the largest double) in the
    // scaled units, where the mean itself always fits.
    const int e = moment_exponent(summary.moments, i);
    const double scaled = summary.moments.mean[i];
    summary.moments.mean[i] = std::ldexp(scaled, e) + table.shift[i];
    if (!std::isfinite(summary.moments.mean[i])) {
      summary.moments.mean[i] = std::ldexp(scaled + std::ldexp(table.shift[i], -e), e);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      summary.moments.comoment[i * n + j] = summary.moments.comoment[j * n + i];
    }
  }
  out = std::move(summary);
  return faults.any() ? StreamStatus::failed : StreamStatus::ok;
}

// The columns the whole file makes numeric that its first part did not: none when the
// variables were named. A text column with a number later is a fault (its kind changed); an
// empty one becomes a variable, as the table reader, which judges on every row, would have it.
std::vector<std::size_t> columns_gained(const LargeTable& table, const WatchedColumns& watched,
                                        Faults& faults) {
  std::vector<std::size_t> gained;
  for (std::size_t w = 0; w < table.watched.size(); ++w) {
    if (!watched.first_number[w]) continue;
    const std::size_t c = table.watched[w];
    if (table.kinds[c] == ColumnKind::text) {
      if (!faults.kind_change) faults.kind_change = std::pair{c, watched.first_number[w]->first};
      continue;
    }
    gained.push_back(c);
  }
  return gained;
}

StreamStatus moments_with_kinds(LargeTable& table, const StreamOptions& options,
                                StreamSummary& out, Faults& faults) {
  WatchedColumns watched;
  StreamStatus status = moments_pass(table, options, out, faults, watched);
  if (status != StreamStatus::ok) return status;
  const std::vector<std::size_t> gained = columns_gained(table, watched, faults);
  if (faults.any()) return StreamStatus::failed;
  if (gained.empty()) return status;
  // Variables in column order, each new one shifted by its first value.
  std::vector<std::pair<std::size_t, double>> variables;
  for (std::size_t v = 0; v < table.variables.size(); ++v) {
    variables.emplace_back(table.variables[v], table.shift[v]);
  }
  for (std::size_t w = 0; w < table.watched.size(); ++w) {
    const std::size_t c = table.watched[w];
    if (std::find(gained.begin(), gained.end(), c) != gained.end()) {
      variables.emplace_back(c, watched.first_number[w]->second);
    }
  }
  std::sort(variables.begin(), variables.end());
  table.variables.clear();
  table.shift.clear();
  for (const auto& [c, shift] : variables) {
    table.variables.push_back(c);
    table.shift.push_back(shift);
  }
  std::erase_if(table.watched, [&](std::size_t c) {
    return std::find(gained.begin(), gained.end(), c) != gained.end();
  });
  return moments_pass(table, options, out, faults, watched);
}

}  // namespace

StreamStatus stream_moments(LargeTable& table, const StreamOptions& options, StreamSummary& out,
                            TableError& error) {
  Faults faults;
  StreamStatus status = moments_with_kinds(table, options, out, faults);
  if (status == StreamStatus::failed && faults.text == TextFault::not_utf8) {
    // Not UTF-8 after all (the first part was): the reader would have read it all as CP932.
    TableSource source = std::move(table.source);
    if (TableError e = open_with(std::move(source), table.choice, TableEncoding::cp932, table);
        !e.ok()) {
      error = e;
      return StreamStatus::failed;
    }
    faults = Faults{};
    status = moments_with_kinds(table, options, out, faults);
  }
  if (status == StreamStatus::failed) error = faults.error(table);
  if (status != StreamStatus::ok) return status;
  const std::uint64_t kept = out.moments.count;
  if (out.data_rows == 0) {
    error = no_data_rows_error();
    return StreamStatus::failed;
  }
  if (kept < 2) {
    error = too_few_rows_error(kept, out.excluded_count);
    return StreamStatus::failed;
  }
  return StreamStatus::ok;
}

}  // namespace tesmera::large
