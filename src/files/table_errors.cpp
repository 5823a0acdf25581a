/*
 * Turns each kind of table fault into a TableError, pairing a code for programs with a message for
 * people. The functions keep no state and do no checking: the reader detects the fault and passes
 * in the row, column or counts to name. Messages stay untranslated templates with their arguments.
 * A final `true` marks faults that come from the user's choice of columns rather than from the
 * table.
 */
#include "files/table_errors.h"

#include <string>

#include "core/control_text.h"
#include "core/texts.h"

namespace tesmera {

namespace {

std::string number(std::uint64_t n) { return std::to_string(n); }

}  // namespace

TableError encoding_error(EncodingFault fault) {
  switch (fault) {
    case EncodingFault::bad_utf8:
      return table_error(TableErrorCode::bad_encoding,
                         message(TESMERA_TR_NOOP("tesmera", "UTF-8 として読めない文字があります。")));
    case EncodingFault::bad_cp932:
      return table_error(TableErrorCode::bad_encoding,
                         message(TESMERA_TR_NOOP("tesmera", "CP932 として読めない文字があります。")));
    // Leaves the switch for the return below, which also serves as the result for a value outside
    // the enum.
    case EncodingFault::neither:
      break;
  }
  return table_error(TableErrorCode::bad_encoding,
                     message(TESMERA_TR_NOOP("tesmera", "文字コードが UTF-8 でも CP932 でもありません。")));
}

TableError unterminated_quote_error(std::uint64_t row) {
  return table_error(TableErrorCode::unterminated_quote,
                     message(TESMERA_TR_NOOP("tesmera", "%1行目で始まる引用符 \" が閉じられていません。"),
                               {number(row)}));
}

// Shares its code with no_data_rows_error; only the message tells an empty table from a header
// standing alone.
TableError no_rows_error() {
  return table_error(TableErrorCode::no_rows, message(TESMERA_TR_NOOP("tesmera", "表に行がありません。")));
}

TableError no_data_rows_error() {
  return table_error(TableErrorCode::no_rows,
                     message(TESMERA_TR_NOOP("tesmera", "表にデータの行がありません。")));
}

TableError ragged_row_error(std::uint64_t row, std::size_t fields, std::size_t width,
                            bool header) {
  return table_error(
      TableErrorCode::ragged_row,
      message(header ? TESMERA_TR_NOOP("tesmera", "%1行目の項目数 %2 が見出しの項目数 %3 と違います。")
                       : TESMERA_TR_NOOP("tesmera", "%1行目の項目数 %2 が1行目の項目数 %3 と違います。"),
                {number(row), number(fields), number(width)}));
}

TableError bad_cell_error(std::uint64_t row, std::string_view column, std::string_view text) {
  // The cell's text is quoted from the file, so control characters are escaped before it enters
  // the message.
  return table_error(TableErrorCode::bad_cell,
                     message(TESMERA_TR_NOOP("tesmera", "%1行目の列 %2 の値 \"%3\" は数値ではありません。"),
                               {number(row), column, escaped_controls(text, false)}));
}

TableError repeated_column_error(std::string_view column) {
  return table_error(TableErrorCode::repeated_column,
                     message(TESMERA_TR_NOOP("tesmera", "列 %1 が二度選ばれています。"), {column}),
                     true);
}

// Uses the same code as a failed read, but sets no file_code, as no system error lies behind it.
TableError changed_while_read_error() {
  return table_error(TableErrorCode::read_failed,
                     message(TESMERA_TR_NOOP("tesmera", "表のファイルが読んでいる間に変わりました。")));
}

TableError kind_changed_error(std::string_view column, std::uint64_t row) {
  return table_error(
      TableErrorCode::kind_changed,
      message(TESMERA_TR_NOOP("tesmera", "列 %1 は初めの行では文字の列ですが、%2行目に数値があります。"),
              {column, number(row)}));
}

TableError record_too_long_error(std::uint64_t row, std::size_t limit) {
  // Shifting by 20 bits turns bytes into whole MiB: 16777216 becomes 16. A limit that is not a
  // whole number of MiB would be shown rounded down.
  return table_error(TableErrorCode::record_too_long,
                     message(TESMERA_TR_NOOP("tesmera", "%1行目が長すぎます (一行 %2 MiB まで)。"),
                             {number(row), number(limit >> 20)}));
}

// Goes through `counted` rather than `message`, so that %n can take the plural form of the
// language shown.
TableError too_few_columns_error(std::size_t count, bool chosen) {
  return table_error(
      TableErrorCode::too_few_columns,
      counted(chosen ? TESMERA_TR_N_NOOP("tesmera", "変数に選んだ列が %n 列です。変数は 2 個以上必要です。")
                       : TESMERA_TR_N_NOOP("tesmera", "数値の列が %n 列です。変数は 2 個以上必要です。"),
              static_cast<std::int64_t>(count)),
      chosen);
}

// The kept rows decide the plural through %n. The excluded count is passed in both cases, though
// only the first wording has a %1 to take it.
TableError too_few_rows_error(std::uint64_t kept, std::uint64_t excluded) {
  return table_error(
      TableErrorCode::too_few_rows,
      counted(excluded > 0 ? TESMERA_TR_N_NOOP("tesmera", "サンプルが %n 行です (欠損値のため除いた行 %1 行)。"
                                                            "サンプルは 2 行以上必要です。")
                             : TESMERA_TR_N_NOOP("tesmera", "サンプルが %n 行です。サンプルは 2 行以上必要です。"),
              static_cast<std::int64_t>(kept), {number(excluded)}));
}

}  // namespace tesmera
