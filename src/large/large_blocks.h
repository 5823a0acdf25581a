#pragma once
// The parts of the large reader that its files share (large_table.h is its public face): the
// opening, the blocks of a pass and the reading of one record. Not for use outside src/large.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "large/large_table.h"
#include "large/text_scan.h"

namespace tesmera::large::detail {

/// Opens `source` as open_large_table does, in the given encoding (judged when none is given).
TableError open_with(TableSource source, const TableChoice& choice,
                     std::optional<TableEncoding> encoding, LargeTable& out);

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// What the rows of a block went wrong with first.
struct RowFault {
  std::uint64_t record = 0;  // among the block's records, from 0
  std::size_t column = 0;
  std::size_t fields = 0;
  std::string text;
};

enum class TextFault { none, not_utf8, bad_utf8, bad_cp932 };

// The block's records in UTF-8: the bytes themselves, or their CP932 converted.
TextFault block_text(const LargeTable& table, std::string_view raw, std::string& converted,
                     std::string_view& text);

// Blocks are whole multiples of the block size from the start of the file, so that with the
// default size every block is whole pages, given back exactly when done with.
struct BlockBounds {
  std::vector<ScanState> start;  // the scanner's state at each block's first byte
  std::size_t blocks = 0;
  std::size_t size = 0;  // bytes of the data region
  std::size_t data_begin = 0;
  std::size_t block = 1;
  ScanState end = ScanState::record_start;

  // Where block k begins in the data region.
  std::size_t begin(std::size_t k) const {
    if (k == 0) return 0;
    const std::size_t absolute = k * block;
    return absolute <= data_begin ? 0 : std::min(size, absolute - data_begin);
  }
};

/// The bytes of one pass over the table's data.
std::uint64_t pass_bytes(const LargeTable& table);

// The first pass: the state at each block's start; a fault of the reading in `error`.
StreamStatus find_block_starts(const LargeTable& table, const StreamOptions& options,
                               std::uint64_t progress_total, BlockBounds& bounds,
                               TableError& error);

// Reads block k into `buffer` and gives the text of the records that begin in it: none when
// none does (a block inside a long record costs only its own bytes), and the last one read on
// past the block to its end, but never more than kMaxRecordBytes + 1 bytes past it (a longer
// record is a fault, and what is read of it shows that).
TableError read_block(const LargeTable& table, const BlockBounds& bounds, std::size_t k,
                      std::string& buffer, std::string_view& records);

// Reads the chosen cells of one record into `x`; false with the fault when a cell is no
// number; `missing` tells a row to leave out.
bool read_row(const LargeTable& table, const std::vector<std::string_view>& fields, double* x,
              bool& missing, RowFault& fault);

}  // namespace tesmera::large::detail
