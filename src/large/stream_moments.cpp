#include "large/large_table.h"

#include <algorithm>
#include <cmath>

#include "files/csv_records.h"
#include "files/table_errors.h"
#include "large/large_blocks.h"
#include "large/ordered_blocks.h"

namespace tesmera::large {

using detail::BlockBounds;
using detail::block_records;
using detail::block_text;
using detail::find_block_starts;
using detail::open_with;
using detail::ordered_blocks;
using detail::pass_bytes;
using detail::read_row;
using detail::release_done;
using detail::RowFault;
using detail::TextFault;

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
  TextFault text_fault = TextFault::none;
};

struct RowReader {
  std::vector<double> values;
  std::string converted;
};

void read_moment_block(const LargeTable& table, std::string_view raw, MomentBlock& out,
                       RowReader& local) {
  out = MomentBlock{};
  const std::size_t n = table.variables.size();
  const std::size_t width = table.column_names.size();
  std::string_view text;
  out.text_fault = block_text(table, raw, local.converted, text);
  if (out.text_fault != TextFault::none) return;
  CsvRecords reader(text, separator_char(table.format.separator));
  local.values.clear();
  std::vector<double> x(n);
  for (;;) {
    const CsvRecords::Kind kind = reader.next();
    if (kind == CsvRecords::Kind::end) break;
    if (kind == CsvRecords::Kind::open_quote) {
      out.open_quote = out.records;
      break;
    }
    const std::uint64_t record = out.records++;
    if (kind == CsvRecords::Kind::blank) continue;
    const std::uint64_t data_row = out.data_rows++;
    const auto& fields = reader.fields();
    if (fields.size() != width) {
      if (!out.ragged) out.ragged = RowFault{record, 0, fields.size(), {}};
      continue;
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
  for (std::size_t r = 0; r < rows; ++r) {
    double* row = &local.values[r * n];
    for (std::size_t v = 0; v < n; ++v) row[v] = std::ldexp(row[v], -exponent[v]) - shift[v];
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
  TextFault text = TextFault::none;
  std::optional<std::uint64_t> open_quote_row;
  std::optional<RowFault> ragged;  // record: the file row
  std::optional<RowFault> bad_cell;

  TableError error(const LargeTable& table) const {
    if (text != TextFault::none) return text_fault_error(text, table);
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
    return {};
  }
  bool any() const { return text != TextFault::none || open_quote_row || ragged || bad_cell; }
};

StreamStatus moments_pass(const LargeTable& table, const StreamOptions& options, StreamSummary& out,
                          Faults& faults) {
  const std::uint64_t total = 2 * pass_bytes(table);
  BlockBounds bounds;
  if (StreamStatus s = find_block_starts(table, options, total, bounds); s != StreamStatus::ok) {
    return s;
  }
  const std::string_view data = table.source.bytes().substr(table.data_begin);
  const char separator = separator_char(table.format.separator);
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
        const auto [first, last] = block_records(data, bounds, k, separator);
        read_moment_block(table, data.substr(first, last - first), slot, local);
        table.source.release(table.data_begin + bounds.begin(k),
                             table.data_begin + bounds.begin(k + 1));
      },
      [&](std::size_t k, MomentBlock& slot) {
        const std::uint64_t row0 = static_cast<std::uint64_t>(table.first_row) + records;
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
        release_done(table, bounds, k);
        if (options.progress) options.progress(done, total);
        // A text that is no UTF-8 is read again as CP932 from the start: nothing more to learn.
        return slot.text_fault != TextFault::not_utf8;
      });
  if (status == StreamStatus::cancelled) return status;
  if (bounds.end == ScanState::quoted && !faults.open_quote_row && faults.text == TextFault::none) {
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

}  // namespace

StreamStatus stream_moments(LargeTable& table, const StreamOptions& options, StreamSummary& out,
                            TableError& error) {
  Faults faults;
  StreamStatus status = moments_pass(table, options, out, faults);
  if (status == StreamStatus::failed && faults.text == TextFault::not_utf8) {
    // Not UTF-8 after all (the first part was): the reader would have read it all as CP932.
    TableSource source = std::move(table.source);
    if (TableError e = open_with(std::move(source), table.choice, TableEncoding::cp932, table);
        !e.ok()) {
      error = e;
      return StreamStatus::failed;
    }
    faults = Faults{};
    status = moments_pass(table, options, out, faults);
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
