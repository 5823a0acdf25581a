#pragma once
// One constructor per fault a table can have, so that the one-piece reader and the streaming
// reader of large tables say the same thing in the same words, for the front ends to translate.
// Rows are named as the reader numbers them (file rows: the header is row 1).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/table_reader.h"

namespace tesmera {

enum class EncodingFault {
  bad_utf8,   ///< a byte order mark, or UTF-8 forced, then bytes that are not UTF-8
  bad_cp932,  ///< CP932 forced, then bytes that are not CP932
  neither,    ///< judged neither UTF-8 nor CP932
};

TableError encoding_error(EncodingFault fault);
TableError unterminated_quote_error(std::uint64_t row);
/// No record at all (only blank lines), or a header and no data row.
TableError no_rows_error();
TableError no_data_rows_error();
/// A data row with `fields` fields where the header (or the first row) has `width`.
TableError ragged_row_error(std::uint64_t row, std::size_t fields, std::size_t width,
                            bool header);
/// The first cell of a chosen column that is not a number.
TableError bad_cell_error(std::uint64_t row, std::string_view column, std::string_view text);
TableError repeated_column_error(std::string_view column);
/// The file was cut short, grew or was rewritten while it was read.
TableError changed_while_read_error();
/// A column whose first rows are text (or a label) has a number at `row`.
TableError kind_changed_error(std::string_view column, std::uint64_t row);
/// A record (the header at `row` included) longer than `limit` bytes.
TableError record_too_long_error(std::uint64_t row, std::size_t limit);
/// Fewer than 2 variables: `chosen` when the command line or dialog chose them (a usage fault).
TableError too_few_columns_error(std::size_t count, bool chosen);
/// Fewer than 2 rows kept, `excluded` rows having been left out for a missing value.
TableError too_few_rows_error(std::uint64_t kept, std::uint64_t excluded);

}  // namespace tesmera
