/*
 * Splits table text into records, works out the separator and decimal mark from the text itself,
 * and reads single cells as numbers. Separator detection runs split_records once per candidate on
 * a short sample; decimal mark detection works on records already split, so the separator must be
 * settled first. A cell becomes a number in a fixed order: the missing test, then
 * ascii_number_form to normalise its characters, then the number_text.h functions to judge and
 * convert it. Nothing is kept between calls.
 */
#include "files/table_text.h"

#include <algorithm>
#include <array>

#include "core/number_text.h"
#include "files/csv_records.h"

namespace tesmera {

// Comma leaves the switch for the final return, so every path returns a character.
char separator_char(Separator separator) {
  switch (separator) {
    case Separator::tab:
      return '\t';
    case Separator::semicolon:
      return ';';
    case Separator::comma:
      break;
  }
  return ',';
}

bool is_valid_utf8(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrowed where a lead byte
    unsigned char high = 0xBF; // would allow overlong forms, surrogates or values past U+10FFFF
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2. A stray
    // continuation byte (80 to BF) or a lead above F4 matches no branch and is refused.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell the
      // surrogate U+D800; the narrowed second-byte range refuses both.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Must come before the reads at i + 1 and i + k, which would otherwise run past the end on a
    // sequence cut short.
    if (n - i < length) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

namespace {

// Returns a view into the same bytes, so it lives no longer than its argument. An ideographic
// space is not trimmed here.
std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Each result of the reader, blank lines included, advances the row by one. Records read before an
// unclosed quote stay in `records` even though the result is false, and detect_separator relies on
// that. Reaching max_records counts as success, with the rest of the text unread.
bool split_records(std::string_view text, char separator, std::vector<TextRecord>& records,
                   int& open_quote_row, std::size_t max_records) {
  records.clear();
  open_quote_row = 0;
  CsvRecords reader(text, separator);
  for (int row = 1; records.size() < max_records; ++row) {
    const CsvRecords::Kind kind = reader.next();
    if (kind == CsvRecords::Kind::end) break;
    if (kind == CsvRecords::Kind::open_quote) {
      open_quote_row = row;
      return false;
    }
    TextRecord record;
    record.row = row;
    record.blank = kind == CsvRecords::Kind::blank;
    // Copied into strings, so the record does not depend on the reader's storage.
    for (std::string_view field : reader.fields()) record.fields.emplace_back(field);
    record.quoted = reader.quoted();
    records.push_back(std::move(record));
  }
  return true;
}

// Each candidate splits the same sample and is judged on its non-blank records. For a header
// "a;b;c" over a row "1,5;2;3", semicolon gives 3 and 3 fields, while comma gives 1 and then 2 and
// drops out, so semicolon wins.
Separator detect_separator(std::string_view text) {
  // The header and this many rows after it decide.
  constexpr std::size_t kSampleRecords = 21;
  constexpr std::array<Separator, 3> kOrder = {Separator::tab, Separator::semicolon,
                                               Separator::comma};
  Separator best = Separator::comma;
  std::size_t best_fields = 0;
  Separator widest_header = Separator::comma;
  // Starts at 1 so that a header no candidate can split leaves the answer at comma.
  std::size_t widest_header_fields = 1;
  for (Separator candidate : kOrder) {
    std::vector<TextRecord> records;
    int open_quote_row = 0;
    // A sample cut inside quotes still tells the counts of the records before the cut.
    (void)split_records(text, separator_char(candidate), records, open_quote_row,
                        kSampleRecords);
    std::size_t fields = 0;
    bool same = true;
    bool first = true;
    for (const TextRecord& record : records) {
      if (record.blank) continue;
      if (first) {
        fields = record.fields.size();
        if (fields > widest_header_fields) {
          widest_header_fields = fields;
          widest_header = candidate;
        }
        first = false;
      } else if (record.fields.size() != fields) {
        same = false;
      }
    }
    // The strict comparison keeps the earlier candidate on a tie, so the order of kOrder is the
    // order of preference.
    if (same && fields >= 2 && fields > best_fields) {
      best = candidate;
      best_fields = fields;
    }
  }
  // Ragged rows: the header alone decides, and the table then reports the row that differs.
  return best_fields > 0 ? best : widest_header;
}

// The whole trimmed cell must match, case included: " NA " is missing, "na" is not.
bool is_missing_cell(std::string_view cell) {
  const std::string_view s = trim_spaces(cell);
  if (s.empty()) return true;
  // The spellings of a missing value that spreadsheets, R and pandas write.
  constexpr std::array<std::string_view, 6> kMissing = {"NA", "NaN", "nan", "N/A", "NULL", "#N/A"};
  return std::find(kMissing.begin(), kMissing.end(), s) != kMissing.end();
}

// The form is taken with DecimalMark::point so that commas and points stay unswapped; `mark` then
// says which of them groups. "-12,345.5" passes as sign, lead of 2 digits, group 345, fraction 5,
// while "1234,567" fails on its lead of 4 and "1,23" on its short group.
bool is_grouped_number(std::string_view cell, DecimalMark mark) {
  const std::string text = ascii_number_form(trim_spaces(cell), DecimalMark::point);
  const char group = mark == DecimalMark::point ? ',' : '.';
  const char point = mark == DecimalMark::point ? '.' : ',';
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t lead = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++lead;
  if (lead == 0 || lead > 3) return false;
  std::size_t groups = 0;
  while (i < n && text[i] == group) {
    ++i;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (digits != 3) return false;
    ++groups;
  }
  if (groups == 0) return false;
  if (i < n && text[i] == point) {
    ++i;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (digits == 0) return false;
  }
  // Anything left over, such as a unit or an exponent, makes the cell no grouped number.
  return i == n;
}

// Replaces three-byte UTF-8 sequences and copies other bytes one at a time. In valid UTF-8 the
// bytes E2, E3 and EF occur only as leads, so a match cannot begin inside another character.
std::string ascii_number_form(std::string_view cell, DecimalMark mark) {
  std::string out;
  out.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size();) {
    const auto b0 = static_cast<unsigned char>(cell[i]);
    if (cell.size() - i >= 3) {
      const auto b1 = static_cast<unsigned char>(cell[i + 1]);
      const auto b2 = static_cast<unsigned char>(cell[i + 2]);
      char ascii = 0;
      if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x90 && b2 <= 0x99) {
        ascii = static_cast<char>('0' + (b2 - 0x90));  // U+FF10..U+FF19
      } else if (b0 == 0xEF && b1 == 0xBC && b2 == 0x8B) {
        ascii = '+';  // U+FF0B
      } else if (b0 == 0xEF && b1 == 0xBC && b2 == 0x8D) {
        ascii = '-';  // U+FF0D, CP932's minus
      } else if (b0 == 0xE2 && b1 == 0x88 && b2 == 0x92) {
        ascii = '-';  // U+2212
      } else if (b0 == 0xEF && b1 == 0xBC && b2 == 0x8E) {
        ascii = '.';  // U+FF0E
      } else if (b0 == 0xEF && b1 == 0xBC && b2 == 0x8C) {
        ascii = ',';  // U+FF0C
      } else if (b0 == 0xEF && b1 == 0xBC && b2 == 0xA5) {
        ascii = 'E';  // U+FF25
      } else if (b0 == 0xEF && b1 == 0xBD && b2 == 0x85) {
        ascii = 'e';  // U+FF45
      } else if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) {
        ascii = ' ';  // U+3000
      }
      if (ascii != 0) {
        out += ascii;
        i += 3;
        continue;
      }
    }
    out += cell[i];
    ++i;
  }
  // With a decimal comma "0,5" becomes "0.5", and "1.234,5" becomes "1,234.5".
  if (mark == DecimalMark::comma) {
    // Swapped rather than replaced: a point in a decimal-comma table is a thousands mark, which
    // the number form has not, so "1.5" must not read as one and a half there.
    for (char& c : out) {
      if (c == ',') {
        c = '.';
      } else if (c == '.') {
        c = ',';
      }
    }
  }
  return out;
}

// The missing test comes first, so spellings such as NaN never reach the number functions.
std::optional<double> cell_number(std::string_view cell, DecimalMark mark) {
  if (is_missing_cell(cell)) return std::nullopt;
  const std::string text = ascii_number_form(cell, mark);
  if (!is_numeric_text(text)) return std::nullopt;
  return parse_leading_number(text);
}

// With a comma separator the mark is point without looking at a cell. Otherwise the first cell
// that holds a comma and reads as a number with it as the decimal mark settles the answer.
DecimalMark detect_decimal_mark(const std::vector<TextRecord>& records, Separator separator) {
  if (separator == Separator::comma) return DecimalMark::point;
  for (const TextRecord& record : records) {
    for (const std::string& field : record.fields) {
      // Searching the normalised form finds a full-width comma too.
      if (ascii_number_form(field, DecimalMark::point).find(',') == std::string::npos) continue;
      if (cell_number(field, DecimalMark::comma)) return DecimalMark::comma;
    }
  }
  return DecimalMark::point;
}

}  // namespace tesmera
