// The language rule, the templates and the English texts of the plain C++ layers: every message
// they can give reads in English without a Japanese character left, and in Japanese exactly as
// written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <filesystem>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "core/language.h"
#include "core/number_text.h"
#include "core/texts.h"
#include "app/main_commands.h"
#include "app/table_commands.h"
#include "core/analysis_state.h"
#include "files/cp932.h"
#include "files/file_errors.h"
#include "files/file_window.h"
#include "files/import_model.h"
#include "analysis/loading_table.h"
#include "analysis/table_analysis.h"
#include "files/results_export.h"
#include "files/score_table.h"
#include "files/table_errors.h"
#include "results/parallel_line.h"
#include "results/results_from_state.h"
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

// A marked text is translated whole; any other text, a sentence filled from a template
// included, stays exactly as it is: nothing is matched back against the templates, so a name
// that looks like one keeps its words.
TEST(Texts, OnlyMarkedTextsAreTranslated) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"変量がありません。", "No data."},
      {"主成分分析", "主成分分析"},
      {"体重 (上限 100kg)", "体重 (上限 100kg)"},
      {"不明なオプションです: --frob", "不明なオプションです: --frob"},
      {"Tesmera 1.00", "Tesmera 1.00"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kEnglish.translated(c.text), c.expected) << c.text;
}

// Every text of the English table, as a message: the translation filled with the values as
// they are, whatever they hold; Japanese the source filled the same way. A text with plurals
// takes its singular form for a count of 1 only, and %n is the count.
TEST(Texts, EveryMessageInBothLanguages) {
  const TextTable table = english_text_table();
  ASSERT_GT(table.count, 50u);
  const std::vector<std::string> hostile = {"Height\n(cm)", "\"q\"", "%2", "主成分%1 (%2%)",
                                            "v5", "v6", "v7", "v8", "v9"};
  std::size_t plurals = 0;
  for (std::size_t i = 0; i < table.count; ++i) {
    const TextPair& pair = table.pairs[i];
    const std::string source = pair.source;
    EXPECT_FALSE(std::string(pair.translation).empty()) << source;
    if (i > 0) {
      EXPECT_LT(std::string(table.pairs[i - 1].source), source) << "table not sorted";
    }
    EXPECT_EQ(kJapanese.translated(source), source);
    Message m;
    m.id = pair.source;
    m.args = hostile;
    if (pair.plural == nullptr) {
      EXPECT_EQ(kEnglish.rendered(m), fill_text(pair.translation, hostile)) << source;
      EXPECT_EQ(kJapanese.rendered(m), fill_text(source, hostile)) << source;
      continue;
    }
    ++plurals;
    for (std::int64_t count : {0, 1, 2}) {
      m.count = count;
      const std::string n = std::to_string(count);
      auto with_count = [&](std::string text) {
        for (std::size_t at = text.find("%n"); at != std::string::npos; at = text.find("%n", at)) {
          text.replace(at, 2, n);
        }
        return fill_text(text, hostile);
      };
      EXPECT_EQ(kEnglish.rendered(m), with_count(count == 1 ? pair.translation : pair.plural))
          << source << " " << count;
      EXPECT_EQ(kJapanese.rendered(m), with_count(source)) << source;
    }
  }
  EXPECT_GE(plurals, 4u);
}

// The counted messages read as English does: one column, two columns, no samples.
TEST(Texts, CountsTakeTheirPluralForms) {
  struct Case {
    std::size_t columns;
    const char* english;
  };
  const Case cases[] = {
      {0, "The table has 0 numeric columns. At least 2 variables are needed."},
      {1, "The table has 1 numeric column. At least 2 variables are needed."},
  };
  for (const Case& c : cases) {
    std::string table = "a,b\n";
    for (int r = 0; r < 3; ++r) table += c.columns == 0 ? "x,y\n" : "x,1\n";
    auto state = std::make_unique<AnalysisState>();
    DataNames names;
    const TableError e = read_table_text(table, {}, {}, *state, names);
    ASSERT_EQ(e.code, TableErrorCode::too_few_columns) << e.message();
    EXPECT_EQ(table_error_text(e, kEnglish), c.english);
    EXPECT_EQ(table_error_text(e, kJapanese),
              "数値の列が " + std::to_string(c.columns) + " 列です。変数は 2 個以上必要です。");
  }
  EXPECT_EQ(kEnglish.rendered(too_few_rows_error(1, 0).what),
            "There is 1 sample. At least 2 samples are needed.");
  EXPECT_EQ(kEnglish.rendered(too_few_rows_error(0, 3).what),
            "There are 0 samples (rows left out for missing values: 3). At least 2 samples are needed.");
  EXPECT_EQ(kJapanese.rendered(too_few_rows_error(1, 0).what),
            "サンプルが 1 行です。サンプルは 2 行以上必要です。");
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
    ASSERT_EQ(e.code, TableErrorCode::bad_cell) << e.message();
    EXPECT_EQ(table_error_text(e, kEnglish), c.expected);
    // In Japanese, the message is the text the reader has always given.
    EXPECT_EQ(table_error_text(e, Texts()), e.message());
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

// The texts of an SVG a reader sees: the content of its elements, not the attributes (the
// font family list names the Japanese faces in every language).
std::string svg_texts(const std::string& svg) {
  std::string texts;
  bool in_tag = false;
  for (char c : svg) {
    if (c == '<') in_tag = true;
    if (!in_tag) texts += c;
    if (c == '>') in_tag = false;
  }
  return texts;
}

// Every output of a table of the exact size and of a large one, under English: the exports
// (CSV; the workbook holds the same tables), the scores file, each chart the drawing helper
// draws, the loadings, the accuracy table, the listing and the tables the chart window copies.
// Not one Japanese character, but in the names and labels the table itself has.
TEST(Texts, NoJapaneseInAnyOutputUnderEnglish) {
  testing::TempFolder folder;
  std::string small = "name,a,b,c,g\n";
  for (int r = 0; r < 30; ++r) {
    small += prefixed_number("s", r);
    for (int value : {r % 7, (r * 3) % 11, (r * 5) % 13 + r % 2}) {
      small += ',';
      small += std::to_string(value);
    }
    small += r % 2 ? ",A\n" : ",B\n";
  }
  std::string large = "a,b,c,d,e,f,g,h,i,j,k,l\n";
  for (int r = 0; r < 3000; ++r) {
    for (int v = 0; v < 12; ++v) {
      if (v > 0) large += ',';
      large += std::to_string((r * (v + 3) + v * v) % (17 + v) + (v < 6 ? r % 5 : 0));
    }
    large += "\n";
  }
  for (const auto& [what, table, group] :
       {std::tuple{"small", small, true}, std::tuple{"large", large, false}}) {
    SCOPED_TRACE(what);
    const std::string data = folder.write(std::string(what) + ".csv", table);
    const std::vector<std::string> group_args =
        group ? std::vector<std::string>{"--group", "g"} : std::vector<std::string>{};
    const auto run_to = [&](std::vector<std::string> args, const std::string& out_name) {
      args.insert(args.begin(), "--table");
      args.insert(args.end(), group_args.begin(), group_args.end());
      args.push_back(data);
      std::string messages;
      const std::string out = folder.file(out_name);
      const int status = cli::run(args, -1, messages, cli::render_with_own_helper, kEnglish);
      EXPECT_EQ(status, 0) << messages;
      EXPECT_FALSE(has_japanese(messages)) << messages;
      return out;
    };
    const std::string prefix = std::string(what) + "_";
    const std::vector<std::pair<std::vector<std::string>, std::string>> files = {
        {{"--export", folder.file(prefix + "export.csv"), "--rotate", "varimax", "--components", "2"},
         prefix + "export.csv"},
        {{"--scores", folder.file(prefix + "scores.csv"), "--json", "-o", folder.file(prefix + "r.json")},
         prefix + "scores.csv"},
        {{"--loadings", "--rotate", "varimax", "--components", "2", "-o", folder.file(prefix + "loadings.txt")},
         prefix + "loadings.txt"},
        {{"--check", "-o", folder.file(prefix + "check.txt")}, prefix + "check.txt"},
        {{"--plot", "scree", "-o", folder.file(prefix + "scree.svg")}, prefix + "scree.svg"},
        {{"--plot", "scores", "-o", folder.file(prefix + "scores.svg")}, prefix + "scores.svg"},
        {{"--plot", "biplot", "-o", folder.file(prefix + "biplot.svg")}, prefix + "biplot.svg"},
    };
    for (const auto& [args, name] : files) {
      SCOPED_TRACE(name);
      run_to(args, name);
      // The exact analysis writes no scores file (its scores are in the JSON).
      if (name == "small_scores.csv" && !std::filesystem::exists(folder.file(name))) continue;
      std::string text = testing::read_bytes(folder.file(name));
      ASSERT_FALSE(text.empty());
      if (name.size() > 4 && name.substr(name.size() - 4) == ".svg") text = svg_texts(text);
      EXPECT_FALSE(has_japanese(text)) << text.substr(0, 2000);
    }
    // The scores file of a table the exact analysis takes is written only by a large run.
    if (std::string(what) == "large") {
      const std::string head = testing::read_bytes(folder.file(prefix + "scores.csv")).substr(0, 60);
      EXPECT_EQ(head.rfind("\xEF\xBB\xBFSample,PC1,PC2", 0), 0u) << head;
    }
  }
  // The tables the chart window copies and the loading tab shows.
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  ASSERT_TRUE(read_table_text(small, {}, {}, *state, names).ok());
  const TableAnalysisRun run = run_table_analysis(*state, false, names.variable_names);
  ASSERT_EQ(run.run.outcome, AnalysisOutcome::done);
  const Results results = results_from_state(*state, run.run.solver, names);
  EXPECT_FALSE(has_japanese(score_table_text(results, kEnglish)));
  const std::optional<ParallelAnalysisResult> line = parallel_line_for(results);
  InterpretationRequest request;
  request.rotate = true;
  request.components = 2;
  const std::optional<Interpretation> interpretation =
      interpret(results, line ? &*line : nullptr, request);
  ASSERT_TRUE(interpretation);
  for (bool rotated : {false, true}) {
    const LoadingTable table = loading_table(*interpretation, results_names(results), {rotated, false});
    EXPECT_FALSE(has_japanese(loading_table_text(table, kEnglish))) << loading_table_text(table, kEnglish);
  }
  for (const ExportTable& table : results_tables(results, &*interpretation, kEnglish)) {
    EXPECT_FALSE(has_japanese(table.name)) << table.name;
  }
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
    // The report, in code page 932 as every report is by default.
    const std::optional<std::string> decoded = cp932_to_utf8(text);
    ASSERT_TRUE(decoded.has_value());
    text = *decoded;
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
      {"--divisor"},
      {"--table", "--divisor", "n", "d.csv"},
      {"--divisor", "m-1", "--listing", "d.csv"},
      {"--table", "--divisor", "m-1", "--report", "d.csv"},
  };
  std::set<std::string> errors;
  for (const auto& args : bad_lines) {
    const cli::ParsedArgs parsed = cli::parse_args(args);
    ASSERT_EQ(parsed.action, cli::Action::usage_error) << ::testing::PrintToString(args);
    errors.insert(parsed.error.japanese());
    std::string messages;
    EXPECT_EQ(cli::run(args, -1, messages, nullptr, kEnglish), cli::kExitUsage);
    EXPECT_TRUE(is_ascii(messages)) << messages;
    std::string japanese;
    cli::run(args, -1, japanese, nullptr, kJapanese);
    EXPECT_EQ(japanese, "tesmera-cli: " + parsed.error.japanese() +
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
  EXPECT_TRUE(is_ascii(kEnglish.translated(cli::help_divisor_text())));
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
    EXPECT_TRUE(is_ascii(table_error_text(e, kEnglish))) << e.message();
  }
  EXPECT_GE(codes.size(), 9u);

  Table table;
  ASSERT_TRUE(parse_table("a,a,b\n1,2,3\n4,5,6\n", {}, table).ok());
  std::size_t index = 0;
  for (const char* name : {"a", "zzz"}) {
    const TableError e = find_column(table, name, index);
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(is_ascii(table_error_text(e, kEnglish))) << e.message();
  }
  TableData data;
  ColumnChoice twice;
  twice.variables = std::vector<std::size_t>{0, 0};
  TableError e = choose_columns(table, twice, data);
  EXPECT_EQ(table_error_text(e, kEnglish), "Column a is chosen twice.");
  ColumnChoice missing_column;
  missing_column.group_column = 7;
  e = choose_columns(table, missing_column, data);
  EXPECT_EQ(table_error_text(e, kEnglish), "There is no column 8.");

  ImportModel model;
  model.load("a,b\n1,2\nNA,3\n4,5\n", ImportSource::file);
  const ImportSummary summary = model.summary();
  ASSERT_FALSE(summary.error) << summary.text();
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
    const std::string english = kEnglish.rendered(file_error_message(code));
    EXPECT_TRUE(is_ascii(english)) << english;
    EXPECT_NE(english.find("(code " + std::to_string(code) + ")"), std::string::npos) << english;
  }
  EXPECT_EQ(kEnglish.rendered(file_error_message(kErrFileNotFound)), "File not found. (code 53)");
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
    EXPECT_EQ(kEnglish.rendered(file_error_detail_text(d.detail)), d.english);
    // The message and its detail, a line each.
    EXPECT_EQ(kEnglish.rendered(file_error_message(kErrTypeMismatch, d.detail)),
              "An error occurred. (code 13)\n" + std::string(d.english));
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
  const std::string version = kEnglish.rendered(version_message());
  EXPECT_TRUE(is_ascii(version)) << version;
  const std::string product_line = version_text().substr(0, version_text().find("\r\n"));
  EXPECT_EQ(version.substr(0, version.find("\r\n")), product_line);
  EXPECT_EQ(std::count(version.begin(), version.end(), '\n'), 2);
}

}  // namespace
}  // namespace tesmera
