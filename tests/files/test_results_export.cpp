#include "files/results_export.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/interpretation.h"
#include "core/table_index.h"
#include "files/file_errors.h"
#include "files/scores_csv.h"
#include "files/table_reader.h"
#include "files_support.h"
#include "results/results_from_state.h"

namespace tesmera {
namespace {

// A 1-based table index as the arrays take it.

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;
using Json = nlohmann::json;
using Strings = std::vector<std::string>;

// The results record of a state, as the exact path builds it.
Results of(const AnalysisState& state, const DataNames& names) {
  return results_from_state(state, JacobiDiagnostics{}, names);
}

// The numbers and the names that belong to them travel together, since row i of the state takes
// its label from position i - 1 of the names.
struct Analysed {
  std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
  DataNames names;
};

// Labels and names that need quoting in a CSV file, a group column and a row left out.
Analysed analysed() {
  Analysed a;
  ColumnChoice choice;
  choice.group_column = 4;
  TableError e = read_table_text(
      "name,\"体重,kg\",身長,年齢,組\n"
      "\"O\"\"Neil, Pat\",60.5,170.25,31,A\n"
      "\"two\nlines\",55,165,40,B\n"
      "=1+1,72.75,181,28,A\n"
      "佐藤,48.5,155.5,52,B\n"
      "Lee,66,NA,45,A\n",
      {}, choice, *a.state, a.names);
  EXPECT_TRUE(e.ok()) << e.message();
  EXPECT_EQ(run_analysis(*a.state, false).outcome, AnalysisOutcome::done);
  return a;
}

// A cell as the layout promises it: blank, a text or a number.
using Cell = std::variant<std::monostate, std::string, double>;
// Row 0 is the header, as the reader script returns it; an ExportTable keeps its header apart from
// its rows.
struct Sheet {
  std::string name;
  std::vector<std::vector<Cell>> rows;
};

// For example, component(2) is "第2主成分".
std::string component(int k) { return "第" + std::to_string(k) + "主成分"; }

// The adequacy sheet of three variables, by the literal formulas: R from the dispersion, its
// inverse by cofactors, Bartlett's p for 3 degrees of freedom in closed form.
Sheet adequacy_sheet(const AnalysisState& s, const DataNames& names) {
  EXPECT_EQ(s.var_count, 3);
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = s.s_mat[ix(i + 1)][ix(j + 1)] /
                std::sqrt(s.s_mat[ix(i + 1)][ix(i + 1)] * s.s_mat[ix(j + 1)][ix(j + 1)]);
  auto cofactor = [&](int i, int j) {
    const int a = (i + 1) % 3, b = (i + 2) % 3, c = (j + 1) % 3, d = (j + 2) % 3;
    return r[a][c] * r[b][d] - r[a][d] * r[b][c];
  };
  const double det = r[0][0] * cofactor(0, 0) + r[0][1] * cofactor(0, 1) + r[0][2] * cofactor(0, 2);
  double sum_r[3] = {0, 0, 0}, sum_q[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == j) continue;
      // inverse(i, j) = cofactor(j, i) / det, symmetric here.
      const double q = cofactor(j, i) / std::sqrt(cofactor(i, i) * cofactor(j, j));
      sum_r[j] += r[i][j] * r[i][j];
      sum_q[j] += q * q;
    }
  }
  const double kmo = (sum_r[0] + sum_r[1] + sum_r[2]) /
                     (sum_r[0] + sum_r[1] + sum_r[2] + sum_q[0] + sum_q[1] + sum_q[2]);
  const double chisq = -(s.sample_count - 1 - (2.0 * 3 + 5) / 6) * std::log(det);
  const double p = std::erfc(std::sqrt(chisq / 2)) + std::sqrt(2 * chisq / M_PI) * std::exp(-chisq / 2);
  // The sheet holds the record's numbers bit for bit; they agree with the literal ones.
  const SamplingAdequacy got = of(s, names).adequacy;
  EXPECT_TRUE(got.computed());
  EXPECT_NEAR(got.kmo, kmo, 1e-13);
  EXPECT_NEAR(got.bartlett.chisq, chisq, 1e-12 * chisq);
  EXPECT_NEAR(got.bartlett.p, p, 1e-13);
  const char* reading = kmo >= 0.9 ? "すばらしい" : kmo >= 0.8 ? "価値がある" : kmo >= 0.7 ? "中程度"
                        : kmo >= 0.6 ? "平凡" : kmo >= 0.5 ? "みじめ" : "受け入れられない";
  Sheet sheet{"標本の妥当性", {{std::monostate{}, std::string("KMO")}, {std::string("全体"), got.kmo, std::string(reading)}}};
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(got.kmo_each[ix(v)], sum_r[v] / (sum_r[v] + sum_q[v]), 1e-13);
    sheet.rows.push_back({names.variable_names[ix(v)], got.kmo_each[ix(v)]});
  }
  sheet.rows.push_back({std::string("バートレットの球面性検定 χ²"), got.bartlett.chisq});
  sheet.rows.push_back({std::string("自由度"), 3.0});
  sheet.rows.push_back({std::string("p 値"), got.bartlett.p});
  return sheet;
}

std::vector<Sheet> expected_sheets(const AnalysisState& s, const DataNames& names) {
  const int n = s.var_count;
  const int m = s.sample_count;
  std::vector<Sheet> sheets;
  std::vector<Cell> name_row{std::string("変数名")};
  for (const std::string& name : names.variable_names) name_row.emplace_back(name);
  sheets.push_back({"概要",
                    {{std::string("行列種別"), std::string("分散共分散行列")},
                     {std::string("説明変量"), double(n)},
                     {std::string("サンプル"), double(m)},
                     {std::string("分散の除数"), std::string("m")},
                     {std::string("行列式"), s.det_val},
                     name_row,
                     {std::string("欠損値で除いた行"), std::string("5")}}});

  Sheet matrix{"分散共分散行列", {{std::monostate{}}}};
  for (const std::string& name : names.variable_names) matrix.rows[0].emplace_back(name);
  for (int i = 1; i <= n; ++i) {
    std::vector<Cell> row{names.variable_names[static_cast<std::size_t>(i - 1)]};
    for (int j = 1; j <= n; ++j) row.emplace_back(s.s_mat[ix(i)][ix(j)]);
    matrix.rows.push_back(row);
  }
  sheets.push_back(matrix);

  Sheet values{"固有値", {{std::monostate{}, std::string("固有値"), std::string("寄与率"),
                           std::string("累積寄与率")}}};
  for (int k = 1; k <= n; ++k) {
    values.rows.push_back({component(k), s.eig_val[ix(k)], s.contrib[ix(k)], s.cum_contrib[ix(k)]});
  }
  sheets.push_back(values);

  Sheet vectors{"固有ベクトル", {{std::monostate{}}}};
  for (int k = 1; k <= n; ++k) vectors.rows[0].emplace_back(component(k));
  for (int v = 1; v <= n; ++v) {
    std::vector<Cell> row{names.variable_names[static_cast<std::size_t>(v - 1)]};
    for (int k = 1; k <= n; ++k) row.emplace_back(s.eig_vec[ix(v)][ix(k)]);
    vectors.rows.push_back(row);
  }
  sheets.push_back(vectors);

  Sheet scores{"主成分得点", {{std::monostate{}, std::string("グループ")}}};
  for (int k = 1; k <= n; ++k) scores.rows[0].emplace_back(component(k));
  for (int i = 1; i <= m; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    std::vector<Cell> row{names.sample_labels[at], (*names.groups)[at]};
    for (int k = 1; k <= n; ++k) row.emplace_back(s.pc_score[ix(i)][ix(k)]);
    scores.rows.push_back(row);
  }
  sheets.push_back(scores);
  sheets.push_back(adequacy_sheet(s, names));
  return sheets;
}

// The sheets an interpretation adds, in the layout the export promises: loadings, the
// correlations (the covariance kind), communalities, the counts and, rotated, the rotated
// loadings with their sums, the rotation matrix and the rotated scores.
std::vector<Sheet> interpretation_sheets(const AnalysisState& s, const DataNames& names,
                                         const Interpretation& in) {
  const int n = s.var_count;
  const int m = s.sample_count;
  auto name_of = [&](int v) { return names.variable_names[static_cast<std::size_t>(v - 1)]; };
  auto table = [&](const std::string& title, const VarMatrix& values) {
    Sheet sheet{title, {{std::monostate{}}}};
    for (int k = 1; k <= n; ++k) sheet.rows[0].emplace_back(component(k));
    for (int v = 1; v <= n; ++v) {
      std::vector<Cell> row{name_of(v)};
      for (int k = 1; k <= n; ++k) row.emplace_back(values[ix(v)][ix(k)]);
      sheet.rows.push_back(row);
    }
    return sheet;
  };
  std::vector<Sheet> sheets{table("負荷量", in.loadings.value), table("変数と主成分の相関", in.loadings.correlation)};
  Sheet communality{"共通性", {{std::monostate{}, std::string("共通性 (第1〜第2主成分)")}}};
  for (int v = 1; v <= n; ++v) communality.rows.push_back({name_of(v), in.communalities[ix(v)]});
  sheets.push_back(communality);
  sheets.push_back({"残す主成分の数",
                    {{std::monostate{}, std::string("主成分の数")},
                     {std::string("カイザー基準"), double(in.retention.kaiser)},
                     {std::string("平行分析"), std::string("線を描けませんでした")},
                     {std::string("累積寄与率 80% 以上"), double(in.retention.cumulative80)},
                     {std::string("使う主成分の数"), 2.0}}});
  const VarimaxResult& r = *in.rotation;
  Sheet rotated{"バリマックス回転", {{std::monostate{}, std::string("回転後の第1主成分"), std::string("回転後の第2主成分")}}};
  for (int v = 1; v <= n; ++v) rotated.rows.push_back({name_of(v), r.rotated.at(v, 1), r.rotated.at(v, 2)});
  rotated.rows.push_back({std::string("二乗和"), r.sums_of_squares[1], r.sums_of_squares[2]});
  rotated.rows.push_back({std::string("寄与率"), r.shares[1], r.shares[2]});
  rotated.rows.push_back({std::string("反復回数"), double(r.iterations)});
  rotated.rows.push_back({std::string("開始点の数"), 1.0});  // two components: the closed form
  rotated.rows.push_back({std::string("最大に達した開始点"), 1.0});
  rotated.rows.push_back({std::string("収束"), std::string("収束しました")});
  sheets.push_back(rotated);
  Sheet matrix{"回転行列", {{std::monostate{}, std::string("回転後の第1主成分"), std::string("回転後の第2主成分")}}};
  for (int k = 1; k <= 2; ++k) matrix.rows.push_back({component(k), r.rotation[ix(k)][1], r.rotation[ix(k)][2]});
  sheets.push_back(matrix);
  Sheet scores{"回転後の主成分得点", {{std::monostate{}, std::string("グループ"), std::string("回転後の第1主成分"),
                                       std::string("回転後の第2主成分")}}};
  for (int i = 1; i <= m; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    scores.rows.push_back({names.sample_labels[at], (*names.groups)[at], in.rotated_scores[at][0],
                           in.rotated_scores[at][1]});
  }
  sheets.push_back(scores);
  return sheets;
}

// The Python that has openpyxl: the first one on the path may be a private one without the
// system's packages, so the system's own is tried next.
std::string python() {
  // The first interpreter that imports openpyxl with exit status 0 is taken. If neither does,
  // plain "python3" is still returned, so the CSV can be read where openpyxl is absent.
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    const std::string probe = std::string(candidate) + " -c 'import openpyxl' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return "python3";
}

// Runs the reader script on `path`: its JSON, or a null with `exit_code` set.
Json read_back(const std::string& path, int& exit_code) {
  // The single quotes keep the shell from splitting a path at its spaces.
  const std::string command = python() + " '" + TESMERA_CHECK_EXPORT + "' '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    exit_code = -1;
    return nullptr;
  }
  // The output is collected in blocks until fread returns 0, so its length isn't bounded by the
  // buffer.
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // pclose() waits for the script and returns a wait status, not the exit code itself. WIFEXITED
  // tells a normal exit from an end by a signal, which becomes -1.
  const int status = ::pclose(pipe);
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Output of a failed run isn't parsed: Json::parse throws on text that isn't JSON, and the
  // exception would hide the exit code the tests look at.
  if (exit_code != 0) return nullptr;
  return Json::parse(out);
}

// Asks for the interpreter alone. Whether openpyxl is there shows later, as exit code 77 from
// read_back().
bool have_python() { return std::system("python3 -c '' >/dev/null 2>&1") == 0; }

// `exact`: numbers as CSV text that must read back to the very double; otherwise spreadsheet
// numbers, which the XLSX writer keeps to 16 significant digits.
void expect_sheets(const Json& got, const std::vector<Sheet>& expected, bool exact) {
  ASSERT_TRUE(got.is_array());
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t t = 0; t < expected.size(); ++t) {
    const Sheet& sheet = expected[t];
    SCOPED_TRACE(sheet.name);
    EXPECT_EQ(got[t]["name"], sheet.name);
    const Json& rows = got[t]["rows"];
    ASSERT_EQ(rows.size(), sheet.rows.size());
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), sheet.rows[r].size()) << "row " << r << ": " << rows[r].dump();
      for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
        SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
        const Json& cell = rows[r][c];
        const Cell& want = sheet.rows[r][c];
        if (std::holds_alternative<std::monostate>(want)) {
          EXPECT_TRUE(cell.is_null() || cell == "") << cell.dump();
        } else if (const auto* text = std::get_if<std::string>(&want)) {
          // The CSV file neutralises the one formula-like label of the fixture, "=1+1".
          EXPECT_EQ(cell, exact && *text == "=1+1" ? "'" + *text : *text);
        } else {
          const double value = std::get<double>(want);
          double read = std::nan("");
          if (exact) {
            ASSERT_TRUE(cell.is_string()) << cell.dump();
            const std::string s = cell.get<std::string>();
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), read);
            ASSERT_TRUE(ec == std::errc() && end == s.data() + s.size()) << s;
            EXPECT_EQ(std::memcmp(&read, &value, sizeof read), 0) << s << " vs " << value;
          } else {
            ASSERT_TRUE(cell.is_number()) << cell.dump();
            read = cell.get<double>();
            EXPECT_NEAR(read, value, 1e-15 * std::fabs(value)) << cell.dump();
          }
        }
      }
    }
  }
}

TEST(ResultsExport, CsvHoldsEveryTableUnderItsNameInUtf8WithAByteOrderMark) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed (scripts/install-deps)";
  Analysed a = analysed();
  TempFolder folder;
  const std::string path = folder.file("results.csv");
  ASSERT_EQ(write_results_export(path, of(*a.state, a.names)), 0);

  const std::string bytes = read_bytes(path);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // Every record ends with CR LF; the one LF that stands alone is inside the quoted label.
  std::size_t lone_lf = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++lone_lf;
  }
  EXPECT_EQ(lone_lf, 1u);
  EXPECT_NE(bytes.find("\"O\"\"Neil, Pat\","), std::string::npos);
  EXPECT_NE(bytes.find(",\"体重,kg\","), std::string::npos);

  int exit_code = 0;
  Json got = read_back(path, exit_code);
  ASSERT_EQ(exit_code, 0);
  EXPECT_EQ(got["bom"], true);
  expect_sheets(got["sheets"], expected_sheets(*a.state, a.names), true);
  EXPECT_EQ(bytes, results_csv_text(of(*a.state, a.names)));
}

TEST(ResultsExport, XlsxOpensInARealReaderWithTheNamesInPlace) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed (scripts/install-deps)";
  Analysed a = analysed();
  TempFolder folder;
  const std::string path = folder.file("results.xlsx");
  ASSERT_EQ(write_results_export(path, of(*a.state, a.names)), 0);
  EXPECT_EQ(read_bytes(path).substr(0, 2), "PK");  // a zip container

  int exit_code = 0;
  Json got = read_back(path, exit_code);
  if (exit_code == 77) GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps)";
  ASSERT_EQ(exit_code, 0);
  expect_sheets(got["sheets"], expected_sheets(*a.state, a.names), false);
  EXPECT_EQ(got["formulas"], 0);  // the label "=1+1" is a text cell
}

// With the loadings, the counts and a rotation: the same tables follow the five, in CSV (exact
// numbers) and in a workbook a real reader opens.
TEST(ResultsExport, InterpretationTablesFollowTheResults) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed (scripts/install-deps)";
  Analysed a = analysed();
  InterpretationRequest request;
  request.components = 2;
  request.rotate = true;
  // No parallel-analysis line: that count says why it is missing.
  const std::optional<Interpretation> in = interpret_components(*a.state, {}, request);
  ASSERT_TRUE(in.has_value());
  ASSERT_EQ(in->rotation->status, VarimaxStatus::converged);
  std::vector<Sheet> expected = expected_sheets(*a.state, a.names);
  for (Sheet& sheet : interpretation_sheets(*a.state, a.names, *in)) expected.push_back(std::move(sheet));
  TempFolder folder;
  for (const char* name : {"results.csv", "results.xlsx"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.file(name);
    ASSERT_EQ(write_results_export(path, of(*a.state, a.names), {}, &*in), 0);
    int exit_code = 0;
    Json got = read_back(path, exit_code);
    if (exit_code == 77) GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps)";
    ASSERT_EQ(exit_code, 0);
    expect_sheets(got["sheets"], expected, std::string(name).ends_with(".csv"));
  }
  // The correlation kind has no second table of correlations: its loadings are them.
  Analysed r = analysed();
  ASSERT_EQ(run_analysis(*r.state, true).outcome, AnalysisOutcome::done);
  const std::optional<Interpretation> plain = interpret_components(*r.state, {});
  ASSERT_TRUE(plain.has_value());
  std::vector<std::string> names;
  for (const ExportTable& t : results_tables(of(*r.state, r.names), &*plain)) names.push_back(t.name);
  EXPECT_EQ(names, (Strings{"概要", "相関行列", "固有値", "固有ベクトル", "主成分得点", "標本の妥当性", "負荷量",
                            "共通性", "残す主成分の数"}));
}

// A component whose eigenvalue came out a little below 0 has loadings 0, and the sheet says why.
TEST(ResultsExport, ZeroedLoadingsCarryTheirNote) {
  auto state = std::make_unique<AnalysisState>();
  state->data_state = kHasResults;
  state->sample_count = 2;
  state->var_count = 3;
  const double values[] = {4.0, 1.0, -3e-17};
  for (int k = 1; k <= 3; ++k) {
    state->eig_val[ix(k)] = values[k - 1];
    state->eig_val[0] += values[k - 1];
    state->eig_vec[ix(k)][ix(k)] = 1.0;
    state->s_mat[ix(k)][ix(k)] = std::max(values[k - 1], 0.0);
  }
  const std::optional<Interpretation> in = interpret_components(*state, {});
  ASSERT_TRUE(in.has_value());
  const std::vector<ExportTable> tables = results_tables(of(*state, default_names(2, 3)), &*in);
  const auto loading = std::find_if(tables.begin(), tables.end(), [](const ExportTable& t) { return t.name == "負荷量"; });
  ASSERT_NE(loading, tables.end());
  ASSERT_EQ(loading->rows.size(), 4u);
  EXPECT_EQ(std::get<double>(loading->rows[2][3]), 0.0);
  EXPECT_EQ(std::get<std::string>(loading->rows[3][0]), "注");
  EXPECT_EQ(std::get<std::string>(loading->rows[3][1]), "第3主成分 の固有値は負 (丸めの誤差) なので、負荷量を 0 としました。");
}

TEST(ResultsExport, TheEndingChoosesTheFormat) {
  Analysed a = analysed();
  TempFolder folder;
  const std::pair<const char*, int> cases[] = {
      {"r.XLSX", 0}, {"r.Csv", 0}, {"r.txt", kErrBadFileName}, {"xlsx", kErrBadFileName},
      {"r.xls", kErrBadFileName}, {"r.csv.bak", kErrBadFileName}};
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    const std::string path = folder.file(name);
    EXPECT_EQ(write_results_export(path, of(*a.state, a.names)), code);
    const bool written = std::filesystem::exists(path);
    EXPECT_EQ(written, code == 0);
    if (code == 0 && written) {
      const std::string bytes = read_bytes(path);
      EXPECT_EQ(bytes.substr(0, 3), std::string(name).ends_with("XLSX") ? "PK\x03" : "\xEF\xBB\xBF");
    }
  }
}

// Scoped TMPDIR, so that the scratch folder of the XLSX writer can be watched.
class ScopedTmpdir {
 public:
  // The old value is copied into a string, because setenv may make the pointer from getenv
  // invalid.
  explicit ScopedTmpdir(const std::string& path) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  // A variable that wasn't set before is removed again rather than set to an empty text, which
  // programs may treat differently.
  ~ScopedTmpdir() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(ResultsExport, AFailedSaveKeepsTheFormerFileAndLeavesNothingBehind) {
  Analysed a = analysed();
  TempFolder folder;
  TempFolder scratch;
  ScopedTmpdir tmpdir(scratch.path().string());
  FileOps full_disk;
  full_disk.write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  for (const char* name : {"former.xlsx", "former.csv"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.file(name);
    write_bytes(path, "former content");
    EXPECT_EQ(write_results_export(path, of(*a.state, a.names), full_disk), kErrDiskFull);
    EXPECT_EQ(read_bytes(path), "former content");
    EXPECT_TRUE(scratch.names().empty());
    ASSERT_EQ(write_results_export(path, of(*a.state, a.names)), 0);
    EXPECT_NE(read_bytes(path), "former content");
    EXPECT_TRUE(scratch.names().empty());
  }
  EXPECT_EQ(folder.names().size(), 2u);
}

TEST(ResultsExport, WithoutGroupsTheScoresHaveNoGroupColumn) {
  Analysed a = analysed();
  a.names.groups.reset();
  const std::vector<ExportTable> tables = results_tables(of(*a.state, a.names));
  ASSERT_EQ(tables.size(), 6u);  // the five and the adequacy
  const ExportTable& scores = tables[4];
  EXPECT_EQ(scores.header, (Strings{"", "第1主成分", "第2主成分", "第3主成分"}));
  ASSERT_EQ(scores.rows.size(), 4u);
  EXPECT_EQ(scores.rows[0].size(), 4u);
  EXPECT_EQ(std::get<std::string>(scores.rows[3][0]), "佐藤");
}

TEST(ResultsExport, CsvCellsThatWouldStartAFormulaAreNeutralised) {
  struct Case {
    const char* field;
    const char* csv;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=1,2", "\"'=1,2\""},
      {"-", "'-"},
      // Numbers as they stand, and texts that only contain a sign later, are left alone.
      {"-3", "-3"},
      {"+1.5e3", "+1.5e3"},
      {"-0.25", "-0.25"},
      {"a=b", "a=b"},
      {"佐藤", "佐藤"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string out;
    append_csv_field(out, c.field);
    EXPECT_EQ(out, c.csv);
  }
}

TEST(ResultsExport, ScoresFileNeutralisesLabelsAndGroupsButNotNumbers) {
  Results r;
  r.n = 2;
  r.has_groups = true;
  std::string out;
  const double scores[] = {-1.5, 2.0};
  append_scores_csv_row(out, r, "=HYPERLINK(\"x\")", "@g", scores);
  EXPECT_EQ(out, "\"'=HYPERLINK(\"\"x\"\")\",'@g,-1.5,2\r\n");
}

}  // namespace
}  // namespace tesmera

namespace tesmera {
namespace {

// The characters of UTF-8 text, counted by a rule of their own: every lead byte.
std::size_t characters_of(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A cell holds at most 32767 characters: a longer text keeps its first 32766 and ends with "…"
// (cut where a character starts), a text within the limit is left whole.
TEST(ResultsExport, XlsxCellTextIsCutAtTheCellLimitWithAMark) {
  const std::string mark = "\u2026";
  struct Case {
    const char* what;
    std::string piece;  // one character
    std::size_t times;
    bool cut;
  };
  const Case cases[] = {
      {"short", "a", 10, false},
      {"exactly the limit", "a", 32767, false},
      {"one ASCII character over", "a", 32768, true},
      {"three-byte characters over", "\u8868", 40000, true},
      {"four-byte characters over", "\U0001F600", 32768, true},
      {"two-byte characters at the limit", "\u00e9", 32767, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = repeated(c.piece, c.times);
    const std::string cell = xlsx_cell_text(text);
    if (!c.cut) {
      EXPECT_EQ(cell, text);
      continue;
    }
    EXPECT_EQ(characters_of(cell), kMaxXlsxCellCharacters);
    EXPECT_EQ(cell, repeated(c.piece, kMaxXlsxCellCharacters - 1) + mark);
  }
}

// A label longer than a cell holds: the workbook is written and a real reader opens it, the
// label cut with its mark; the CSV export keeps it whole.
TEST(ResultsExport, ALabelLongerThanACellStillGivesAWorkbook) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed (scripts/install-deps)";
  Analysed a = analysed();
  const std::string label = repeated("\u9577", 40000);
  a.names.sample_labels[0] = label;
  TempFolder folder;
  const std::string xlsx = folder.file("long.xlsx");
  ASSERT_EQ(write_results_export(xlsx, of(*a.state, a.names)), 0);
  int exit_code = 0;
  const Json got = read_back(xlsx, exit_code);
  if (exit_code == 77) GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps)";
  ASSERT_EQ(exit_code, 0);
  bool found = false;
  for (const Json& sheet : got["sheets"]) {
    for (const Json& row : sheet["rows"]) {
      if (!row.empty() && row[0].is_string() && row[0].get<std::string>().rfind("\u9577\u9577", 0) == 0) {
        EXPECT_EQ(row[0].get<std::string>(), repeated("\u9577", 32766) + "\u2026");
        found = true;
      }
    }
  }
  EXPECT_TRUE(found);
  const std::string csv = folder.file("long.csv");
  ASSERT_EQ(write_results_export(csv, of(*a.state, a.names)), 0);
  EXPECT_NE(read_bytes(csv).find(label), std::string::npos);
}

// A table longer than a worksheet holds (a large table keeps every row's scores when they fit
// in memory): the workbook is written all the same, the sheet cut at its last row with a note
// there, where a refused export said only "(ｺｰﾄﾞ 5)".
TEST(ResultsExport, ATableLongerThanASheetIsCutWithANote) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed (scripts/install-deps)";
  ExportTable table{"long", {"", "x"}, {}};
  const std::size_t rows = 1048576;  // with the header, one more than a sheet holds
  table.rows.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) table.rows.push_back({std::to_string(r), 0.5});
  TempFolder folder;
  const std::string path = folder.file("long.xlsx");
  ASSERT_EQ(write_tables_export(path, {table}), 0);
  // The sheet's last row and the note, read from the workbook's own parts.
  const std::string command =
      "python3 -c \"import zipfile,re,sys; z=zipfile.ZipFile(sys.argv[1]); "
      "s=z.read('xl/worksheets/sheet1.xml').decode(); "
      "print(re.findall(r'<row r=\\\"(\\d+)\\\"', s)[-1]); "
      "print(int('すべての行は CSV の書き出しにあります' in z.read('xl/sharedStrings.xml').decode()))\" '" +
      path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(std::string(buffer, got), "1048576\n1\n");
}

}  // namespace
}  // namespace tesmera
