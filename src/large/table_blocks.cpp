/*
 * Cuts a table's data into blocks that can be parsed independently, though records and quoted
 * fields may cross the cuts. find_block_starts comes first: it maps each block's possible start
 * states to end states and chains the maps in order. read_block then uses those states to return
 * exactly the records that begin in a block, reading past its end to finish the last one.
 * block_text turns the resulting bytes into UTF-8 or reports why it cannot.
 */
#include "large/large_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "files/cp932.h"
#include "files/table_text.h"
#include "large/ordered_blocks.h"

namespace tesmera::large::detail {

namespace {

// Tests the top bit of eight bytes at a time, then of the rest singly: 19 bytes take two words and
// three single steps. The memcpy allows a start at any address.
bool all_ascii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0x80) != 0) return false;
  }
  return true;
}

}  // namespace

// The block's records in UTF-8: the bytes themselves, or their CP932 converted.
TextFault block_text(const LargeTable& table, std::string_view raw, std::string& converted,
                     std::string_view& text) {
  // The result views either raw or converted, so both must stay alive and unaltered while text is
  // in use. Plain ASCII reads the same in both encodings and skips the conversion.
  if (table.format.encoding == TableEncoding::cp932) {
    if (all_ascii(raw)) {
      text = raw;
      return TextFault::none;
    }
    std::optional<std::string> utf8 = cp932_to_utf8(raw);
    if (!utf8) return TextFault::bad_cp932;
    converted = std::move(*utf8);
    text = converted;
    return TextFault::none;
  }
  text = raw;
  if (all_ascii(raw) || is_valid_utf8(raw)) return TextFault::none;
  // A byte order mark declares the text UTF-8, so bad bytes are then a fault in it; without one,
  // the file may simply be in another encoding.
  return table.format.byte_order_mark ? TextFault::bad_utf8 : TextFault::not_utf8;
}

std::uint64_t pass_bytes(const LargeTable& table) {
  return table.source.size() - table.data_begin;
}

// The first pass: the state at each block's start.
StreamStatus find_block_starts(const LargeTable& table, const StreamOptions& options,
                               std::uint64_t progress_total, BlockBounds& bounds,
                               TableError& error) {
  const std::uint64_t size = pass_bytes(table);
  // A block size of 0 is taken as 1, since the count below divides by it.
  const std::size_t block = std::max<std::size_t>(1, options.block_bytes);
  bounds.size = static_cast<std::size_t>(size);
  bounds.data_begin = table.data_begin;
  bounds.block = block;
  // Counted in multiples of the block size from the file's start, not from data_begin: data_begin
  // 30, size 100 and block 64 give 193 / 64 = 3 blocks.
  bounds.blocks = size == 0 ? 0 : (table.data_begin + bounds.size + block - 1) / block;
  // One entry more than there are blocks, the last being the state at the end of the data. Only
  // the first entry is final here; the others are filled in block order.
  bounds.start.assign(bounds.blocks + 1, ScanState::record_start);
  const char separator = separator_char(table.format.separator);
  std::uint64_t done = 0;
  struct Transfer {
    std::array<ScanState, kScanStates> map{};
    TableError error;
  };
  const StreamStatus status = ordered_blocks<Transfer, std::string>(
      bounds.blocks, options.threads, options.cancel,
      [&](std::size_t k, Transfer& slot, std::string& buffer) {
        const std::size_t begin = bounds.begin(k);
        const std::size_t end = bounds.begin(k + 1);
        slot.error = table.source.read(table.data_begin + begin, end - begin, buffer);
        if (slot.error.ok()) slot.map = scan_transfer(buffer, separator);
      },
      [&](std::size_t k, Transfer& slot) {
        if (!slot.error.ok()) {
          error = slot.error;
          return false;
        }
        // Needs start[k] to be final, hence the ordered step. If this block starts at record_start
        // and its map sends that to quoted, the next block starts inside quotes.
        bounds.start[k + 1] = slot.map[static_cast<std::size_t>(bounds.start[k])];
        done += bounds.begin(k + 1) - bounds.begin(k);
        if (options.progress) options.progress(done, progress_total);
        return true;
      });
  bounds.end = bounds.start[bounds.blocks];
  return status;
}

// A record belongs to the block in which it begins. The bytes before the first start are left to
// an earlier block, and a block in which none begins gives an empty view and no error.
TableError read_block(const LargeTable& table, const BlockBounds& bounds, std::size_t k,
                      std::string& buffer, std::string_view& records) {
  const std::size_t begin = bounds.begin(k);
  const std::size_t end = bounds.begin(k + 1);
  records = {};
  if (TableError e = table.source.read(table.data_begin + begin, end - begin, buffer); !e.ok()) {
    return e;
  }
  const char separator = separator_char(table.format.separator);
  const std::size_t first = next_record_start(buffer, 0, bounds.start[k], separator);
  if (first >= buffer.size()) return {};
  if (k + 1 >= bounds.blocks) {
    records = std::string_view(buffer).substr(first);
    return {};
  }
  // The last record runs on into the blocks after: read on until a record begins.
  ScanState state = bounds.start[k + 1];
  // The scan resumes at the buffer's end in the state known for the next block. If that is
  // record_start, the first search succeeds at once and nothing more is read; after a CR, one more
  // byte is needed to tell whether an LF follows.
  std::size_t scanned = buffer.size();
  std::string more;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (;;) {
    const std::size_t found = find_record_start(buffer, scanned, state, separator);
    if (found != std::string_view::npos) {
      records = std::string_view(buffer).substr(first, found - first);
      return {};
    }
    scanned = buffer.size();
    const std::uint64_t at = table.data_begin + scanned + begin;
    const std::size_t past = buffer.size() - (end - begin);
    if (at >= table.source.size() || past > kMaxRecordBytes) break;
    // At most one byte beyond kMaxRecordBytes is read past the block, just enough for the test
    // above to end the loop. With 10 bytes left to the limit, 11 are asked for.
    const std::size_t want = std::min(kPiece, kMaxRecordBytes + 1 - std::min(past, kMaxRecordBytes));
    if (TableError e = table.source.read(at, want, more); !e.ok()) return e;
    if (more.empty()) break;
    // Appending may move the buffer, so the view of records is made only once reading has ended.
    buffer += more;
  }
  records = std::string_view(buffer).substr(first);
  return {};
}

}  // namespace tesmera::large::detail
