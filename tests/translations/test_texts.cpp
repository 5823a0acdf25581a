// The language rule, the templates and the English texts of the plain C++ layers: every message
// they can give reads in English without a Japanese character left, and in Japanese exactly as
// written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "core/language.h"
#include "core/texts.h"
#include "app/main_commands.h"
#include "app/table_commands.h"
#include "core/analysis_state.h"
#include "files/file_errors.h"
#include "files/file_window.h"
#include "files/import_model.h"
#include "files/table_reader.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

const Texts kEnglish(Language::english);
const Texts kJapanese(Language::japanese);

bool is_ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

TEST(LanguageRule, LocaleSettingsInPosixOrder) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Language expected;
  };
  const Language ja = Language::japanese;
  const Language en = Language::english;
  const Case cases[] = {
      {nullptr, nullptr, nullptr, ja},             // nothing set: servers, CI
      {"", "", "", ja},                            // set but empty counts as not set
      {nullptr, nullptr, "C", ja},
      {nullptr, nullptr, "POSIX", ja},
      {nullptr, nullptr, "C.UTF-8", ja},
      {nullptr, nullptr, "C.utf8", ja},
      {nullptr, nullptr, "ja", ja},
      {nullptr, nullptr, "ja_JP.UTF-8", ja},
      {nullptr, nullptr, "ja_JP.eucJP", ja},
      {nullptr, nullptr, "ja_JP@modifier", ja},
      {nullptr, nullptr, "japanese", ja},
      {nullptr, nullptr, "en_US.UTF-8", en},
      {nullptr, nullptr, "de_DE.UTF-8", en},
      {nullptr, nullptr, "fr", en},
      {nullptr, nullptr, "jam", en},                // a language that only starts like ja
      {nullptr, nullptr, "Japanese", en},           // locale names are case-sensitive
      {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", en},  // LC_ALL first
      {"C", "en_US.UTF-8", "en_US.UTF-8", ja},
      {"ja_JP.UTF-8", "en_GB.UTF-8", nullptr, ja},
      {"", "en_GB.UTF-8", "ja_JP.UTF-8", en},       // then LC_MESSAGES
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", ja},
      {nullptr, "", "en_US.UTF-8", en},             // then LANG
  };
  for (const Case& c : cases) {
    EXPECT_EQ(language_for_locale(c.lc_all, c.lc_messages, c.lang), c.expected)
        << (c.lc_all ? c.lc_all : "(unset)") << " / " << (c.lc_messages ? c.lc_messages : "(unset)")
        << " / " << (c.lang ? c.lang : "(unset)");
  }
}

TEST(LanguageRule, HelpFileOfEachLanguage) {
  EXPECT_EQ(help_file_name(Language::japanese), "kanvo.txt");
  EXPECT_EQ(help_file_name(Language::english), "kanvo_en.txt");
}

TEST(FillText, PlaceholdersTakeTheirValuesOnce) {
  EXPECT_EQ(fill_text("%1行目の列 %2", {"12", "身長"}), "12行目の列 身長");
  EXPECT_EQ(fill_text("%2 before %1", {"a", "b"}), "b before a");
  EXPECT_EQ(fill_text("%1 and %1", {"x"}), "x and x");
  // A value is not filled again, whatever it holds; a % that is no placeholder stays.
  EXPECT_EQ(fill_text("%1 / %2", {"%2", "y"}), "%2 / y");
  EXPECT_EQ(fill_text("100% of %1, %3 and %", {"it"}), "100% of it, %3 and %");
  EXPECT_EQ(fill_text("", {"x"}), "");
}

TEST(Texts, JapaneseIsTheTextItself) {
  for (const char* text : {"変量がありません。", "不明なオプションです: --frob", "x12=", "",
                           "tesmera-cli: 列 \"a\" はありません。表の列: b\r\n二行目"}) {
    EXPECT_EQ(kJapanese.translated(text), text);
  }
}

TEST(Texts, EnglishOfSourcesTemplatesAndLines) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"変量がありません。", "No data."},
      {"不明なオプションです: --frob", "Unknown option: --frob"},
      // The values stay as they are, Japanese names too, and go where English puts them.
      {"3行目の列 身長 の値 \"abc\" は数値ではありません。",
       "Row 3, column 身長: the value \"abc\" is not a number."},
      // The template with the most of its own text wins over one that fits as well.
      {"数値の列が 1 列です。変数は 2 個以上必要です。",
       "The table has 1 numeric columns. At least 2 variables are needed."},
      {"変数に選んだ列が 1 列です。変数は 2 個以上必要です。",
       "1 columns are chosen as variables. At least 2 variables are needed."},
      // Line by line, the line ends kept as they were.
      {"変量がありません。\r\n解がありません。\n", "No data.\r\nNo results.\n"},
      // Not a text of the program: as it is.
      {"Tesmera 1.00", "Tesmera 1.00"},
      {"まったく別の文", "まったく別の文"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kEnglish.translated(c.text), c.expected) << c.text;
}

// Every text in the table: the source gives its translation, and a template filled with values
// gives its translation filled with the same values, not another template's.
TEST(Texts, EveryTextOfTheTableComesBack) {
  const TextTable table = english_text_table();
  ASSERT_GT(table.count, 50u);
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::string source = table.pairs[i].source;
    const std::string translation = table.pairs[i].translation;
    EXPECT_FALSE(translation.empty()) << source;
    const std::initializer_list<std::string_view> values = {"v1", "v2", "v3", "v4", "v5",
                                                            "v6", "v7", "v8", "v9"};
    EXPECT_EQ(kEnglish.translated(fill_text(source, values)), fill_text(translation, values))
        << source;
    EXPECT_EQ(kJapanese.translated(source), source);
    if (i > 0) {
      EXPECT_LT(std::string(table.pairs[i - 1].source), source) << "table not sorted";
    }
  }
}

// Each usage error of tesmera-cli, by way of the whole run, in English: no Japanese left.
// A table's fault carries its message as data: rendered in English, the values stay exactly
// as the table has them, with line ends, quotes and a template's own words, which a sentence
// matched back against the templates would lose or mangle.
TEST(Texts, TableFaultsRenderedFromTheirMessages) {
  const struct Case {
    const char* what;
    std::string table;
    std::string expected;
  } cases[] = {
      {"a header name with a line end", "\"Height\n(cm)\",b\n1,2\nabc,3\n",
       "Row 3, column Height\n(cm): the value \"abc\" is not a number."},
      {"a name that is a word of a template", "主成分分析,b\n1,2\nx,3\n",
       "Row 3, column 主成分分析: the value \"x\" is not a number."},
      {"a name with a template's parenthesis", "\"体重 (上限 100kg)\",b\n1,2\nx,3\n",
       "Row 3, column 体重 (上限 100kg): the value \"x\" is not a number."},
      {"a value holding a template's words",
       "a,b\n1,2\n\"3行目の列 a の値 \"\"q\"\" は数値ではありません。\",3\n",
       "Row 3, column a: the value \"3行目の列 a の値 \"q\" は数値ではありません。\" is not a "
       "number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = std::make_unique<AnalysisState>();
    DataNames names;
    const TableError e = read_table_text(c.table, {}, {}, *state, names);
    ASSERT_EQ(e.code, TableErrorCode::bad_cell) << e.message;
    EXPECT_EQ(table_error_text(e, kEnglish), c.expected);
    // In Japanese, the message is the text the reader has always given.
    EXPECT_EQ(table_error_text(e, Texts()), e.message);
    // tesmera-cli says it so too, in the language it speaks.
    testing::TempFolder folder;
    std::string messages;
    EXPECT_EQ(cli::run({"--table", folder.write("t.csv", c.table)}, -1, messages, nullptr, kEnglish),
              cli::kExitFileError);
    EXPECT_EQ(messages, "tesmera-cli: " + c.expected + "\n");
  }
}

// The table test's refusal names the variables as a message too: a name with a line end stays
// whole in English.
TEST(Texts, RefusalNamingVariablesRenderedFromItsMessage) {
  testing::TempFolder folder;
  const std::string table = "\"Height\n(cm)\",b,c\n1,1,5\n2,2,3\n3,3,8\n4,4,1\n";
  std::string messages;
  EXPECT_EQ(cli::run({"--table", folder.write("t.csv", table)}, -1, messages, nullptr, kEnglish),
            cli::kExitRefused);
  EXPECT_EQ(messages, "Variables Height\n(cm), b are nearly linearly dependent.\n");
}

// Whether `text` holds a Japanese character (kana, kanji, full-width forms).
bool has_japanese(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    // U+3000..U+9FFF: lead bytes E3..E9; U+FF00..U+FFEF: EF BC..EF BF.
    if ((b0 >= 0xE3 && b0 <= 0xE9) || (b0 == 0xEF && b1 >= 0xBC)) return true;
  }
  return false;
}

// The listing of a table's results, in the window's text area and from tesmera-cli, is in the
// language spoken; in Japanese as ever.
TEST(Texts, ListingOfATablesResultsInEnglish) {
  testing::TempFolder folder;
  std::string table = "a,b,c\n";
  for (int r = 0; r < 1200; ++r) {
    table += std::to_string(r % 7) + "," + std::to_string((r * 3) % 11) + "," +
             std::to_string((r * 5) % 13 + r % 2) + "\n";
  }
  const std::string path = folder.write("t.csv", table);
  for (const Texts& texts : {kEnglish, Texts()}) {
    std::string messages;
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(cli::run({"--table", path}, ::fileno(out), messages, nullptr, texts), 0) << messages;
    std::rewind(out);
    std::string text;
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, got);
    std::fclose(out);
    const bool english = texts.language() == Language::english;
    EXPECT_EQ(has_japanese(text), !english) << text;
    EXPECT_NE(text.find(english ? "Samples: 1200" : "サンプル: 1200"), std::string::npos) << text;
    EXPECT_NE(text.find(english ? "Component\tEigenvalue" : "主成分\t固有値"), std::string::npos);
  }
}

TEST(Texts, EveryUsageErrorOfTheCliInEnglish) {
  const std::vector<std::vector<std::string>> bad_lines = {
      {"--frob", "d.csv"},
      {},
      {"a.csv", "b.csv"},
      {"--report", "--listing", "d.csv"},
      {"--plot"},
      {"--plot", "pie", "-o", "x.svg", "d.csv"},
      {"--plot", "scree", "d.csv"},
      {"--plot", "scree", "-o", "x.gif", "d.csv"},
      {"--pc"},
      {"--pc", "1,1", "--plot", "scores", "-o", "x.svg", "d.csv"},
      {"--pc", "1,2", "d.csv"},
      {"--encoding"},
      {"--encoding", "latin1", "d.csv"},
      {"--export"},
      {"--export", "x.ods", "d.csv"},
      {"--export", "x.csv", "-o", "y", "d.csv"},
      {"--columns"},
      {"--table", "--columns", "a,,b", "d.csv"},
      {"--label", "a", "d.csv"},
      {"--table", "--label", "a", "--no-label", "d.csv"},
      {"--table", "--label"},
      {"--table", "--group"},
      {"-o"},
      {"--components"},
      {"--loadings", "--components", "0", "d.csv"},
      {"--rotate"},
      {"--loadings", "--rotate", "promax", "d.csv"},
      {"--components", "2", "d.csv"},
      {"--loadings", "--rotate", "varimax", "--components", "1", "d.csv"},
  };
  std::set<std::string> errors;
  for (const auto& args : bad_lines) {
    const cli::ParsedArgs parsed = cli::parse_args(args);
    ASSERT_EQ(parsed.action, cli::Action::usage_error) << ::testing::PrintToString(args);
    errors.insert(parsed.error);
    std::string messages;
    EXPECT_EQ(cli::run(args, -1, messages, nullptr, kEnglish), cli::kExitUsage);
    EXPECT_TRUE(is_ascii(messages)) << messages;
    std::string japanese;
    cli::run(args, -1, japanese, nullptr, kJapanese);
    EXPECT_EQ(japanese, "tesmera-cli: " + parsed.error +
                            "\n詳しくは tesmera-cli --help を見てください。\n");
  }
  EXPECT_GE(errors.size(), 26u);  // the lines above reach that many different errors
  // K checked against the data's own number of variables (two here).
  const std::vector<std::string> too_many = {"--loadings", "--components", "3",
                                             std::string(TESMERA_TEST_DATA) + "/four_samples.csv"};
  std::string messages;
  EXPECT_EQ(cli::run(too_many, -1, messages, nullptr, kEnglish), cli::kExitUsage);
  EXPECT_EQ(messages,
            "tesmera-cli: --components goes from 1 to the number of variables, 2: 3\n"
            "See tesmera-cli --help for more.\n");
  EXPECT_TRUE(is_ascii(kEnglish.translated(cli::help_text())));
  EXPECT_EQ(kJapanese.translated(cli::help_text()), cli::help_text());
}

// Each error of the table reader and the dialog's summary in English.
TEST(Texts, EveryTableMessageInEnglish) {
  std::string many_columns = "a,b,c,d,e,f,g,h,i,j,k\n1,2,3,4,5,6,7,8,9,10,11\n2,3,4,5,6,7,8,9,10,11,12\n";
  std::string many_rows = "a,b\n";
  for (int i = 0; i < 1001; ++i) many_rows += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
  const std::string texts[] = {
      "a,b\n\"1,2\n",           // unterminated quote
      "",                       // no rows
      "a,b\n",                  // no data rows
      "a,b\n1,2,3\n",           // ragged (header)
      "1,2\n1,2,3\n",           // ragged (first row)
      "a,b\n1,x\n2,3\n",        // bad cell
      "a\n1\n2\n",              // too few numeric columns
      many_columns,             // too many numeric columns
      many_rows,                // too many rows
      "a,b\n1,2\n",             // too few rows
      "a,b\n1,2\nNA,3\n",       // too few rows, one left out
      "a,b\n\xff\xfe\n",        // neither UTF-8 nor CP932
  };
  std::set<TableErrorCode> codes;
  for (const std::string& text : texts) {
    Table table;
    TableError e = parse_table(text, {}, table);
    if (e.ok()) {
      TableData data;
      e = choose_columns(table, {}, data);
    }
    ASSERT_FALSE(e.ok()) << text;
    codes.insert(e.code);
    EXPECT_TRUE(is_ascii(kEnglish.translated(e.message))) << e.message;
  }
  EXPECT_GE(codes.size(), 9u);

  Table table;
  ASSERT_TRUE(parse_table("a,a,b\n1,2,3\n4,5,6\n", {}, table).ok());
  std::size_t index = 0;
  for (const char* name : {"a", "zzz"}) {
    const TableError e = find_column(table, name, index);
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(is_ascii(kEnglish.translated(e.message))) << e.message;
  }
  TableData data;
  ColumnChoice twice;
  twice.variables = std::vector<std::size_t>{0, 0};
  TableError e = choose_columns(table, twice, data);
  EXPECT_EQ(kEnglish.translated(e.message), "Column a is chosen twice.");
  ColumnChoice missing_column;
  missing_column.group_column = 7;
  e = choose_columns(table, missing_column, data);
  EXPECT_EQ(kEnglish.translated(e.message), "There is no column 8.");

  ImportModel model;
  model.load("a,b\n1,2\nNA,3\n4,5\n", ImportSource::file);
  const ImportSummary summary = model.summary();
  ASSERT_FALSE(summary.error) << summary.text;
  ASSERT_EQ(summary.sentences.size(), 2u);
  EXPECT_EQ(kEnglish.rendered(summary.sentences[0]), "Samples 2, variables 2.");
  EXPECT_EQ(kEnglish.rendered(summary.sentences[1]), "Rows left out for missing values: 2");
  for (Separator s : {Separator::comma, Separator::tab, Separator::semicolon}) {
    EXPECT_TRUE(is_ascii(kEnglish.translated(separator_display_name(s))));
  }
  for (DecimalMark m : {DecimalMark::point, DecimalMark::comma}) {
    EXPECT_TRUE(is_ascii(kEnglish.translated(decimal_mark_display_name(m))));
  }
}

// Every file error, with each kind of detail, the file window's titles and the main window's
// boxes in English; the code and the file's own field come through as they are.
TEST(Texts, EveryFileErrorAndWindowTextInEnglish) {
  std::set<int> codes{kErrGeneral, kErrOverflow, kErrOutOfRange, kErrTypeMismatch,
                      kErrNoSuchOption, kErrOsBase + 22};
  for (int code = 50; code < 80; ++code) codes.insert(code);
  for (const int code : codes) {
    SCOPED_TRACE(code);
    const std::string english = kEnglish.translated(file_error_message(code));
    EXPECT_TRUE(is_ascii(english)) << english;
    EXPECT_NE(english.find("(code " + std::to_string(code) + ")"), std::string::npos) << english;
  }
  EXPECT_EQ(kEnglish.translated(file_error_message(kErrFileNotFound)), "File not found. (code 53)");
  using Kind = FileErrorDetail::Kind;
  const struct {
    FileErrorDetail detail;
    const char* english;
  } details[] = {
      {{Kind::not_a_number, 3, 2, "abc"}, "Line 3, value 2 \"abc\" is not a number."},
      {{Kind::header_row, 1, 1, "height"},
       "Line 1, value 1 \"height\" looks like a heading. A table with headings is read with File > "
       "Import Table."},
      {{Kind::sample_count, 1, 1, "5000"},
       "Line 1: the number of samples 5000 is outside 2 to 1000."},
      {{Kind::var_count, 2, 1, "11"}, "Line 2: the number of variables 11 is outside 2 to 10."},
      // The file's own text stays as it is, Japanese too.
      {{Kind::not_a_number, 4, 1, "身長"}, "Line 4, value 1 \"身長\" is not a number."},
  };
  for (const auto& d : details) {
    EXPECT_EQ(kEnglish.translated(file_error_detail_text(d.detail)), d.english);
    // The message and its detail, a line each, translated line by line.
    EXPECT_EQ(kEnglish.translated(file_error_message(kErrTypeMismatch, d.detail)),
              "An error occurred. (code 13)\n" + std::string(d.english));
    EXPECT_EQ(kJapanese.translated(file_error_detail_text(d.detail)),
              file_error_detail_text(d.detail));
  }
  // tesmera-cli's own hint, in a whole run: the line in English, the file's field as it is.
  const std::vector<std::string> headed{std::string(TESMERA_TEST_DATA) + "/header_row.csv"};
  std::string messages;
  EXPECT_EQ(cli::run(headed, -1, messages, nullptr, kEnglish), cli::kExitFileError);
  EXPECT_EQ(messages,
            "An error occurred. (code 13)\nLine 1, value 1 \"身長\" looks like a "
            "heading. A table with a header row can be read with --table.\n");
  EXPECT_EQ(kEnglish.translated(file_window_title(kFileRead)), "Load or Save File (Load Data)");
  EXPECT_EQ(kEnglish.translated(file_window_title(kFileSaveVariables)),
            "Load or Save File (Save Data)");
  EXPECT_EQ(kEnglish.translated(file_window_title(kFileSaveReport)),
            "Load or Save File (Save Results)");
  EXPECT_EQ(kEnglish.translated(file_window_title(0)), "Load or Save File");
  EXPECT_EQ(kEnglish.translated(kNoClipboardTableText), "The clipboard holds no table.");
  // The version box: the product's line as it is, the notice in English, CR LF kept.
  const std::string version = kEnglish.translated(version_text());
  EXPECT_TRUE(is_ascii(version)) << version;
  const std::string product_line = version_text().substr(0, version_text().find("\r\n"));
  EXPECT_EQ(version.substr(0, version.find("\r\n")), product_line);
  EXPECT_EQ(std::count(version.begin(), version.end(), '\n'), 2);
}

}  // namespace
}  // namespace tesmera
