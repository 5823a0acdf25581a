/*
 * Checks the Japanese messages built for file errors and the decoding of raw bytes into
 * displayable text. An errno is first mapped to a code, the code picks a first line that ends in
 * its number, and a FileErrorDetail can add a second line about the cause. The expected wording is
 * spelled out here, so a reworded message fails these tests. The tests share only the constant
 * kGeneral and don't depend on each other's order.
 */
#include "files/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/cp932.h"

namespace tesmera {
namespace {

// Stops right before the number, so a test completes it with the code and ")".
const std::string kGeneral = "ｴﾗｰが発生しました。(ｺｰﾄﾞ ";

TEST(FileErrors, MessageIsPrefixCodeAndParenthesis) {
  EXPECT_EQ(file_error_message(53).japanese(), "ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ 53)");
  EXPECT_EQ(file_error_message(62).japanese(), "ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ 62)");
  EXPECT_EQ(file_error_message(61).japanese(), "ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ 61)");
  EXPECT_EQ(file_error_message(340).japanese(), kGeneral + "340)");
  EXPECT_EQ(file_error_message(6).japanese(), kGeneral + "6)");
}

TEST(FileErrors, CodesWithATextOfTheirOwn) {
  for (int code : {52, 53, 54, 55, 57, 58, 61, 62, 67, 68, 70, 71, 74, 75, 76}) {
    std::string message = file_error_message(code).japanese();
    EXPECT_NE(message.substr(0, kGeneral.size()), kGeneral) << code;
    // The tail is the digits plus the parenthesis: for 53 that is the last 2 + 1 = 3 characters,
    // "53)".
    EXPECT_EQ(message.substr(message.size() - std::to_string(code).size() - 1),
              std::to_string(code) + ")");
  }
  for (int code : {56, 59, 60, 63, 64, 65, 66, 69, 72, 73, 5, 9, 13, 1022}) {
    EXPECT_EQ(file_error_message(code).japanese(), kGeneral + std::to_string(code) + ")") << code;
  }
}

TEST(FileErrors, ErrnoTable) {
  struct Case {
    int errnum;
    int code;
  };
  // Several errnos may share one code. EINVAL has no code of its own here and is offset by
  // kErrOsBase, so its number can still be read back from the message.
  const Case cases[] = {
      {ENOENT, 53}, {EACCES, 70}, {EPERM, 70},   {EROFS, 70},        {ENOSPC, 61},
      {EDQUOT, 61}, {ENOTDIR, 76}, {EISDIR, 75}, {ENAMETOOLONG, 75}, {ELOOP, 75},
      {EMFILE, 67}, {ENFILE, 67},  {EIO, 57},    {EEXIST, 58},       {ENXIO, 68},
      {ENODEV, 68}, {EXDEV, 74},   {EBADF, 52},  {EINVAL, kErrOsBase + EINVAL},
  };
  for (const auto& c : cases) EXPECT_EQ(file_error_from_errno(c.errnum), c.code) << c.errnum;
  // The literal 1000 pins the value of kErrOsBase, which the table above would not notice
  // changing.
  EXPECT_EQ(file_error_message(file_error_from_errno(EINVAL)).japanese(),
            kGeneral + std::to_string(1000 + EINVAL) + ")");
}

TEST(FileErrors, SecondLineSaysWhereAndWhat) {
  using Kind = FileErrorDetail::Kind;
  struct Case {
    FileErrorDetail detail;
    const char* text;
  };
  // Carriage return and line feed each become one U+FFFD (EF BF BD), so a quoted field can't break
  // the message into more lines.
  const Case cases[] = {
      {{Kind::not_a_number, 3, 2, "abc"}, "3行目 2番目の値 \"abc\" は数値ではありません。"},
      {{Kind::not_a_number, 12, 1, "１，５"}, "12行目 1番目の値 \"１，５\" は数値ではありません。"},
      {{Kind::not_a_number, 2, 2, "x\r\ny"},
       "2行目 2番目の値 \"x\xEF\xBF\xBD\xEF\xBF\xBDy\" は数値ではありません。"},
      {{Kind::not_a_number, 2, 1, "\x96\xBC\x91\x4F"},  // CP932 bytes, shown decoded
       "2行目 1番目の値 \"名前\" は数値ではありません。"},
      {{Kind::header_row, 1, 1, "x"},
       "1行目 1番目の値 \"x\" は見出しのようです。"
       "見出しのある表は「ファイル」メニューの「表を読み込む」で読み込めます。"},
      {{Kind::sample_count, 1, 1, "1001"}, "1行目のサンプル数 1001 は 2～1000 の範囲外です。"},
      {{Kind::var_count, 2, 1, "1"}, "2行目の変量数 1 は 2～10 の範囲外です。"},
      {{Kind::var_count, 1, 2, "11"}, "1行目の変量数 11 は 2～10 の範囲外です。"},
      {{Kind::output_is_input, 0, 0, ""}, "出力先が読み込み中の入力と同じファイルです。"},
      {{Kind::none, 0, 0, ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(file_error_detail_text(c.detail).japanese(), c.text) << c.text;

  // tesmera-cli names its own way to read a table, in the same sentence.
  EXPECT_EQ(file_error_detail_text({Kind::header_row, 1, 1, "x"}, TableHint::batch).japanese(),
            "1行目 1番目の値 \"x\" は見出しのようです。見出しのある表は --table を付けると読み込めます。");
}

TEST(FileErrors, LongFieldIsCutInTheMessage) {
  // The limit of 40 counts characters, not bytes: 38 letters and 4 katakana make 42, so two
  // katakana stay and "…" stands for the rest. In UTF-8 each katakana takes three bytes.
  const FileErrorDetail detail{FileErrorDetail::Kind::not_a_number, 2, 2,
                               std::string(38, 'a') + "ｱｲｳｴ"};
  EXPECT_EQ(file_error_detail_text(detail).japanese(),
            "2行目 2番目の値 \"" + std::string(38, 'a') + "ｱｲ…\" は数値ではありません。");
  // Exactly 40 characters fit, so no ellipsis is added.
  const FileErrorDetail exact{FileErrorDetail::Kind::not_a_number, 2, 2, std::string(40, 'b')};
  EXPECT_EQ(file_error_detail_text(exact).japanese(),
            "2行目 2番目の値 \"" + std::string(40, 'b') + "\" は数値ではありません。");
}

TEST(FileErrors, FirstLineStaysAsItIs) {
  const FileErrorDetail detail{FileErrorDetail::Kind::var_count, 1, 2, "1"};
  EXPECT_EQ(Texts().rendered(file_error_message(kErrNoSuchOption, detail)),
            kGeneral + "340)\n1行目の変量数 1 は 2～10 の範囲外です。");
  // A default detail adds neither a second line nor a trailing newline.
  EXPECT_EQ(Texts().rendered(file_error_message(kErrPastEnd, FileErrorDetail{})), file_error_message(kErrPastEnd).japanese());
}

TEST(TextForDisplay, Utf8ThenCp932ThenReplacement) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Bytes that aren't valid UTF-8 as a whole are tried as CP932, and U+FFFD comes in only when
  // both fail. In "caf\xE9.csv" the E9 could open a CP932 pair, but "." can't be its second byte.
  const Case cases[] = {
      {"data.csv", "data.csv"},
      {"変量ｻﾝﾌﾟﾙ.csv", "変量ｻﾝﾌﾟﾙ.csv"},
      {"aa\x83\x41.csv", "aaア.csv"},
      {"\x95\xCF\x97\xCA\xB1", "変量ｱ"},              // CP932, half-width katakana included
      {"caf\xE9.csv", "caf\xEF\xBF\xBD.csv"},          // Latin-1: neither
      {"\xE5\xA4\x89\xFF", "\xE5\xA4\x89\xEF\xBF\xBD"},  // the whole UTF-8 character kept
      {"a\xE5", "a\xEF\xBF\xBD"},                       // cut short
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_for_display(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace tesmera
