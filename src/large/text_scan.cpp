#include "large/text_scan.h"

#include <cstring>

namespace tesmera::large {

namespace {

// Outside quotes: what a byte does to a field that is not inside quotes.
ScanState outside(char c, char separator) {
  if (c == '\r') return ScanState::after_cr;
  if (c == '\n') return ScanState::record_start;
  if (c == separator) return ScanState::field_start;
  return ScanState::unquoted;
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

ScanState scan_step(ScanState s, char c, char separator) {
  switch (s) {
    case ScanState::after_cr:
      if (c == '\n') return ScanState::record_start;  // the LF of a CR LF
      [[fallthrough]];
    case ScanState::record_start:
    case ScanState::field_start:
      if (c == '"') return ScanState::quoted;
      return outside(c, separator);
    case ScanState::unquoted:
      return outside(c, separator);  // a quote inside an unquoted field is text
    case ScanState::quoted:
      return c == '"' ? ScanState::quote_seen : ScanState::quoted;
    case ScanState::quote_seen:
      if (c == '"') return ScanState::quoted;  // a doubled quote
      return outside(c, separator);            // the closing quote was the one before
  }
  return s;
}

std::array<ScanState, kScanStates> scan_transfer(std::string_view text, char separator) {
  std::array<ScanState, kScanStates> state{};
  for (std::size_t s = 0; s < kScanStates; ++s) state[s] = static_cast<ScanState>(s);
  if (text.empty()) return state;

  if (std::memchr(text.data(), '"', text.size()) == nullptr) {
    // No quote: quotes stay open, and every other start ends as the bytes after the last line
    // end leave it; those hold no line end and no quote, so only a separator or not matters.
    ScanState end = ScanState::unquoted;
    std::size_t last = text.size();
    while (last > 0 && !is_line_end(text[last - 1])) --last;
    if (last == text.size()) {
      end = text.back() == '\r' ? ScanState::after_cr : ScanState::record_start;
    } else {
      end = text.back() == separator ? ScanState::field_start : ScanState::unquoted;
    }
    for (std::size_t s = 0; s < kScanStates; ++s) {
      if (static_cast<ScanState>(s) != ScanState::quoted) state[s] = end;
    }
    return state;
  }

  // Every start scanned side by side until they all agree; then one scan for the rest.
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    bool same = true;
    for (std::size_t s = 0; s < kScanStates; ++s) {
      state[s] = scan_step(state[s], text[i], separator);
      if (state[s] != state[0]) same = false;
    }
    if (same) {
      ++i;
      break;
    }
  }
  ScanState common = state[0];
  for (; i < text.size(); ++i) common = scan_step(common, text[i], separator);
  bool all_same = true;
  for (std::size_t s = 1; s < kScanStates; ++s) all_same = all_same && state[s] == state[0];
  if (all_same) state.fill(common);
  return state;
}

std::size_t next_record_start(std::string_view text, std::size_t pos, ScanState state,
                              char separator) {
  const std::size_t found = find_record_start(text, pos, state, separator);
  return found == std::string_view::npos ? text.size() : found;
}

std::size_t find_record_start(std::string_view text, std::size_t pos, ScanState& state,
                              char separator) {
  const std::size_t n = text.size();
  while (pos < n) {
    if (state == ScanState::record_start) return pos;
    if (state == ScanState::after_cr) return text[pos] == '\n' ? pos + 1 : pos;
    if (state == ScanState::quoted) {
      // Straight to the next quote: a long quoted field is no reason to step byte by byte.
      const void* quote = std::memchr(text.data() + pos, '"', n - pos);
      if (quote == nullptr) return std::string_view::npos;
      pos = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
    }
    state = scan_step(state, text[pos], separator);
    ++pos;
  }
  if (state == ScanState::record_start) return n;
  return std::string_view::npos;
}

}  // namespace tesmera::large
