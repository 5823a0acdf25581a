#include "large/large_table.h"

#include <cmath>

#include "files/csv_records.h"
#include "large/large_blocks.h"
#include "large/ordered_blocks.h"

namespace tesmera::large {

using detail::BlockBounds;
using detail::block_records;
using detail::block_text;
using detail::find_block_starts;
using detail::ordered_blocks;
using detail::pass_bytes;
using detail::read_row;
using detail::release_done;
using detail::RowFault;
using detail::TextFault;
using detail::trim;

namespace {

struct ScoreBlock {
  std::vector<ScoredRow> rows;
  std::vector<std::uint64_t> data_row;  // each row's among the block's data rows
  std::uint64_t data_rows = 0;
  std::uint64_t kept = 0;
  bool failed = false;
};

struct ScoreLocal {
  std::string converted;
  std::vector<double> z;
};

}  // namespace

StreamStatus stream_scores(const LargeTable& table, const ScoreBasis& basis,
                           const StreamOptions& options, const ScoreSink& sink, TableError& error) {
  const std::uint64_t total = 2 * pass_bytes(table);
  BlockBounds bounds;
  if (StreamStatus s = find_block_starts(table, options, total, bounds); s != StreamStatus::ok) {
    return s;
  }
  const std::string_view data = table.source.bytes().substr(table.data_begin);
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
        slot.rows.clear();
        slot.data_row.clear();
        slot.data_rows = 0;
        slot.kept = 0;
        slot.failed = false;
        const auto [first, last] = block_records(data, bounds, k, separator);
        std::string_view text;
        if (block_text(table, data.substr(first, last - first), local.converted, text) !=
            TextFault::none) {
          slot.failed = true;
          return;
        }
        CsvRecords reader(text, separator);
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
          const std::uint64_t data_row = slot.data_rows++;
          const auto& fields = reader.fields();
          bool missing = false;
          RowFault fault;
          if (fields.size() != width || !read_row(table, fields, x.data(), missing, fault)) {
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
            for (std::size_t v = 0; v < n; ++v) {
              const int e = -basis.exponent[v];
              local.z[v] = (std::ldexp(x[v], e) - std::ldexp(basis.shift[v], e)) /
                           std::ldexp(basis.scale[v], e);
            }
          }
          row.scores.assign(components, 0.0);
          for (std::size_t v = 0; v < n; ++v) {
            const double zv = local.z[v];
            const double* vec = &basis.vectors[v * components];
            for (std::size_t c = 0; c < components; ++c) row.scores[c] += zv * vec[c];
          }
          slot.rows.push_back(std::move(row));
        }
        table.source.release(table.data_begin + bounds.begin(k),
                             table.data_begin + bounds.begin(k + 1));
      },
      [&](std::size_t k, ScoreBlock& slot) {
        if (slot.failed) return false;
        for (std::size_t r = 0; r < slot.rows.size(); ++r) {
          if (!table.label_column)
            slot.rows[r].label = std::to_string(data_rows + slot.data_row[r] + 1);
          slot.rows[r].index += kept;
        }
        data_rows += slot.data_rows;
        kept += slot.kept;
        done += bounds.begin(k + 1) - bounds.begin(k);
        release_done(table, bounds, k);
        if (options.progress) options.progress(done, total);
        if (!sink(slot.rows)) {
          sink_failed = true;
          return false;
        }
        return true;
      });
  if (status == StreamStatus::failed && !sink_failed) {
    error = table_error(TableErrorCode::read_failed,
                        message(TESMERA_TR_NOOP("tesmera", "表のファイルが読んでいる間に変わりました。")));
  }
  return status;
}

}  // namespace tesmera::large
