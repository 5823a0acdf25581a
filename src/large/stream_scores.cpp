/*
 * Scores a table's rows block by block, after find_block_starts has settled the scan state at the
 * start of each block. One function parses a block and projects its complete rows into a
 * ScoreBlock, numbering them relative to the block. A second, run in block order, turns those
 * numbers into table-wide ones and hands the rows to the sink; it alone touches the running
 * totals. When the last block is through, the source is checked once more for changes.
 */
#include "large/large_table.h"

#include <cmath>

#include "files/csv_records.h"
#include "files/table_errors.h"
#include "large/large_blocks.h"
#include "large/ordered_blocks.h"

namespace tesmera::large {

using detail::BlockBounds;
using detail::block_text;
using detail::find_block_starts;
using detail::ordered_blocks;
using detail::pass_bytes;
using detail::read_block;
using detail::read_row;
using detail::RowFault;
using detail::TextFault;
using detail::trim;

namespace {

// The result of one block. rows and data_row run in parallel, one entry per kept row, while
// data_rows also counts the rows dropped for missing values. When failed is set and read_error is
// ok, the bytes were read but did not parse.
struct ScoreBlock {
  std::vector<ScoredRow> rows;
  std::vector<std::uint64_t> data_row;  // each row's among the block's data rows
  std::uint64_t data_rows = 0;
  std::uint64_t kept = 0;
  bool failed = false;
  TableError read_error;
};

struct ScoreLocal {
  std::string buffer;
  std::string converted;
  std::vector<double> z;
};

}  // namespace

StreamStatus stream_scores(const LargeTable& table, const ScoreBasis& basis,
                           const StreamOptions& options, const ScoreSink& sink, TableError& error) {
  // Progress spans both passes, so each data byte counts twice: with 1000 data bytes the total is
  // 2000 and this pass starts from 1000.
  const std::uint64_t total = 2 * pass_bytes(table);
  BlockBounds bounds;
  TableError read_error;
  // A first pass that stops without a read error, as when cancelled, leaves the caller's error as
  // it was.
  if (StreamStatus s = find_block_starts(table, options, total, bounds, read_error);
      s != StreamStatus::ok) {
    if (!read_error.ok()) error = read_error;
    return s;
  }
  const char separator = separator_char(table.format.separator);
  const std::size_t n = table.variables.size();
  const std::size_t width = table.column_names.size();
  const std::size_t components = basis.components;

  // The data rows and kept rows before each block are known only in order; the first pass
  // counted them, but its counts are not kept, so this pass counts them again and numbers the
  // rows of a block relative to its start, fixed up in order.
  std::uint64_t data_rows = 0;
  std::uint64_t kept = 0;
  std::uint64_t done = pass_bytes(table);
  bool sink_failed = false;
  const StreamStatus status = ordered_blocks<ScoreBlock, ScoreLocal>(
      bounds.blocks, options.threads, options.cancel,
      [&](std::size_t k, ScoreBlock& slot, ScoreLocal& local) {
        // The slot is emptied first, because rows are appended and counters raised below: anything
        // left from an earlier use would be mixed into this block.
        slot.rows.clear();
        slot.data_row.clear();
        slot.data_rows = 0;
        slot.kept = 0;
        slot.failed = false;
        std::string_view raw;
        slot.read_error = read_block(table, bounds, k, local.buffer, raw);
        if (!slot.read_error.ok()) {
          slot.failed = true;
          return;
        }
        std::string_view text;
        if (block_text(table, raw, local.converted, text) != TextFault::none) {
          slot.failed = true;
          return;
        }
        CsvRecords reader(text, separator);
        reader.set_field_limit(width);
        std::vector<double> x(n);
        local.z.resize(n);
        for (;;) {
          const CsvRecords::Kind kind = reader.next();
          if (kind == CsvRecords::Kind::end) break;
          if (kind == CsvRecords::Kind::open_quote) {
            slot.failed = true;
            break;
          }
          if (kind == CsvRecords::Kind::blank) continue;
          // Counted before the test for missing values, while row.index counts kept rows only. If
          // the second of three rows has a missing value, the other two get data rows 0 and 2 but
          // indexes 0 and 1.
          const std::uint64_t data_row = slot.data_rows++;
          const auto& fields = reader.fields();
          bool missing = false;
          RowFault fault;
          // The field count is tested first, so read_row and the label and group subscripts below
          // only meet records of full width.
          if (reader.field_count() != width || !read_row(table, fields, x.data(), missing, fault)) {
            slot.failed = true;
            break;
          }
          if (missing) continue;
          ScoredRow row;
          row.index = slot.kept++;
          // Data row numbers are fixed up in order; until then the block's own.
          if (table.label_column) row.label = std::string(trim(fields[*table.label_column]));
          slot.data_row.push_back(data_row);
          if (table.group_column) row.group = std::string(trim(fields[*table.group_column]));
          if (basis.exponent.empty()) {
            for (std::size_t v = 0; v < n; ++v) {
              local.z[v] = (x[v] - basis.shift[v]) / basis.scale[v];
            }
          } else {
            // Value, shift and scale are brought down by the same power of two, which cancels in
            // the quotient. With a positive exponent the subtraction works on smaller numbers,
            // where a plain 1.5e308 - (-1.5e308) would overflow to infinity.
            for (std::size_t v = 0; v < n; ++v) {
              const PowerOfTwo down(-basis.exponent[v]);
              local.z[v] = (down.of(x[v]) - down.of(basis.shift[v])) / down.of(basis.scale[v]);
            }
          }
          // The row vector z times the row-major matrix of vectors: with 2 components, variable 3
          // uses elements 6 and 7. The terms are added in variable order, so the rounding does not
          // depend on which thread has the block.
          row.scores.assign(components, 0.0);
          for (std::size_t v = 0; v < n; ++v) {
            const double zv = local.z[v];
            const double* vec = &basis.vectors[v * components];
            for (std::size_t c = 0; c < components; ++c) row.scores[c] += zv * vec[c];
          }
          slot.rows.push_back(std::move(row));
        }
      },
      [&](std::size_t k, ScoreBlock& slot) {
        if (slot.failed) {
          read_error = slot.read_error;
          return false;
        }
        // With 100 data rows and 90 kept rows in the blocks before, a row with data_row 2 and
        // index 1 gets label 103, counted from 1, and index 91, counted from 0.
        for (std::size_t r = 0; r < slot.rows.size(); ++r) {
          if (!table.label_column)
            slot.rows[r].label = std::to_string(data_rows + slot.data_row[r] + 1);
          slot.rows[r].index += kept;
        }
        // Raised only after the loop above, which needs the counts of the blocks before this one.
        data_rows += slot.data_rows;
        kept += slot.kept;
        done += bounds.begin(k + 1) - bounds.begin(k);
        if (options.progress) options.progress(done, total);
        // Called once per block, even when no row was kept. A false return ends the pass, and
        // sink_failed then keeps the caller's error from being replaced by one about the file.
        if (!sink(slot.rows)) {
          sink_failed = true;
          return false;
        }
        return true;
      });
  if (status == StreamStatus::failed && !sink_failed) {
    // The first pass found none of this: the file is not what it was.
    error = read_error.ok() ? changed_while_read_error() : read_error;
    return status;
  }
  // A change that still parses gets past the row checks, so the source itself is compared at the
  // end. The sink has had all the rows by then, and failed can still be the result.
  if (status == StreamStatus::ok) {
    if (TableError e = table.source.check_unchanged(); !e.ok()) {
      error = e;
      return StreamStatus::failed;
    }
  }
  return status;
}

}  // namespace tesmera::large
