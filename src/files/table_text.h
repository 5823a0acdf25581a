#pragma once
// The text layer of a table: its encoding, its records and fields (RFC 4180 quoting, any of the
// three line ends), the separator and decimal mark it was written with, and how one cell reads
// as a number. Knows nothing of columns or of the analysis.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmera {

enum class Separator { comma, tab, semicolon };
enum class DecimalMark { point, comma };
enum class TableEncoding { utf8, cp932 };

char separator_char(Separator separator);

/// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
/// U+10FFFF, no sequence cut short).
bool is_valid_utf8(std::string_view bytes);

/// One record of the text. `row` is its row in the file as a spreadsheet numbers it: the first
/// record is row 1, and an empty line is a row too (it holds no fields and is not data).
struct TextRecord {
  std::vector<std::string> fields;
  std::vector<char> quoted;  ///< whether each field was written in quotes
  int row = 0;
  bool blank = false;  ///< an empty line
};

/// The records of `text` split at `separator` by the table grammar (files/csv_records.h), at
/// most `max_records` of them (blank lines included). Returns false when the text ends inside
/// quotes, with the row where they opened in `open_quote_row`.
bool split_records(std::string_view text, char separator, std::vector<TextRecord>& records,
                   int& open_quote_row, std::size_t max_records = static_cast<std::size_t>(-1));

/// The separator a table was most likely written with: the one that splits the header and the
/// first rows into the same number of fields (two or more), the most fields winning; tab before
/// semicolon before comma on a tie. Comma when none does.
Separator detect_separator(std::string_view text);

/// True for a missing cell: empty, or spaces, or one of NA, NaN, nan, N/A, NULL and #N/A.
bool is_missing_cell(std::string_view cell);

/// True for a number written with thousands separators ("1,234", "-12,345.5"; "1.234,5" with a
/// decimal comma): digits in groups of three after the first one to three, one group at least.
bool is_grouped_number(std::string_view cell, DecimalMark mark);

/// The cell in the number form of number_text.h: full-width digits, signs, point and exponent
/// letters become their ASCII forms, an ideographic space a space; with a decimal comma the
/// comma becomes the point (and a point makes the cell no number, as it would be a thousands
/// mark there).
std::string ascii_number_form(std::string_view cell, DecimalMark mark);

/// The cell's value when the cell is a number, read exactly as a variables file reads the same
/// text; empty for a missing cell or one that is not a number.
std::optional<double> cell_number(std::string_view cell, DecimalMark mark);

/// The decimal mark of the rows: a comma when the separator is not a comma and some cell is a
/// number only when read with a decimal comma.
DecimalMark detect_decimal_mark(const std::vector<TextRecord>& records, Separator separator);

}  // namespace tesmera
