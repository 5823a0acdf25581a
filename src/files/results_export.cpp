/*
 * Turns a results record into a list of named tables and writes that list as CSV text or as an
 * Excel workbook. results_tables makes all the wording and layout decisions once, so both formats
 * carry the same tables in the same order; the writers know only names, headers and cells that
 * hold a string or a double. write_tables_export picks the format from the path's ending. The
 * workbook is first built in a scratch folder and read back, so in both formats save_file alone
 * touches the user's path. Numbers that are not finite become empty cells in either format.
 */
#include "files/results_export.h"

#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "core/table_index.h"
#include "files/file_errors.h"
#include "files/results_listing.h"

namespace tesmera {

namespace {

// The words of the tables in one language.
class Words {
 public:
  // Keeps a reference, not a copy, so the Texts must outlive this object. results_tables makes one
  // for the length of a single call and passes it down by reference.
  explicit Words(const Texts& texts) : texts_(texts) {}
  std::string operator()(const char* text) const { return texts_.translated(text); }
  std::string operator()(const Message& message) const { return texts_.rendered(message); }
  // k counts from 1 here and in rotated, so callers with a loop from 0 pass k + 1.
  std::string component(std::size_t k) const { return texts_.rendered(component_ordinal(k)); }
  std::string rotated(std::size_t k) const {
    return texts_.rendered(message(TESMERA_TR_NOOP("tesmera", "回転後の第%1主成分"),
                                   {integer_to_text(static_cast<long long>(k))}));
  }
  const Texts& texts() const { return texts_; }

 private:
  const Texts& texts_;
};

// Rows 4, 9 and 17 give "4, 9, 17". If 1200 rows were left out and only those three are held, the
// result is "1200 行 (最初の 3 行: 4, 9, 17)". With no excluded rows the text is empty.
std::string excluded_text(const Results& r, const Words& words) {
  std::string text;
  for (std::uint64_t row : r.excluded_rows) {
    if (!text.empty()) text += ", ";
    text += std::to_string(row);
  }
  // The results keep the first rows only: say how many there were.
  if (r.excluded_count > r.excluded_rows.size()) {
    text = words(message(TESMERA_TR_NOOP("tesmera", "%1 行 (最初の %2 行: %3)"),
                         {std::to_string(r.excluded_count),
                          std::to_string(r.excluded_rows.size()), text}));
  }
  return text;
}

// The last row of a score table that holds a sample of the rows.
void add_sample_note(ExportTable& table, const Results& r, const Words& words) {
  // A complete table needs no note. Otherwise the caller must have added its score rows already,
  // since the note has to come last.
  if (r.scores.complete) return;
  std::string note = sample_note(r, words.texts());
  if (!r.scores.streamed_to.empty()) {
    note += words(message(TESMERA_TR_NOOP("tesmera", "全行の得点は %1 にあります。"),
                          {r.scores.streamed_to}));
  }
  table.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "注")), note});
}

// A table of the held rows' scores: label, group (with groups), then one column per heading.
ExportTable score_table(const Results& r, std::string name, std::vector<std::string> headings,
                        const std::function<double(std::size_t, std::size_t)>& value,
                        const Words& words) {
  // The header opens with an empty cell, which stands above the labels.
  ExportTable table{std::move(name), {""}, {}};
  if (r.has_groups) table.header.push_back(words(TESMERA_TR_NOOP("tesmera", "グループ")));
  for (std::string& heading : headings) table.header.push_back(std::move(heading));
  // The count is taken back from the header because the headings have been moved into it. Three
  // headings with groups make a header of 5 cells, and 5 - 2 gives the 3 value columns; without
  // groups it is 4 - 1.
  const std::size_t columns = table.header.size() - (r.has_groups ? 2 : 1);
  for (std::size_t i = 0; i < r.scores.size(); ++i) {
    std::vector<ExportCell> row{r.scores.labels[i]};
    if (r.has_groups) row.emplace_back(r.scores.groups[i]);
    // value is called with both the row and the column counted from 0.
    for (std::size_t k = 0; k < columns; ++k) row.emplace_back(value(i, k));
    table.rows.push_back(std::move(row));
  }
  add_sample_note(table, r, words);
  return table;
}

// Appends to `tables` in a fixed order: loadings, correlations (covariance kind only),
// communalities, retention counts, then the rotated loadings, the rotation matrix and the rotated
// scores. The two early returns near the end rely on that order, as each leaves out only what
// comes after it.
void add_interpretation_tables(std::vector<ExportTable>& tables, const Results& r,
                               const Interpretation& interpretation, const Words& words) {
  const Loadings& loadings = interpretation.loadings;
  const int n = loadings.var_count;
  // Shared by the loadings and the correlations, which have the same shape: one row per variable
  // and one column per component.
  auto loading_table = [&](std::string name, const ComponentMatrix& table) {
    ExportTable out{std::move(name), {""}, {}};
    for (int k = 1; k <= loadings.component_count; ++k) out.header.push_back(words.component(ix(k)));
    for (int v = 1; v <= n; ++v) {
      // The matrices count variables from 1 but variable_names counts from 0, hence v - 1 for the
      // name and v for the values. Variable 1 takes name 0 and matrix row 1.
      std::vector<ExportCell> row{r.variable_names[ix(v - 1)]};
      for (int k = 1; k <= loadings.component_count; ++k) row.emplace_back(table[ix(v)][ix(k)]);
      out.rows.push_back(std::move(row));
    }
    return out;
  };
  const std::string note = words(TESMERA_TR_NOOP("tesmera", "注"));
  // Kept in a variable of its own, rather than pushed at once, so that the notes on zeroed
  // components can be added beneath its rows.
  ExportTable loading = loading_table(words(TESMERA_TR_NOOP("tesmera", "負荷量")), loadings.value);
  for (int k = 1; k <= loadings.component_count; ++k) {
    if (loadings.zeroed[ix(k)]) {
      loading.rows.push_back(
          {note, words(message(TESMERA_TR_NOOP("tesmera", "第%1主成分 の固有値は負 (丸めの誤差) なので、負荷量を 0 としました。"),
                               {integer_to_text(k)}))});
    }
  }
  tables.push_back(std::move(loading));
  // For the correlation matrix the loadings already are these correlations, so a second table
  // would repeat the first.
  if (interpretation.matrix_kind != kCorrelation) {
    tables.push_back(loading_table(words(TESMERA_TR_NOOP("tesmera", "変数と主成分の相関")),
                                   loadings.correlation));
  }

  const int kept = interpretation.components;
  const std::string span =
      kept == 1 ? words(TESMERA_TR_NOOP("tesmera", "共通性 (第1主成分)"))
                : words(message(TESMERA_TR_NOOP("tesmera", "共通性 (第1〜第%1主成分)"),
                                {std::to_string(kept)}));
  ExportTable communality{words(TESMERA_TR_NOOP("tesmera", "共通性")), {"", span}, {}};
  for (int v = 1; v <= n; ++v) {
    communality.rows.push_back({r.variable_names[ix(v - 1)], interpretation.communalities[ix(v)]});
  }
  tables.push_back(std::move(communality));

  const RetentionCounts& counts = interpretation.retention;
  ExportTable retention{words(TESMERA_TR_NOOP("tesmera", "残す主成分の数")),
                        {"", words(TESMERA_TR_NOOP("tesmera", "主成分の数"))},
                        {}};
  const std::string parallel = words(TESMERA_TR_NOOP("tesmera", "平行分析"));
  // A cell holds either a string or a double, so the counts are cast to double and reach the sheet
  // as numbers that can be calculated with.
  retention.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "カイザー基準")), static_cast<double>(counts.kaiser)});
  // The optional is tested for presence, so a count of 0 is still written as a number. Without a
  // count the cell holds the reason as text, chosen by parallel_unavailable.
  if (counts.parallel) {
    retention.rows.push_back({parallel, static_cast<double>(*counts.parallel)});
  } else {
    retention.rows.push_back({parallel, words(interpretation.parallel_unavailable
                                                  ? TESMERA_TR_NOOP("tesmera", "なし (大きな表では計算しません)")
                                                  : TESMERA_TR_NOOP("tesmera", "線を描けませんでした"))});
  }
  retention.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "累積寄与率 80% 以上")), static_cast<double>(counts.cumulative80)});
  retention.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "使う主成分の数")), static_cast<double>(kept)});
  tables.push_back(std::move(retention));

  // With no rotation, or one that had nothing to rotate, the remaining tables would have no
  // columns.
  if (!interpretation.rotation || interpretation.rotation->status == VarimaxStatus::no_data) return;
  const VarimaxResult& rotation = *interpretation.rotation;
  const int k = rotation.component_count;
  ExportTable rotated{words(TESMERA_TR_NOOP("tesmera", "バリマックス回転")), {""}, {}};
  for (int j = 1; j <= k; ++j) rotated.header.push_back(words.rotated(ix(j)));
  for (int v = 1; v <= n; ++v) {
    std::vector<ExportCell> row{r.variable_names[ix(v - 1)]};
    for (int j = 1; j <= k; ++j) row.emplace_back(rotation.rotated.at(v, j));
    rotated.rows.push_back(std::move(row));
  }
  // Both rows are collected in one pass over the components and added after the variables, so each
  // sum and share stands under the component it belongs to.
  std::vector<ExportCell> squares{words(TESMERA_TR_NOOP("tesmera", "二乗和"))};
  std::vector<ExportCell> shares{words(TESMERA_TR_NOOP("tesmera", "寄与率"))};
  for (int j = 1; j <= k; ++j) {
    squares.emplace_back(rotation.sums_of_squares[ix(j)]);
    shares.emplace_back(rotation.shares[ix(j)]);
  }
  rotated.rows.push_back(std::move(squares));
  rotated.rows.push_back(std::move(shares));
  rotated.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "反復回数")), static_cast<double>(rotation.iterations)});
  rotated.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "開始点の数")), static_cast<double>(rotation.starts)});
  rotated.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "最大に達した開始点")), static_cast<double>(rotation.starts_at_best)});
  rotated.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "収束")),
                          words(rotation.status == VarimaxStatus::converged
                                    ? TESMERA_TR_NOOP("tesmera", "収束しました")
                                    : TESMERA_TR_NOOP("tesmera", "反復の上限に達しました"))});
  tables.push_back(std::move(rotated));

  ExportTable matrix{words(TESMERA_TR_NOOP("tesmera", "回転行列")), {""}, {}};
  for (int j = 1; j <= k; ++j) matrix.header.push_back(words.rotated(ix(j)));
  // Rows are the unrotated components and columns the rotated ones; k is the number of both, so
  // the row index has a name of its own.
  for (int row_k = 1; row_k <= k; ++row_k) {
    std::vector<ExportCell> row{words.component(ix(row_k))};
    for (int j = 1; j <= k; ++j) row.emplace_back(rotation.rotation[ix(row_k)][ix(j)]);
    matrix.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(matrix));

  // The rotated scores of the rows the results hold (none held: no table).
  if (interpretation.rotated_scores.size() != r.scores.size() || r.scores.size() == 0) return;
  std::vector<std::string> headings;
  for (int j = 1; j <= k; ++j) headings.push_back(words.rotated(ix(j)));
  // The lambda indexes rotated_scores by held row and component, both from 0. The size test above
  // makes each held row have its entry there.
  tables.push_back(score_table(r, words(TESMERA_TR_NOOP("tesmera", "回転後の主成分得点")), std::move(headings),
                               [&](std::size_t i, std::size_t j) {
                                 return interpretation.rotated_scores[i][j];
                               },
                               words));
}

// KMO overall (with Kaiser's reading) and per variable, then Bartlett's test; or why not.
ExportTable adequacy_table(const Results& r, const Words& words) {
  ExportTable table{words(TESMERA_TR_NOOP("tesmera", "標本の妥当性")), {"", "KMO"}, {}};
  const SamplingAdequacy& adequacy = r.adequacy;
  // When the measures could not be computed, the table keeps its name and header but has one row,
  // which gives the reason, so a reader still finds the section.
  if (!adequacy.computed()) {
    table.rows.push_back({words(adequacy_refusal(adequacy))});
    return table;
  }
  table.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "全体")), adequacy.kmo, words(kmo_reading(adequacy.kmo))});
  // Stops at the shorter of the two lists, so neither a missing name nor a missing value is read.
  for (std::size_t v = 0; v < adequacy.kmo_each.size() && v < r.variable_names.size(); ++v) {
    table.rows.push_back({r.variable_names[v], adequacy.kmo_each[v]});
  }
  table.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "バートレットの球面性検定 χ²")), adequacy.bartlett.chisq});
  table.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "自由度")), adequacy.bartlett.df});
  table.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "p 値")), adequacy.bartlett.p});
  return table;
}

}  // namespace

// The first six tables are made for any results; those of the interpretation follow only when one
// is given. Callers may pass nullptr for it.
std::vector<ExportTable> results_tables(const Results& r, const Interpretation* interpretation,
                                        const Texts& texts) {
  const Words words(texts);
  const std::size_t n = r.n;
  // Serves twice: as a value in the summary and as the name of the matrix table.
  const std::string kind = words(r.correlation ? TESMERA_TR_NOOP("tesmera", "相関行列")
                                               : TESMERA_TR_NOOP("tesmera", "分散共分散行列"));
  std::vector<ExportTable> tables;

  // The summary has no header. Both writers test for that and start directly with its rows,
  // instead of leaving an empty line.
  ExportTable summary{words(TESMERA_TR_NOOP("tesmera", "概要")), {}, {}};
  summary.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "行列種別")), kind});
  summary.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "説明変量")), static_cast<double>(n)});
  summary.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "サンプル")), static_cast<double>(r.sample_count)});
  summary.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "分散の除数")), std::string(divisor_name(r.divisor_kind))});
  summary.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "行列式")), r.determinant});
  // The names go side by side in one row, each in its own cell, so a name that contains a comma
  // stays whole.
  std::vector<ExportCell> variable_row{words(TESMERA_TR_NOOP("tesmera", "変数名"))};
  for (const std::string& name : r.variable_names) variable_row.emplace_back(name);
  summary.rows.push_back(std::move(variable_row));
  summary.rows.push_back({words(TESMERA_TR_NOOP("tesmera", "欠損値で除いた行")), excluded_text(r, words)});
  tables.push_back(std::move(summary));

  ExportTable matrix{kind, {""}, {}};
  for (const std::string& name : r.variable_names) matrix.header.push_back(name);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<ExportCell> row{r.variable_names[i]};
    for (std::size_t j = 0; j < n; ++j) row.emplace_back(r.dispersion_at(i, j));
    matrix.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(matrix));

  ExportTable values{words(TESMERA_TR_NOOP("tesmera", "固有値")),
                     {"", words(TESMERA_TR_NOOP("tesmera", "固有値")),
                      words(TESMERA_TR_NOOP("tesmera", "寄与率")),
                      words(TESMERA_TR_NOOP("tesmera", "累積寄与率"))},
                     {}};
  for (std::size_t k = 0; k < n; ++k) {
    // The arrays count from 0 and the displayed ordinal from 1, so eigenvalues[0] is labelled as
    // the first component.
    values.rows.push_back({words.component(k + 1), r.eigenvalues[k], r.contributions[k], r.cumulative[k]});
  }
  tables.push_back(std::move(values));

  std::vector<std::string> headings;
  for (std::size_t k = 0; k < n; ++k) headings.push_back(words.component(k + 1));
  ExportTable vectors{words(TESMERA_TR_NOOP("tesmera", "固有ベクトル")), {""}, {}};
  // The headings are copied here because the score table below still needs them.
  for (const std::string& heading : headings) vectors.header.push_back(heading);
  for (std::size_t v = 0; v < n; ++v) {
    std::vector<ExportCell> row{r.variable_names[v]};
    for (std::size_t k = 0; k < n; ++k) row.emplace_back(r.vector(v, k));
    vectors.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(vectors));

  // This moves the headings away, so it has to come after the eigenvector table has copied them;
  // nothing below may use them.
  tables.push_back(score_table(r, words(TESMERA_TR_NOOP("tesmera", "主成分得点")), std::move(headings),
                               [&](std::size_t i, std::size_t k) { return r.score(i, k); }, words));
  tables.push_back(adequacy_table(r, words));
  if (interpretation != nullptr) add_interpretation_tables(tables, r, *interpretation, words);
  return tables;
}

namespace {

// Text is quoted where needed and guarded by append_csv_field, while numbers go out as they are.
// Keeping the two kinds apart is what lets a negative number stay a plain number.
void append_csv_row(std::string& out, const std::vector<ExportCell>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    if (const auto* text = std::get_if<std::string>(&cells[i])) {
      append_csv_field(out, *text);
    } else {
      append_csv_number(out, std::get<double>(cells[i]));
    }
  }
  out += "\r\n";
}

}  // namespace

void append_csv_number(std::string& out, double value) {
  // Infinity and NaN have no form in CSV that spreadsheets agree on, so the field stays empty; the
  // commas around it still keep the columns in place.
  if (!std::isfinite(value)) return;
  std::array<char, 40> buf{};
  // to_chars ignores the locale, so the decimal mark is a point whatever the system's settings,
  // and a comma can never split the number into two fields. It gives the shortest text that reads
  // back as the same double: 0.1 is written "0.1". That form fits easily into the 40 characters.
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value).ptr;
  out.append(buf.data(), end);
}

// True when the first character is one that can make a spreadsheet calculate the cell, unless the
// whole field is a plain number. An empty field gives false.
bool csv_text_starts_formula(std::string_view field) {
  if (field.empty() || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) {
    return false;
  }
  // A text that is a number as it stands ("-3", "+1.5e3") is read as that number, not run.
  double value = 0.0;
  const char* end = field.data() + field.size();
  // from_chars does not accept a leading plus, so that one character is skipped: "+1.5e3" is
  // parsed from "1.5e3".
  const auto [ptr, ec] = std::from_chars(field.data() + (field.front() == '+' ? 1 : 0), end, value);
  // The number must reach the end of the field: "-3" is a number, but "-3+A1" stops at the second
  // sign and counts as a formula. The tests on field[1] catch a doubled sign: in "+-3" the skipped
  // plus leaves "-3", which would parse, yet the field is not a plain number.
  return !(ec == std::errc{} && ptr == end && field.size() > 1 && field[1] != '-' &&
           field[1] != '+');
}

void append_csv_field(std::string& out, std::string_view field) {
  // A spreadsheet runs a cell that starts like a formula (=HYPERLINK(...), +cmd|..., @SUM(...));
  // a leading apostrophe makes it the text it is, as the spreadsheets themselves write it.
  const bool neutralised = csv_text_starts_formula(field);
  // Without a comma, quote or line break the field needs no quotes; the apostrophe, if due, simply
  // goes in front.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (neutralised) out += '\'';
    out += field;
    return;
  }
  // The apostrophe goes inside the quotes, so that it is part of the value, and each quote within
  // the text is doubled. The field =A1,"x" becomes "'=A1,""x""" in the output.
  out += '"';
  if (neutralised) out += '\'';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string results_csv_text(const Results& results, const Interpretation* interpretation,
                             const Texts& texts) {
  return tables_csv_text(results_tables(results, interpretation, texts));
}

std::string tables_csv_text(const std::vector<ExportTable>& tables) {
  // The UTF-8 byte order mark, by which spreadsheets recognise the encoding; without it they may
  // read the Japanese text in the system's code page.
  std::string out = "\xEF\xBB\xBF";
  bool first = true;
  for (const ExportTable& table : tables) {
    // An empty line separates the tables, each of which begins with its name alone in a row. The
    // first has none before it, so the name directly follows the byte order mark.
    if (!first) out += "\r\n";
    first = false;
    append_csv_row(out, {table.name});
    if (!table.header.empty()) {
      append_csv_row(out, std::vector<ExportCell>(table.header.begin(), table.header.end()));
    }
    for (const auto& row : table.rows) append_csv_row(out, row);
  }
  return out;
}

namespace {

// A private folder in the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  // mkdtemp replaces the X's in the given buffer with a unique ending and creates the folder for
  // this user only. On failure path_ stays empty, which is how valid() tells.
  ScratchFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "tesmera-export-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor; a folder
    // that cannot be removed is left behind.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // Two objects with the same path would have the first one destroyed delete the folder under the
  // other, so copying is ruled out.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A name a workbook takes for a sheet: none of : \ / ? * [ ], at most 31 characters (a
// translated name may be longer), and not one already taken.
std::string sheet_name(std::string_view name, const std::vector<std::string>& taken) {
  constexpr std::size_t kLongest = 31;
  // Copies at most `characters` whole UTF-8 characters and puts a space in place of each one a
  // sheet name may not contain. Counting characters instead of bytes matters here: 31 Japanese
  // characters take 93 bytes and still fit.
  auto cut = [](std::string_view text, std::size_t characters) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size() && count < characters; ++count) {
      const auto lead = static_cast<unsigned char>(text[i]);
      // The first byte of a UTF-8 character tells its length: 固 begins with 0xE5, so three bytes
      // are taken together and no character is split.
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      std::string_view piece = text.substr(i, length);
      out += piece.find_first_of(":\\/?*[]") == std::string_view::npos ? std::string(piece) : " ";
      i += length;
    }
    return out;
  };
  std::string base = cut(name, kLongest);
  std::string candidate = base;
  // A repeated name gets " (2)", then " (3)" and so on until it is free. The base is shortened to
  // make room: with the 4 characters of " (2)", 27 of a 31-character name remain and the total is
  // 31 again. The suffix is ASCII, so its size in bytes is its length in characters.
  for (int n = 2; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    candidate = cut(base, kLongest - suffix.size()) + suffix;
  }
  return candidate;
}

}  // namespace

// Returns text of at most kMaxXlsxCellCharacters characters. One of exactly that length comes back
// unchanged; one character more, and it is cut to the limit less one, with the ellipsis as the
// last character.
std::string xlsx_cell_text(std::string_view text) {
  // Characters are counted as the library counts them: every byte that does not continue one.
  auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t characters = 0;
  std::size_t keep = 0;  // bytes of the first kMaxXlsxCellCharacters - 1 characters
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_character(text[i])) continue;
    // Notes where the last permitted character starts, before it is known whether the text is too
    // long. If one more than the limit turns up, cutting here leaves just the place the ellipsis
    // needs.
    if (characters == kMaxXlsxCellCharacters - 1) keep = i;
    if (++characters > kMaxXlsxCellCharacters) {
      // Too long for a cell: cut where a character starts, and say that it was cut.
      return std::string(text.substr(0, keep)) + "\u2026";
    }
  }
  return std::string(text);
}

namespace {

// The rows a worksheet holds, the header's included.
constexpr std::size_t kSheetRows = 1048576;

// A table longer than a sheet holds ends, in its last row, in a note that says so; the CSV
// export keeps every row.
bool write_sheet(lxw_workbook* workbook, const ExportTable& table, std::vector<std::string>& taken,
                 const Texts& texts) {
  // The name is recorded before the sheet is made, so that the tables after this one avoid it.
  taken.push_back(sheet_name(table.name, taken));
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, taken.back().c_str());
  if (sheet == nullptr) return false;
  lxw_row_t row = 0;
  if (!table.header.empty()) {
    for (std::size_t c = 0; c < table.header.size(); ++c) {
      // An empty heading, such as the one above the labels, leaves its cell unwritten; c still
      // advances, so the other headings keep their columns.
      if (table.header[c].empty()) continue;
      if (worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c),
                                 xlsx_cell_text(table.header[c]).c_str(), nullptr) != LXW_NO_ERROR) {
        return false;
      }
    }
    ++row;
  }
  // With a header, 1048575 rows are left. A table of 1100000 rows is then cut to 1048574, one less
  // than the room, because the last row goes to the note; a table that fills the room exactly is
  // written whole.
  const std::size_t room = kSheetRows - row;
  const bool cut = table.rows.size() > room;
  const std::size_t shown = cut ? room - 1 : table.rows.size();
  for (std::size_t r = 0; r < shown; ++r) {
    const auto& cells = table.rows[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      lxw_error rc = LXW_NO_ERROR;
      if (const auto* text = std::get_if<std::string>(&cells[c])) {
        if (text->empty()) continue;
        // Always a string cell, never a formula, whatever the text starts with.
        // A label or name longer than a cell holds is cut with a mark rather than the whole
        // workbook refused: the CSV export and the JSON keep it whole.
        rc = worksheet_write_string(sheet, row, col, xlsx_cell_text(*text).c_str(), nullptr);
      } else if (double value = std::get<double>(cells[c]); std::isfinite(value)) {
        // A value that is not finite leaves rc unchanged and the cell empty, as in the CSV, and
        // the following cells keep their columns.
        rc = worksheet_write_number(sheet, row, col, value, nullptr);
      }
      if (rc != LXW_NO_ERROR) return false;
    }
    ++row;
  }
  if (cut) {
    // `row` now points just below the last row shown, which is the last row of the sheet. The note
    // gives the sheet's limit and the number of table rows that made it in.
    const std::string note = texts.rendered(message(
        TESMERA_TR_NOOP("tesmera", "シートに入るのは %1 行までなので、ここまでの %2 行です。すべての行は CSV の書き出しにあります。"),
        {std::to_string(kSheetRows), std::to_string(shown)}));
    if (worksheet_write_string(sheet, row, 0, texts.translated(TESMERA_TR_NOOP("tesmera", "注")).c_str(),
                               nullptr) != LXW_NO_ERROR ||
        worksheet_write_string(sheet, row, 1, note.c_str(), nullptr) != LXW_NO_ERROR) {
      return false;
    }
  }
  return true;
}

// Builds the workbook in a scratch folder, reads it back as bytes and passes them to save_file. A
// failure while building therefore leaves the user's file as it was. Returns 0 or a file error
// code; trouble with the scratch folder or the library gives the general one.
int write_tables_xlsx(const std::string& path, const std::vector<ExportTable>& tables,
                      const SaveOptions& save_options, const Texts& texts) {
  if (path.empty()) return kErrBadFileName;
  // Declared before the workbook and destroyed on return, so the folder exists as long as the
  // library works in it and until the bytes have been read back.
  ScratchFolder scratch;
  if (!scratch.valid()) return kErrGeneral;
  const std::string built = scratch.path() + "/results.xlsx";

  lxw_workbook_options options{};
  // The options hold only a pointer, so the string in `scratch` must stay alive until the workbook
  // is closed. The library's own temporary files go into the same folder and disappear with it.
  options.tmpdir = const_cast<char*>(scratch.path().c_str());  // the library does not write it
  lxw_workbook* workbook = workbook_new_opt(built.c_str(), &options);
  if (workbook == nullptr) return kErrGeneral;
  bool sheets_ok = true;
  std::vector<std::string> taken;
  for (const ExportTable& table : tables) {
    if (!write_sheet(workbook, table, taken, texts)) {
      sheets_ok = false;
      // Leaves the loop instead of the function, because the workbook still has to be closed below
      // to be freed.
      break;
    }
  }
  // Closing writes the file and frees the workbook, whatever happened before.
  const lxw_error closed = workbook_close(workbook);
  // Checked after closing, since most write errors, such as a full disk, may show up only when the
  // file is put together.
  if (!sheets_ok || closed != LXW_NO_ERROR) return kErrGeneral;

  std::ifstream in(built, std::ios::binary);
  if (!in) return kErrGeneral;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return kErrGeneral;
  // Only here is the user's path written, under the caller's save options; the result of save_file
  // is passed on as it is.
  return save_file(path, bytes, save_options);
}

}  // namespace

// Writes a workbook whatever ending the path has, while write_results_export lets the ending
// decide.
int write_results_xlsx(const std::string& path, const Results& results,
                       const SaveOptions& options, const Interpretation* interpretation,
                       const Texts& texts) {
  return write_tables_xlsx(path, results_tables(results, interpretation, texts), options, texts);
}

int write_results_export(const std::string& path, const Results& results,
                         const SaveOptions& options, const Interpretation* interpretation,
                         const Texts& texts) {
  return write_tables_export(path, results_tables(results, interpretation, texts), options, texts);
}

int write_tables_export(const std::string& path, const std::vector<ExportTable>& tables,
                        const SaveOptions& options, const Texts& texts) {
  // Compares the end of the path without regard to ASCII case. Only the path's letters are
  // lowered, so the suffix must be given in lower case: "Report.XLSX" matches ".xlsx". The length
  // test keeps the iterator from moving before the start of a short path.
  auto ends_with = [&](std::string_view suffix) {
    if (path.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
                      });
  };
  if (ends_with(".xlsx")) return write_tables_xlsx(path, tables, options, texts);
  if (ends_with(".csv")) return save_file(path, tables_csv_text(tables), options);
  // Any other ending is refused before anything is written, rather than a format being picked for
  // the user.
  return kErrBadFileName;
}

}  // namespace tesmera
