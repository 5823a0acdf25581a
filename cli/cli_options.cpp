/*
 * Turns the arguments after the program name into an Options record with an action, and supplies
 * the help and version texts. parse_args first loops over the arguments, checking each value on
 * its own, and then checks combinations, which must wait for the end of the loop because options
 * may come in any order. A failed check returns at once through usage_error, so only the first
 * problem found is reported. No file is opened here, so limits that depend on the data, such as K
 * against the table's variable count, are left to the caller.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/analysis_state.h"
#include "core/number_text.h"
#include "core/texts.h"
#include "core/version.h"
#include "large/large_analysis.h"

namespace tesmera::cli {

namespace {

// Takes the name by value because it is lower-cased in place, so "UTF-8", "Utf8" and "CP932" match
// too. An unknown or empty name gives nullopt, which the caller turns into a usage error.
std::optional<TextEncoding> encoding_named(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "cp932") return TextEncoding::cp932;
  if (name == "utf-8" || name == "utf8") return TextEncoding::utf8;
  return std::nullopt;
}

// "a,b,c" as its names; nothing when one is empty.
std::optional<std::vector<std::string>> column_names(const std::string& list) {
  // For "a,b" the first pass finds the comma at 1, takes "a" and moves start to 2; the second
  // finds no comma, takes "b" and returns both. Names keep their order, spaces and duplicates, and
  // a name that itself contains a comma cannot be given.
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    std::string name =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Catches "", ",a", "a,,b" and also "a,": there start equals the list's size, where substr is
    // still valid and yields an empty string.
    if (name.empty()) return std::nullopt;
    names.push_back(std::move(name));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

// A whole decimal number, nothing around it.
std::optional<int> whole_number(const std::string& text) {
  // from_chars skips no blanks and takes no plus sign, so " 3" and "+3" fail. "3x" fails because
  // parsing stops before the end, and a number too large for int fails through ec. "-3" does
  // parse, so the caller must check the range.
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

// Only the name is folded, so `ending` must be passed in lower case: "OUT.CSV" ends with ".csv",
// but an ending of ".CSV" would match nothing.
bool ends_with_folded(const std::string& name, const std::string& ending) {
  // The `<=` refuses a name that is nothing but the ending, so ".csv" alone is no file name. It
  // also keeps the index below from wrapping under zero.
  if (name.size() <= ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[name.size() - ending.size() + i]);
    if (std::tolower(c) != ending[i]) return false;
  }
  return true;
}

// Starts from a fresh ParsedArgs, so options read before the error are dropped and the caller gets
// defaults beside the message.
ParsedArgs usage_error(Message what) {
  ParsedArgs parsed;
  parsed.action = Action::usage_error;
  parsed.error = std::move(what);
  return parsed;
}

ParsedArgs usage_error(const char* text) { return usage_error(message(text)); }

}  // namespace

// Where an option is repeated, the last value wins, except for the output kind, which may be
// repeated but not changed. The result's action starts as usage_error and becomes run only on the
// last lines, after every check has passed.
ParsedArgs parse_args(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  Options& options = parsed.options;
  // Kept apart from options.output, whose default is already report; this tells an explicit
  // --report from no choice, so that "--report --json" is refused while "--json" alone is not.
  std::optional<Output> chosen;
  bool components_given = false;
  // Only one kind of output at a time.
  auto choose = [&](Output output) {
    if (chosen && *chosen != output) return false;
    chosen = output;
    return true;
  };
  const char* const kOneOutput = TESMERA_TR_NOOP("tesmera",
      "--report、--listing、--variables、--plot、--check、--loadings、--json、--export はどれか"
      "一つだけ指定できます。");
  std::vector<std::string> files;
  bool options_ended = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a file name here (standard input), and so is anything after "--", even if it
    // starts with a dash. The empty test must stand before arg[0]; an empty argument counts as a
    // file name.
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    // An option's value comes after "=" or as the next argument.
    auto value_of = [&](const std::string& name, std::string& value) {
      // For "--pc=1,2" the name has 4 characters, the first 5 are compared with "--pc=", and the
      // value is what follows, "1,2". "--label=" succeeds with an empty value, so options that
      // need text test for empty themselves.
      if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
      }
      // Fails when the option is the last argument, which callers report as a missing value.
      if (arg != name || i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    std::string value;
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returns without looking at the remaining arguments or the combination checks, so "--help"
      // needs no data file. An error in an earlier argument still comes first.
      parsed.action = Action::help;
      return parsed;
    } else if (arg == "--version") {
      parsed.action = Action::version;
      return parsed;
    } else if (arg == "--correlation") {
      options.correlation = true;
    } else if (arg == "--report" || arg == "--listing" || arg == "--variables") {
      Output output = arg == "--report"    ? Output::report
                      : arg == "--listing" ? Output::listing
                                           : Output::variables;
      if (!choose(output)) return usage_error(kOneOutput);
    } else if (arg == "--check") {
      if (!choose(Output::check)) return usage_error(kOneOutput);
    } else if (arg == "--loadings") {
      if (!choose(Output::loadings)) return usage_error(kOneOutput);
    } else if (arg == "--plot" || arg.rfind("--plot=", 0) == 0) {
      if (!value_of("--plot", value)) return usage_error(TESMERA_TR_NOOP("tesmera", "--plot にグラフの種類がありません。"));
      // The kind is checked before choose(), so a misspelt kind is reported even when another
      // output was already chosen.
      std::optional<ChartKind> kind = chart_kind_from_name(value);
      if (!kind) return usage_error(message(TESMERA_TR_NOOP("tesmera", "グラフの種類は scree、scores、biplot です: %1"), {value}));
      if (!choose(Output::plot)) return usage_error(kOneOutput);
      options.chart = *kind;
    } else if (arg == "--pc" || arg.rfind("--pc=", 0) == 0) {
      if (!value_of("--pc", value)) return usage_error(TESMERA_TR_NOOP("tesmera", "--pc に主成分の番号がありません。"));
      auto pair = parse_component_pair(value);
      // Equal numbers are refused because the two components are the two axes of the chart.
      // Whether the data has that many components cannot be known yet.
      if (!pair || pair->first == pair->second) {
        return usage_error(message(TESMERA_TR_NOOP("tesmera", "--pc は異なる二つの主成分の番号です (例: 1,2): %1"), {value}));
      }
      options.components = *pair;
      components_given = true;
    } else if (arg == "--components" || arg.rfind("--components=", 0) == 0) {
      if (!value_of("--components", value)) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "--components に主成分の数がありません。"));
      }
      // Up to the most variables any table may have; the data's own count is checked once
      // it is read.
      constexpr int kMostComponents = static_cast<int>(large::kMaxLargeVariables);
      const std::optional<int> count = whole_number(value);
      // The range test also covers zero and negative numbers, which whole_number lets through.
      if (!count || *count < 1 || *count > kMostComponents) {
        return usage_error(message(
            TESMERA_TR_NOOP("tesmera", "--components は 1 から %1 までの主成分の数です: %2"),
            {integer_to_text(kMostComponents), value}));
      }
      options.interpret_components = count;
    } else if (arg == "--rotate" || arg.rfind("--rotate=", 0) == 0) {
      if (!value_of("--rotate", value)) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "--rotate に回転の方法がありません。"));
      }
      // The value is compared exactly, case included, and only the fact that a rotation is wanted
      // is kept, since there is one method.
      if (value != "varimax") {
        return usage_error(
            message(TESMERA_TR_NOOP("tesmera", "回転の方法は varimax です: %1"), {value}));
      }
      options.rotate = true;
    } else if (arg == "--encoding" || arg.rfind("--encoding=", 0) == 0) {
      if (!value_of("--encoding", value)) return usage_error(TESMERA_TR_NOOP("tesmera", "--encoding に文字コードがありません。"));
      std::optional<TextEncoding> encoding = encoding_named(value);
      if (!encoding) return usage_error(message(TESMERA_TR_NOOP("tesmera", "文字コードは cp932 か utf-8 です: %1"), {value}));
      options.encoding = encoding;
    } else if (arg == "--json") {
      if (!choose(Output::json)) return usage_error(kOneOutput);
    } else if (arg == "--export" || arg.rfind("--export=", 0) == 0) {
      // Unlike --label, an empty name is refused here, so a non-empty export_file goes with every
      // accepted --export.
      if (!value_of("--export", value) || value.empty()) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "--export に書き出すファイルの名前がありません。"));
      }
      if (!choose(Output::spreadsheet)) return usage_error(kOneOutput);
      options.export_file = value;
    } else if (arg == "--table") {
      options.table = true;
    } else if (arg == "--divisor" || arg.rfind("--divisor=", 0) == 0) {
      if (!value_of("--divisor", value)) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "--divisor に除数がありません。"));
      }
      if (value != "m" && value != "m-1") {
        return usage_error(
            message(TESMERA_TR_NOOP("tesmera", "除数は m か m-1 です: %1"), {value}));
      }
      // The check above leaves two spellings, so anything but "m" here is "m-1". divisor_given
      // records that the option was typed, which the value cannot show because m is also the
      // default.
      options.divisor = value == "m" ? Divisor::m : Divisor::m_minus_one;
      options.divisor_given = true;
    } else if (arg == "--columns" || arg.rfind("--columns=", 0) == 0) {
      if (!value_of("--columns", value)) return usage_error(TESMERA_TR_NOOP("tesmera", "--columns に列の名前がありません。"));
      // Assigned before it is tested: a nullopt here means a malformed list, and the early return
      // keeps it from being taken for "not given".
      options.columns = column_names(value);
      if (!options.columns) {
        return usage_error(message(TESMERA_TR_NOOP("tesmera", "--columns は列の名前をコンマで区切って並べます (例: 身長,体重): %1"), {value}));
      }
    } else if (arg == "--label" || arg.rfind("--label=", 0) == 0) {
      // An empty name is the unnamed column's (R writes its row names under one).
      if (!value_of("--label", value)) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "--label に列の名前がありません。"));
      }
      options.label_column = value;
    } else if (arg == "--header" || arg.rfind("--header=", 0) == 0) {
      // A missing value leaves `value` empty, so one message serves for both a missing and a wrong
      // word.
      if (!value_of("--header", value) || (value != "yes" && value != "no")) {
        return usage_error(message(TESMERA_TR_NOOP("tesmera", "--header は yes か no です: %1"), {value}));
      }
      // The optional keeps three states: yes, no, and unset, which leaves the judgement to the
      // table reader.
      options.header = value == "yes";
    } else if (arg == "--no-label") {
      options.no_label = true;
    } else if (arg == "--group" || arg.rfind("--group=", 0) == 0) {
      if (!value_of("--group", value)) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "--group に列の名前がありません。"));
      }
      options.group_column = value;
    } else if (arg == "--scores" || arg.rfind("--scores=", 0) == 0) {
      if (!value_of("--scores", value) || value.empty()) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "--scores に得点を書くファイルの名前がありません。"));
      }
      options.scores_file = value;
    } else if (arg == "--threads" || arg.rfind("--threads=", 0) == 0) {
      if (!value_of("--threads", value)) return usage_error(TESMERA_TR_NOOP("tesmera", "--threads にスレッドの数がありません。"));
      unsigned count = 0;
      // Parsing into an unsigned makes from_chars refuse a minus sign, so "-1" is an error and
      // does not wrap to a huge count. Comparing `end` with the end of the text refuses "8x".
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (ec != std::errc() || end != value.data() + value.size() || count < 1 || count > 1024) {
        return usage_error(message(TESMERA_TR_NOOP("tesmera", "--threads は 1 から 1024 までの数です: %1"), {value}));
      }
      options.threads = count;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0) {
      // value_of matches one exact spelling, so it must be told which of the two was typed. "-" is
      // accepted as a value and means standard output.
      if (!value_of(arg == "-o" ? "-o" : "--output", value) || value.empty()) {
        return usage_error(TESMERA_TR_NOOP("tesmera", "-o に出力ファイルの名前がありません。"));
      }
      options.output_file = value;
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] == 'o') {
      options.output_file = arg.substr(2);  // -oFILE
    } else {
      return usage_error(message(TESMERA_TR_NOOP("tesmera", "不明なオプションです: %1"), {arg}));
    }
  }

  if (files.empty()) return usage_error(TESMERA_TR_NOOP("tesmera", "変量ファイルを指定してください。"));
  // The message names the second file, the first one too many.
  if (files.size() > 1) return usage_error(message(TESMERA_TR_NOOP("tesmera", "変量ファイルは一つだけ指定できます: %1"), {files[1]}));
  options.data_file = files.front();
  // With no output chosen, the default report stands; the checks below read options.output and so
  // must follow this line.
  if (chosen) options.output = *chosen;
  // The flag is needed because options.components holds 1,2 by default, so its value cannot tell
  // whether --pc was typed. With "--plot scree" the option is accepted.
  if (components_given && options.output != Output::plot) {
    return usage_error(TESMERA_TR_NOOP("tesmera", "--pc は --plot と一緒に指定します。"));
  }
  if ((options.interpret_components || options.rotate) && !interprets_components(options.output)) {
    return usage_error(TESMERA_TR_NOOP(
        "tesmera", "--components と --rotate は --loadings、--json、--export と一緒に指定します。"));
  }
  // Only an explicit K can be judged here: "--rotate varimax --components 1" is refused, while
  // without --components the number is settled later from the data.
  if (options.rotate && options.interpret_components && *options.interpret_components < 2) {
    return usage_error(
        message(TESMERA_TR_NOOP("tesmera", "--rotate には 2 個以上の主成分が必要です (--components %1)。"),
                  {integer_to_text(*options.interpret_components)}));
  }
  // The variables file keeps the divisor m; the variables listing and the report show the
  // exact run's own values, which are those of m.
  if (options.divisor_given && !options.table) {
    return usage_error(TESMERA_TR_NOOP("tesmera", "--divisor は --table と一緒に指定します。"));
  }
  // This also catches "--table --divisor m-1" with no output named, because the output is then the
  // report.
  if (options.divisor == Divisor::m_minus_one &&
      (options.output == Output::variables || options.output == Output::report)) {
    return usage_error(TESMERA_TR_NOOP(
        "tesmera", "--divisor m-1 は --listing、--plot、--check、--loadings、--json、--export と一緒に指定します。"));
  }
  // options.header is tested for being set, not for its value, so "--header no" counts as given
  // just as "yes" does.
  if (!options.table &&
      (options.columns || options.label_column || options.no_label || options.group_column ||
       options.header)) {
    return usage_error(TESMERA_TR_NOOP("tesmera", "--columns、--label、--no-label、--group は --table と一緒に指定します。"));
  }
  if (!options.table && !options.scores_file.empty()) {
    return usage_error(TESMERA_TR_NOOP("tesmera", "--scores は --table と一緒に指定します。"));
  }
  // The data listing runs no analysis, so it has no scores to write.
  if (!options.scores_file.empty() && options.output == Output::variables) {
    return usage_error(TESMERA_TR_NOOP("tesmera", "--scores は --variables と一緒には指定できません。"));
  }
  // One option names the label column and the other says to take none, so no order of precedence
  // is defined between them.
  if (options.label_column && options.no_label) {
    return usage_error(TESMERA_TR_NOOP("tesmera", "--label と --no-label は一緒に指定できません。"));
  }
  if (options.output == Output::spreadsheet) {
    // "-o -" is refused as well, since any non-empty output_file counts.
    if (!options.output_file.empty()) {
      return usage_error(TESMERA_TR_NOOP("tesmera", "--export はファイルに書くので、-o と一緒には指定できません。"));
    }
    // The ending is checked before any work is done on the data. Case does not matter, so
    // "Result.XLSX" passes.
    if (!ends_with_folded(options.export_file, ".xlsx") &&
        !ends_with_folded(options.export_file, ".csv")) {
      return usage_error(message(
          TESMERA_TR_NOOP("tesmera", "--export のファイル名の拡張子は .xlsx か .csv です: %1"),
          {options.export_file}));
    }
  }
  // Unlike the text outputs, a chart does not fall back to standard output by itself; that has to
  // be asked for with "-o -".
  if (options.output == Output::plot && options.output_file.empty()) {
    return usage_error(TESMERA_TR_NOOP("tesmera", "--plot には -o FILE.svg か -o FILE.png (標準出力には -o -) が必要です。"));
  }
  // "-" is exempt because it has no extension; finish_results then draws SVG.
  if (options.output == Output::plot && options.output_file != "-" &&
      !image_format_for_name(options.output_file)) {
    return usage_error(message(TESMERA_TR_NOOP("tesmera", "グラフのファイル名の拡張子は .svg か .png です: %1"), {options.output_file}));
  }
  parsed.action = Action::run;
  return parsed;
}

// The one place that decides which outputs carry an interpretation: parse_args uses it to allow
// --components and --rotate, and finish_results to compute one. An output added here gets both.
bool interprets_components(Output output) {
  return output == Output::loadings || output == Output::json || output == Output::spreadsheet;
}

TextEncoding output_encoding(const Options& options) {
  // An explicit --encoding wins for every output; the default depends on the output kind only when
  // none was given.
  if (options.encoding) return *options.encoding;
  return options.output == Output::report ? TextEncoding::cp932 : TextEncoding::utf8;
}

std::string help_text() {
  // The adjacent literals join into one string, so each line needs its own "\n". Option names,
  // accepted values and defaults are written out by hand here and must be changed together with
  // parse_args.
  return TESMERA_TR_NOOP("tesmera", "使い方: tesmera-cli [--correlation] [--report | --listing | --variables]\n"
         "                   [--encoding cp932|utf-8] [-o FILE] DATAFILE\n"
         "       tesmera-cli [--correlation] --plot scree|scores|biplot [--pc I,J]\n"
         "                   -o FILE.svg|FILE.png DATAFILE\n"
         "       tesmera-cli [--correlation] --check DATAFILE\n"
         "       tesmera-cli [--correlation] --loadings [--components K] [--rotate varimax]\n"
         "                   [-o FILE] DATAFILE\n"
         "       tesmera-cli [--correlation] --json [--components K] [--rotate varimax]\n"
         "                   [-o FILE] DATAFILE\n"
         "       tesmera-cli [--correlation] --export FILE.xlsx|FILE.csv [--components K]\n"
         "                   [--rotate varimax] DATAFILE\n"
         "       tesmera-cli --table [--columns NAME,...] [--label NAME | --no-label]\n"
         "                   [--group NAME] [--header yes|no] [--scores FILE.csv]\n"
         "                   [--threads N] [--quiet]\n"
         "                   [その他のオプション] TABLEFILE\n"
         "       tesmera-cli --help | --version\n"
         "\n"
         "変量ファイル DATAFILE を読み、主成分分析の結果を書き出します。\n"
         "DATAFILE が - のときは標準入力から読みます。\n"
         "--table のときは、見出しの行と一行に一つのサンプルを持つ表 TABLEFILE (CSV、TSV、\n"
         "セミコロン区切り。UTF-8 か cp932) を読みます。TABLEFILE が - のときも標準入力です。\n"
         "\n"
         "  --correlation    相関行列で分析する (既定は分散共分散行列)\n"
         "  --report         結果レポートを書く (既定。文字コードの既定は cp932)\n"
         "  --listing        解の確認の一覧を書く (文字コードの既定は utf-8)\n"
         "  --variables      変量確認の一覧を書く (分析はしない。文字コードの既定は utf-8)\n"
         "  --encoding ENC   出力の文字コード: cp932 または utf-8\n"
         "  -o FILE          FILE に書く (既定は標準出力。FILE が - のときも標準出力)\n"
         "  --plot KIND      グラフを FILE に描く: scree (スクリープロット)、scores (主成分得点)、\n"
         "                   biplot (バイプロット)。FILE の拡張子 .svg か .png で形式が決まる。\n"
         "                   -o - のときは SVG を標準出力に書く\n"
         "  --pc I,J         scores と biplot で描く二つの主成分 (既定は 1,2)\n"
         "  --check          結果の精度の表を書く (残差、直交性、固有値の和と対角和など)\n"
         "  --loadings       負荷量 (固有ベクトル × √固有値) の表 (分散共分散行列のときは変数と\n"
         "                   主成分の相関の表も)、カイザー基準・平行分析・累積寄与率 80% による\n"
         "                   残す主成分の数、最初の K 個の主成分の共通性を書く\n"
         "  --components K   共通性と回転に使う主成分の数 (1 から変数の数まで。既定は平行分析\n"
         "                   による数。--loadings、--json、--export で使う)\n"
         "  --rotate varimax 最初の K 個 (2 個以上) の負荷量をバリマックス回転 (カイザーの\n"
         "                   正規化つき) し、回転後の負荷量、回転行列、二乗和、反復回数を書く\n"
         "  --json           結果を一つの JSON オブジェクトで書く (UTF-8。変数名とサンプル名、\n"
         "                   負荷量、共通性、残す主成分の数つき)\n"
         "  --export FILE    結果を表計算用に FILE に書く: .xlsx (シートごとに表) か .csv\n"
         "                   (BOM つき UTF-8、表を順に並べる)。負荷量などの表も含む\n"
         "  --table          DATAFILE を表として読む\n"
         "  --columns LIST   変数にする列の名前をコンマ区切りで (既定は数値の列すべて)\n"
         "  --label NAME     サンプル名にする列 (既定は、名前のない先頭の列が 1, 2, 3, ... の\n"
         "                   行番号ならその列、でなければ値がすべて異なる最初の文字の列。\n"
         "                   NAME が \"\" のときは名前のない列)\n"
         "  --no-label       サンプル名を列から取らない (データの行番号になる)\n"
         "  --group NAME     グループにする列\n"
         "  --header yes|no  1行目が見出しかどうか (既定は表から判断する)\n"
         "                   変数に欠損値 (空、NA、NaN、nan、N/A、NULL、#N/A) のある行は除き、\n"
         "                   その行番号を標準エラーに書く。桁区切りのある数値 (1,234) は数値と\n"
         "                   して読まず、その列を知らせる\n"
         "  --scores FILE    残ったすべての行の主成分得点を CSV の FILE に書く (表の大きさに\n"
         "                   よらない)\n"
         "  --threads N      大きな表を N スレッドで読む (既定は使える CPU の数)\n"
         "  --quiet          大きな表を読む間の進み具合を標準エラーに書かない\n"
         "  --help           この説明を表示する\n"
         "  --version        バージョンを表示する\n"
         "\n"
         "終了コード: 0 成功、1 分析できない、2 使い方の誤り、3 ファイルのエラー\n");
}

std::string help_divisor_text() {
  return TESMERA_TR_NOOP("tesmera", "\n"
         "表の分散の除数:\n"
         "  --divisor m|m-1  表の分散と共分散をサンプル数 m (既定) か m - 1 (R の prcomp や\n"
         "                   SPSS と同じ) で割る。--table のときだけ。m-1 は結果レポートと\n"
         "                   変量確認の一覧 (--report、--variables) には使えない\n");
}

std::string version_text() {
  // Minor and revision are joined with no dot between them: 1, 0 and 0 give "1.00", and 1, 2 and 3
  // give "1.23".
  return std::string(kProgramTitle) + " " + integer_to_text(kVersionMajor) + "." +
         integer_to_text(kVersionMinor) + integer_to_text(kVersionRevision);
}

}  // namespace tesmera::cli
