#include "files/results_export.h"

#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/table_index.h"
#include "files/file_errors.h"

namespace tesmera {

namespace {

std::string component_name(int k) { return "第" + std::to_string(k) + "主成分"; }

std::string excluded_text(const DataNames& names) {
  std::string text;
  for (int row : names.excluded_rows) {
    if (!text.empty()) text += ", ";
    text += std::to_string(row);
  }
  return text;
}

}  // namespace

void add_interpretation_tables(std::vector<ExportTable>& tables, const DataNames& names,
                               const Interpretation& interpretation) {
  const Loadings& loadings = interpretation.loadings;
  const int n = loadings.var_count;
  auto loading_table = [&](const std::string& name, const ComponentMatrix& table) {
    ExportTable out{name, {""}, {}};
    for (int k = 1; k <= loadings.component_count; ++k) out.header.push_back(component_name(k));
    for (int v = 1; v <= n; ++v) {
      std::vector<ExportCell> row{variable_name(names, v)};
      for (int k = 1; k <= loadings.component_count; ++k) row.emplace_back(table[ix(v)][ix(k)]);
      out.rows.push_back(std::move(row));
    }
    return out;
  };
  ExportTable loading = loading_table("負荷量", loadings.value);
  for (int k = 1; k <= loadings.component_count; ++k) {
    if (loadings.zeroed[ix(k)]) {
      loading.rows.push_back({std::string("注"), component_name(k) +
                                                    " の固有値は負 (丸めの誤差) なので、負荷量を 0 としました。"});
    }
  }
  tables.push_back(std::move(loading));
  if (interpretation.matrix_kind != kCorrelation) {
    tables.push_back(loading_table("変数と主成分の相関", loadings.correlation));
  }

  const int kept = interpretation.components;
  const std::string span = kept == 1 ? "第1主成分" : "第1〜第" + std::to_string(kept) + "主成分";
  ExportTable communality{"共通性", {"", "共通性 (" + span + ")"}, {}};
  for (int v = 1; v <= n; ++v) {
    communality.rows.push_back({variable_name(names, v), interpretation.communalities[ix(v)]});
  }
  tables.push_back(std::move(communality));

  const RetentionCounts& counts = interpretation.retention;
  ExportTable retention{"残す主成分の数", {"", "主成分の数"}, {}};
  retention.rows.push_back({std::string("カイザー基準"), static_cast<double>(counts.kaiser)});
  if (counts.parallel) {
    retention.rows.push_back({std::string("平行分析"), static_cast<double>(*counts.parallel)});
  } else {
    retention.rows.push_back({std::string("平行分析"), std::string(interpretation.parallel_unavailable
                                                                      ? "なし (大きな表では計算しません)"
                                                                      : "線を描けませんでした")});
  }
  retention.rows.push_back({std::string("累積寄与率 80% 以上"), static_cast<double>(counts.cumulative80)});
  retention.rows.push_back({std::string("使う主成分の数"), static_cast<double>(kept)});
  tables.push_back(std::move(retention));

  if (!interpretation.rotation || interpretation.rotation->status == VarimaxStatus::no_data) return;
  const VarimaxResult& rotation = *interpretation.rotation;
  const int k = rotation.component_count;
  auto rotated_name = [](int j) { return "回転後の" + component_name(j); };
  ExportTable rotated{"バリマックス回転", {""}, {}};
  for (int j = 1; j <= k; ++j) rotated.header.push_back(rotated_name(j));
  for (int v = 1; v <= n; ++v) {
    std::vector<ExportCell> row{variable_name(names, v)};
    for (int j = 1; j <= k; ++j) row.emplace_back(rotation.rotated.at(v, j));
    rotated.rows.push_back(std::move(row));
  }
  std::vector<ExportCell> squares{std::string("二乗和")};
  std::vector<ExportCell> shares{std::string("寄与率")};
  for (int j = 1; j <= k; ++j) {
    squares.emplace_back(rotation.sums_of_squares[ix(j)]);
    shares.emplace_back(rotation.shares[ix(j)]);
  }
  rotated.rows.push_back(std::move(squares));
  rotated.rows.push_back(std::move(shares));
  rotated.rows.push_back({std::string("反復回数"), static_cast<double>(rotation.iterations)});
  rotated.rows.push_back({std::string("収束"), std::string(rotation.status == VarimaxStatus::converged
                                                               ? "収束しました"
                                                               : "反復の上限に達しました")});
  tables.push_back(std::move(rotated));

  ExportTable matrix{"回転行列", {""}, {}};
  for (int j = 1; j <= k; ++j) matrix.header.push_back(rotated_name(j));
  for (int r = 1; r <= k; ++r) {
    std::vector<ExportCell> row{component_name(r)};
    for (int j = 1; j <= k; ++j) row.emplace_back(rotation.rotation[ix(r)][ix(j)]);
    matrix.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(matrix));

  // The large engine keeps no rows: its rotated solution comes without scores.
  if (interpretation.rotated_scores.empty()) return;
  const bool with_groups = names.groups.has_value();
  ExportTable scores{"回転後の主成分得点", {""}, {}};
  if (with_groups) scores.header.push_back("グループ");
  for (int j = 1; j <= k; ++j) scores.header.push_back(rotated_name(j));
  const int m = static_cast<int>(interpretation.rotated_scores.size());
  for (int s = 1; s <= m; ++s) {
    std::vector<ExportCell> row{sample_label(names, s)};
    if (with_groups) row.emplace_back((*names.groups)[static_cast<std::size_t>(s - 1)]);
    for (int j = 1; j <= k; ++j) row.emplace_back(interpretation.rotated_scores[ix(s - 1)][ix(j - 1)]);
    scores.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(scores));
}

std::vector<ExportTable> results_tables(const AnalysisState& state, const DataNames& given,
                                        const Interpretation* interpretation) {
  const int m = std::clamp<int>(state.sample_count, 0, kMaxSamples);
  const int n = std::clamp<int>(state.var_count, 0, kMaxVars);
  // Names of another data set (stale after a change of counts) are not mixed with these.
  const DataNames fallback = default_names(m, n);
  const DataNames& names = names_fit(given, m, n) ? given : fallback;
  const bool with_groups = names.groups.has_value();
  const std::string kind = state.matrix_kind == kCorrelation ? "相関行列" : "分散共分散行列";
  std::vector<ExportTable> tables;

  ExportTable summary{"概要", {}, {}};
  summary.rows.push_back({std::string("行列種別"), kind});
  summary.rows.push_back({std::string("説明変量"), static_cast<double>(state.var_count)});
  summary.rows.push_back({std::string("サンプル"), static_cast<double>(state.sample_count)});
  summary.rows.push_back({std::string("行列式"), state.det_val});
  std::vector<ExportCell> variable_row{std::string("変数名")};
  for (int v = 1; v <= n; ++v) variable_row.emplace_back(variable_name(names, v));
  summary.rows.push_back(std::move(variable_row));
  summary.rows.push_back({std::string("欠損値で除いた行"), excluded_text(names)});
  tables.push_back(std::move(summary));

  ExportTable matrix{kind, {""}, {}};
  for (int v = 1; v <= n; ++v) matrix.header.push_back(variable_name(names, v));
  for (int i = 1; i <= n; ++i) {
    std::vector<ExportCell> row{variable_name(names, i)};
    for (int j = 1; j <= n; ++j) row.emplace_back(state.s_mat[ix(i)][ix(j)]);
    matrix.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(matrix));

  ExportTable values{"固有値", {"", "固有値", "寄与率", "累積寄与率"}, {}};
  for (int k = 1; k <= n; ++k) {
    values.rows.push_back(
        {component_name(k), state.eig_val[ix(k)], state.contrib[ix(k)], state.cum_contrib[ix(k)]});
  }
  tables.push_back(std::move(values));

  ExportTable vectors{"固有ベクトル", {""}, {}};
  for (int k = 1; k <= n; ++k) vectors.header.push_back(component_name(k));
  for (int v = 1; v <= n; ++v) {
    std::vector<ExportCell> row{variable_name(names, v)};
    for (int k = 1; k <= n; ++k) row.emplace_back(state.eig_vec[ix(v)][ix(k)]);
    vectors.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(vectors));

  ExportTable scores{"主成分得点", {""}, {}};
  if (with_groups) scores.header.push_back("グループ");
  for (int k = 1; k <= n; ++k) scores.header.push_back(component_name(k));
  for (int s = 1; s <= m; ++s) {
    std::vector<ExportCell> row{sample_label(names, s)};
    if (with_groups) row.emplace_back((*names.groups)[static_cast<std::size_t>(s - 1)]);
    for (int k = 1; k <= n; ++k) row.emplace_back(state.pc_score[ix(s)][ix(k)]);
    scores.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(scores));
  if (interpretation != nullptr) add_interpretation_tables(tables, names, *interpretation);
  return tables;
}

namespace {

// Shortest text that reads back to the same double; a value that is not finite stays blank.
std::string shortest_number(double value) {
  if (!std::isfinite(value)) return {};
  std::array<char, 40> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  (void)ec;
  return std::string(buf.data(), end);
}


void append_csv_row(std::string& out, const std::vector<ExportCell>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    if (const auto* text = std::get_if<std::string>(&cells[i])) {
      append_csv_field(out, *text);
    } else {
      out += shortest_number(std::get<double>(cells[i]));
    }
  }
  out += "\r\n";
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string results_csv_text(const AnalysisState& state, const DataNames& names,
                             const Interpretation* interpretation) {
  return tables_csv_text(results_tables(state, names, interpretation));
}

std::string tables_csv_text(const std::vector<ExportTable>& tables) {
  std::string out = "\xEF\xBB\xBF";
  bool first = true;
  for (const ExportTable& table : tables) {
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

int write_results_csv(const std::string& path, const AnalysisState& state,
                      const DataNames& names, const SaveOptions& options,
                      const Interpretation* interpretation) {
  return save_file(path, results_csv_text(state, names, interpretation), options);
}

namespace {

// A private folder in the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "tesmera-export-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool write_sheet(lxw_workbook* workbook, const ExportTable& table) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, table.name.c_str());
  if (sheet == nullptr) return false;
  lxw_row_t row = 0;
  if (!table.header.empty()) {
    for (std::size_t c = 0; c < table.header.size(); ++c) {
      if (table.header[c].empty()) continue;
      if (worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), table.header[c].c_str(),
                                 nullptr) != LXW_NO_ERROR) {
        return false;
      }
    }
    ++row;
  }
  for (const auto& cells : table.rows) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      lxw_error rc = LXW_NO_ERROR;
      if (const auto* text = std::get_if<std::string>(&cells[c])) {
        if (text->empty()) continue;
        // Always a string cell, never a formula, whatever the text starts with.
        rc = worksheet_write_string(sheet, row, col, text->c_str(), nullptr);
      } else if (double value = std::get<double>(cells[c]); std::isfinite(value)) {
        rc = worksheet_write_number(sheet, row, col, value, nullptr);
      }
      if (rc != LXW_NO_ERROR) return false;
    }
    ++row;
  }
  return true;
}

int write_tables_xlsx(const std::string& path, const std::vector<ExportTable>& tables,
                      const SaveOptions& save_options) {
  if (path.empty()) return kErrBadFileName;
  ScratchFolder scratch;
  if (!scratch.valid()) return kErrGeneral;
  const std::string built = scratch.path() + "/results.xlsx";

  lxw_workbook_options options{};
  options.tmpdir = const_cast<char*>(scratch.path().c_str());  // the library does not write it
  lxw_workbook* workbook = workbook_new_opt(built.c_str(), &options);
  if (workbook == nullptr) return kErrGeneral;
  bool sheets_ok = true;
  for (const ExportTable& table : tables) {
    if (!write_sheet(workbook, table)) {
      sheets_ok = false;
      break;
    }
  }
  // Closing writes the file and frees the workbook, whatever happened before.
  const lxw_error closed = workbook_close(workbook);
  if (!sheets_ok || closed != LXW_NO_ERROR) return kErrGeneral;

  std::ifstream in(built, std::ios::binary);
  if (!in) return kErrGeneral;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return kErrGeneral;
  return save_file(path, bytes, save_options);
}

}  // namespace

int write_results_xlsx(const std::string& path, const AnalysisState& state,
                       const DataNames& names, const SaveOptions& options,
                       const Interpretation* interpretation) {
  return write_tables_xlsx(path, results_tables(state, names, interpretation), options);
}

int write_results_export(const std::string& path, const AnalysisState& state,
                         const DataNames& names, const SaveOptions& options,
                         const Interpretation* interpretation) {
  return write_tables_export(path, results_tables(state, names, interpretation), options);
}

int write_tables_export(const std::string& path, const std::vector<ExportTable>& tables,
                        const SaveOptions& options) {
  auto ends_with = [&](std::string_view suffix) {
    if (path.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
                      });
  };
  if (ends_with(".xlsx")) return write_tables_xlsx(path, tables, options);
  if (ends_with(".csv")) return save_file(path, tables_csv_text(tables), options);
  return kErrBadFileName;
}

}  // namespace tesmera
