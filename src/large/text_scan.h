#pragma once
// Where the records of a table's text begin, found in pieces that can be scanned in parallel.
// The quoting rules are the table grammar's (files/csv_records.h): a quote opens
// a quoted field only at the start of a field, a doubled quote inside one is a quote, text after
// the closing quote belongs to the field, and CR LF, LF or CR end a record outside quotes. The
// scanner's state after any byte is one of six, so a piece of text maps each state at its start
// to a state at its end; composing those maps piece by piece gives the exact state at every
// piece's start without reading the text in order. Works on UTF-8 and on CP932 bytes alike:
// quotes, separators and line ends are ASCII below 0x40, which no CP932 trail byte is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tesmera::large {

enum class ScanState : std::uint8_t {
  record_start,  ///< at the first byte of a record
  after_cr,      ///< a record ended in CR: an LF here belongs to the same line end
  field_start,   ///< after a separator
  unquoted,      ///< inside a field that did not start with a quote (or after its closing quote)
  quoted,        ///< inside quotes
  quote_seen,    ///< a quote inside quotes: a second one makes it a quote, anything else closes
};
inline constexpr std::size_t kScanStates = 6;

/// The state after `c` in state `s`.
ScanState scan_step(ScanState s, char c, char separator);

/// For each state at the start of `text`, the state at its end.
std::array<ScanState, kScanStates> scan_transfer(std::string_view text, char separator);

/// The first offset at or after `pos` where a record begins, the scan being in `state` at `pos`;
/// text.size() when none does.
std::size_t next_record_start(std::string_view text, std::size_t pos, ScanState state,
                              char separator);

/// As next_record_start, but resumable over text that comes in pieces: npos when no record
/// begins in text[pos..] yet, `state` then being the state at its end (a CR at the very end
/// waits for the byte after it); else the record's start.
std::size_t find_record_start(std::string_view text, std::size_t pos, ScanState& state,
                              char separator);

}  // namespace tesmera::large
