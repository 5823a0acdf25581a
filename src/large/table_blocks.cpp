#include "large/large_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "files/cp932.h"
#include "files/table_text.h"
#include "large/ordered_blocks.h"

namespace tesmera::large::detail {

namespace {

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
  return table.format.byte_order_mark ? TextFault::bad_utf8 : TextFault::not_utf8;
}

void release_done(const LargeTable& table, const BlockBounds& bounds, std::size_t k) {
  constexpr std::size_t kNeighbourhood = std::size_t{256} << 10;
  const std::size_t begin = bounds.begin(k);
  table.source.release_around(table.data_begin + (begin > kNeighbourhood ? begin - kNeighbourhood : 0),
                              table.data_begin + bounds.begin(k + 1));
}

std::uint64_t pass_bytes(const LargeTable& table) {
  return table.source.bytes().size() - table.data_begin;
}

// The first pass: the state at each block's start.
StreamStatus find_block_starts(const LargeTable& table, const StreamOptions& options,
                               std::uint64_t progress_total, BlockBounds& bounds) {
  const std::string_view data = table.source.bytes().substr(table.data_begin);
  const std::size_t block = std::max<std::size_t>(1, options.block_bytes);
  bounds.size = data.size();
  bounds.data_begin = table.data_begin;
  bounds.block = block;
  bounds.blocks = data.empty() ? 0 : (table.data_begin + data.size() + block - 1) / block;
  bounds.start.assign(bounds.blocks + 1, ScanState::record_start);
  const char separator = separator_char(table.format.separator);
  std::uint64_t done = 0;
  using Transfer = std::array<ScanState, kScanStates>;
  struct NoLocal {};
  const StreamStatus status = ordered_blocks<Transfer, NoLocal>(
      bounds.blocks, options.threads, options.cancel,
      [&](std::size_t k, Transfer& slot, NoLocal&) {
        const std::size_t begin = bounds.begin(k);
        const std::size_t end = bounds.begin(k + 1);
        slot = scan_transfer(data.substr(begin, end - begin), separator);
        table.source.release(table.data_begin + begin, table.data_begin + end);
      },
      [&](std::size_t k, Transfer& slot) {
        bounds.start[k + 1] = slot[static_cast<std::size_t>(bounds.start[k])];
        done += bounds.begin(k + 1) - bounds.begin(k);
        release_done(table, bounds, k);
        if (options.progress) options.progress(done, progress_total);
        return true;
      });
  bounds.end = bounds.start[bounds.blocks];
  return status;
}

// The records of block k: [first, last) of the data region.
std::pair<std::size_t, std::size_t> block_records(std::string_view data, const BlockBounds& bounds,
                                                  std::size_t k, char separator) {
  const std::size_t begin = bounds.begin(k);
  const std::size_t first = next_record_start(data, begin, bounds.start[k], separator);
  const std::size_t next = bounds.begin(k + 1);
  const std::size_t last = k + 1 >= bounds.blocks
                               ? data.size()
                               : next_record_start(data, next, bounds.start[k + 1], separator);
  return {first, std::max(first, last)};
}

}  // namespace tesmera::large::detail
