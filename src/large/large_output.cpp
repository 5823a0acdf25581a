#include "large/large_output.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "core/texts.h"
#include "core/version.h"
#include "files/file_errors.h"
#include "files/results_json.h"

namespace tesmera::large {

namespace {

using Json = nlohmann::ordered_json;

Json number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// Appended piece by piece: GCC 12 misreads a literal + std::to_string as an overlapping copy.
std::string component_name(std::size_t k) {
  std::string name = "第";
  name += std::to_string(k + 1);
  name += "主成分";
  return name;
}
std::string heading(std::size_t k) {
  std::string name = "主成分";
  name += std::to_string(k + 1);
  return name;
}

std::string kind_name(const Results& r) {
  return r.correlation ? "相関行列" : "分散共分散行列";
}

std::string error_text(double value) {
  if (value == 0.0) return "0";
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 2).ptr;
  return std::string(buffer, end);
}

std::string program_name() {
  return std::string(kProgramTitle) + " " + std::to_string(kVersionMajor) + "." +
         std::to_string(kVersionMinor) + std::to_string(kVersionRevision);
}

}  // namespace

EigenSummary large_eigen_summary(const Results& r) { return eigen_summary(r); }

[[maybe_unused]] static EigenSummary unused_summary(const Results& r) {
  const int n = static_cast<int>(r.n);
  EigenSummary summary;
  summary.matrix_kind = r.correlation ? kCorrelation : kCovariance;
  summary.var_count = n;
  summary.eigenvalues = ComponentVector(n);
  summary.cumulative = ComponentVector(n);
  summary.variances = ComponentVector(n);
  summary.eigenvectors = ComponentMatrix(n);
  double total = 0.0;
  for (std::size_t k = 0; k < r.n; ++k) {
    summary.eigenvalues[k + 1] = r.eigenvalues[k];
    total += r.eigenvalues[k];
    summary.cumulative[k + 1] = r.cumulative[k];
    summary.variances[k + 1] = r.dispersion[k * r.n + k];
    for (std::size_t v = 0; v < r.n; ++v) summary.eigenvectors[v + 1][k + 1] = r.vector(v, k);
  }
  summary.eigenvalues[0] = total;
  return summary;
}

std::optional<Interpretation> interpret_large(const Results& results,
                                              const InterpretationRequest& request) {
  return interpret_components(large_eigen_summary(results), nullptr, request);
}

DataNames large_names(const Results& results) {
  DataNames names;
  names.variable_names = results.variable_names;
  return names;
}

std::string large_results_json(const Results& r) { return large_results_json(r, nullptr); }

std::string large_results_json(const Results& r, const Interpretation* interpretation) {
  const std::size_t n = r.n;
  Json out;
  out["program"] = program_name();
  out["engine"] = "large";
  out["matrix_kind"] = r.correlation ? "correlation" : "covariance";
  out["sample_count"] = r.sample_count;
  out["variable_count"] = n;
  out["variable_names"] = r.variable_names;
  if (r.scores.complete) {
    out["sample_labels"] = r.scores.labels;
  } else {
    out["sample_labels"] = nullptr;
  }
  if (r.scores.complete && r.has_groups) {
    out["groups"] = r.scores.groups;
  } else {
    out["groups"] = nullptr;
  }
  out["excluded_rows"] = r.excluded_rows;
  out["excluded_row_count"] = r.excluded_count;
  Json matrix = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    Json row = Json::array();
    for (std::size_t j = 0; j < n; ++j) row.push_back(number(r.dispersion[i * n + j]));
    matrix.push_back(std::move(row));
  }
  out["dispersion_matrix"] = std::move(matrix);
  out["determinant"] = number(r.determinant);
  Json values = Json::array();
  Json contributions = Json::array();
  Json cumulative = Json::array();
  Json vectors = Json::array();
  Json loadings = Json::array();
  for (std::size_t k = 0; k < n; ++k) {
    values.push_back(number(r.eigenvalues[k]));
    contributions.push_back(number(r.contributions[k]));
    cumulative.push_back(number(r.cumulative[k]));
    Json vector = Json::array();
    Json loading = Json::array();
    for (std::size_t v = 0; v < n; ++v) {
      vector.push_back(number(r.vector(v, k)));
      loading.push_back(number(r.loading(v, k)));
    }
    vectors.push_back(std::move(vector));
    loadings.push_back(std::move(loading));
  }
  out["eigenvalues"] = std::move(values);
  out["contributions"] = std::move(contributions);
  out["cumulative_contributions"] = std::move(cumulative);
  out["eigenvectors"] = std::move(vectors);
  out["loadings"] = std::move(loadings);
  if (r.scores.complete) {
    Json scores = Json::array();
    for (std::size_t i = 0; i < r.scores.size(); ++i) {
      Json s = Json::array();
      for (std::size_t k = 0; k < n; ++k) s.push_back(number(r.score(i, k)));
      scores.push_back(std::move(s));
    }
    out["scores"] = std::move(scores);
  } else {
    out["scores"] = nullptr;
  }
  Json solver;
  solver["sweeps"] = r.solver.sweeps;
  solver["rotations"] = r.solver.rotations;
  solver["max_relative_off_diagonal"] = number(r.solver.max_relative_off_diagonal);
  solver["threshold"] = r.solver.threshold;
  out["solver"] = std::move(solver);
  if (interpretation != nullptr) add_interpretation_json(out, *interpretation);
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string large_summary_text(const Results& r) {
  const std::size_t n = r.n;
  std::string text = "大きな表の主成分分析 (" + kind_name(r) + ")\n";
  text += "サンプル: " + std::to_string(r.sample_count) + "\n";
  text += "変量: " + std::to_string(n) + "\n";
  text += "欠損値のため除いた行: " + std::to_string(r.excluded_count) + "\n\n";
  text += "主成分\t固有値\t寄与率\t累積寄与率\n";
  for (std::size_t k = 0; k < n; ++k) {
    text += heading(k) + "\t" + real_to_text(r.eigenvalues[k]) + "\t" +
            real_to_text(r.contributions[k]) + "\t" + real_to_text(r.cumulative[k]) + "\n";
  }
  text += "\n負荷量 (" + kind_name(r) + "、固有ベクトル × √固有値)\n変数";
  for (std::size_t k = 0; k < n; ++k) {
    text += '\t';
    text += heading(k);
  }
  text += "\n";
  for (std::size_t v = 0; v < n; ++v) {
    text += table_field(r.variable_names[v]);
    for (std::size_t k = 0; k < n; ++k) {
      text += '\t';
      text += real_to_text(r.loading(v, k));
    }
    text += "\n";
  }
  return text;
}

std::string large_listing_text(const Results& r) {
  const std::size_t n = r.n;
  std::string text = "大きな表の主成分分析 (" + kind_name(r) + ")\n";
  text += "サンプル: " + std::to_string(r.sample_count) + "\n";
  text += "変量: " + std::to_string(n) + "\n";
  text += "欠損値のため除いた行: " + std::to_string(r.excluded_count) + "\n\n";
  text += "固有値・寄与率・累積寄与率\n";
  for (std::size_t k = 0; k < n; ++k) {
    const std::string rank = std::to_string(k + 1);
    text += "固有値=" + rank + " ... [" + real_to_text(r.eigenvalues[k]) + "]\n";
    text += "寄与率=" + rank + " ... [" + real_to_text(r.contributions[k]) + "]\n";
    text += "累積寄与率=" + rank + " ... [" + real_to_text(r.cumulative[k]) + "]\n";
  }
  text += "\n負荷量 (固有ベクトル × √固有値)\n";
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t v = 0; v < n; ++v) {
      text += "負荷量(" + std::to_string(k + 1) + ") " + r.variable_names[v] + " ... [" +
              real_to_text(r.loading(v, k)) + "]\n";
    }
  }
  return text;
}

std::string large_check_text(const Results& r) {
  const std::size_t n = r.n;
  double scale = 0.0;
  double trace = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    trace += r.dispersion[i * n + i];
    for (std::size_t j = 0; j < n; ++j) scale = std::max(scale, std::fabs(r.dispersion[i * n + j]));
  }
  std::string text = "精度の確認\n";
  text += "行列: " + kind_name(r) + "\n";
  text +=
      "データ: " + std::to_string(r.sample_count) + " サンプル × " + std::to_string(n) + " 変量\n";
  double worst_orthogonality = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    double residual = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double sv = 0.0;
      for (std::size_t j = 0; j < n; ++j) sv += r.dispersion[i * n + j] * r.vector(j, k);
      residual = std::max(residual, std::fabs(sv - r.eigenvalues[k] * r.vector(i, k)));
    }
    text += "主成分" + std::to_string(k + 1) +
            "の残差 max|Sv-λv|/max|S|: " + error_text(scale > 0.0 ? residual / scale : residual) +
            "\n";
    for (std::size_t l = k; l < n; ++l) {
      double dot = 0.0;
      for (std::size_t v = 0; v < n; ++v) dot += r.vector(v, k) * r.vector(v, l);
      worst_orthogonality = std::max(worst_orthogonality, std::fabs(dot - (k == l ? 1.0 : 0.0)));
    }
  }
  double sum = 0.0;
  for (double value : r.eigenvalues) sum += value;
  text += "固有ベクトルの直交性 max|V^T V-I|: " + error_text(worst_orthogonality) + "\n";
  text += "対角和 trace S: " + real_to_text(trace) + "\n";
  text += "固有値の和 Σλ: " + real_to_text(sum) + "\n";
  text += "固有値の和と対角和の差 |Σλ-trace S|: " + error_text(std::fabs(sum - trace)) + "\n";
  text += "ヤコビ法 (巡回) の掃引数: " + std::to_string(r.solver.sweeps) + " (回転 " +
          std::to_string(r.solver.rotations) + ")\n";
  text += "残った最大の相対非対角要素 max|A(p,q)|/√|A(p,p)A(q,q)|: " +
          error_text(r.solver.max_relative_off_diagonal) + " (収束の閾値 " + error_text(r.solver.threshold) +
          ")\n";
  return text;
}

std::vector<ExportTable> large_export_tables(const Results& r,
                                             const Interpretation* interpretation) {
  const std::size_t n = r.n;
  const std::string kind = kind_name(r);
  std::vector<ExportTable> tables;
  ExportTable summary{"概要", {}, {}};
  summary.rows.push_back({std::string("行列種別"), kind});
  summary.rows.push_back({std::string("説明変量"), static_cast<double>(n)});
  summary.rows.push_back({std::string("サンプル"), static_cast<double>(r.sample_count)});
  summary.rows.push_back({std::string("行列式"), r.determinant});
  std::vector<ExportCell> names{std::string("変数名")};
  for (const std::string& name : r.variable_names) names.emplace_back(name);
  summary.rows.push_back(std::move(names));
  summary.rows.push_back({std::string("欠損値で除いた行"), static_cast<double>(r.excluded_count)});
  tables.push_back(std::move(summary));

  ExportTable matrix{kind, {""}, {}};
  for (const std::string& name : r.variable_names) matrix.header.push_back(name);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<ExportCell> row{r.variable_names[i]};
    for (std::size_t j = 0; j < n; ++j) row.emplace_back(r.dispersion[i * n + j]);
    matrix.rows.push_back(std::move(row));
  }
  tables.push_back(std::move(matrix));

  ExportTable values{"固有値", {"", "固有値", "寄与率", "累積寄与率"}, {}};
  for (std::size_t k = 0; k < n; ++k) {
    values.rows.push_back(
        {component_name(k), r.eigenvalues[k], r.contributions[k], r.cumulative[k]});
  }
  tables.push_back(std::move(values));

  ExportTable vectors{"固有ベクトル", {""}, {}};
  ExportTable loadings{"負荷量", {""}, {}};
  for (std::size_t k = 0; k < n; ++k) {
    vectors.header.push_back(component_name(k));
    loadings.header.push_back(component_name(k));
  }
  for (std::size_t v = 0; v < n; ++v) {
    std::vector<ExportCell> vrow{r.variable_names[v]};
    std::vector<ExportCell> lrow{r.variable_names[v]};
    for (std::size_t k = 0; k < n; ++k) {
      vrow.emplace_back(r.vector(v, k));
      lrow.emplace_back(r.loading(v, k));
    }
    vectors.rows.push_back(std::move(vrow));
    loadings.rows.push_back(std::move(lrow));
  }
  tables.push_back(std::move(vectors));
  tables.push_back(std::move(loadings));

  if (r.scores.complete) {
    ExportTable scores{"主成分得点", {""}, {}};
    if (r.has_groups) scores.header.push_back("グループ");
    for (std::size_t k = 0; k < n; ++k) scores.header.push_back(component_name(k));
    for (std::size_t i = 0; i < r.scores.size(); ++i) {
      std::vector<ExportCell> row{r.scores.labels[i]};
      if (r.has_groups) row.emplace_back(r.scores.groups[i]);
      for (std::size_t k = 0; k < n; ++k) row.emplace_back(r.score(i, k));
      scores.rows.push_back(std::move(row));
    }
    tables.push_back(std::move(scores));
  }
  if (interpretation != nullptr) {
    // The interpretation's own loading table takes the place of the plain one.
    std::erase_if(tables, [](const ExportTable& table) { return table.name == "負荷量"; });
    add_interpretation_tables(tables, large_names(r), *interpretation);
  }
  return tables;
}

std::string large_excluded_message(const Results& r) {
  if (r.excluded_count == 0) return {};
  constexpr std::size_t kShown = 20;
  std::string rows;
  for (std::size_t i = 0; i < r.excluded_rows.size() && i < kShown; ++i) {
    if (i > 0) rows += ", ";
    rows += std::to_string(r.excluded_rows[i]);
  }
  if (r.excluded_count <= kShown) {
    return fill_text(TESMERA_TR_NOOP("tesmera", "欠損値のため除いた行: %1"), {rows});
  }
  return fill_text(TESMERA_TR_NOOP("tesmera", "欠損値のため除いた行: %1 行 (最初の %2 行: %3)"),
                   {std::to_string(r.excluded_count), std::to_string(kShown), rows});
}

std::string scores_csv_header(const Results& r) {
  std::string out = "\xEF\xBB\xBF";
  out += "サンプル";
  if (r.has_groups) out += ",グループ";
  for (std::size_t k = 0; k < r.n; ++k) {
    out += ',';
    out += component_name(k);
  }
  out += "\r\n";
  return out;
}

void append_scores_csv(const Results& r, const std::vector<ScoredRow>& rows,
                       std::string& out) {
  std::array<char, 40> buf{};
  for (const ScoredRow& row : rows) {
    append_csv_field(out, row.label);
    if (r.has_groups) {
      out += ',';
      append_csv_field(out, row.group);
    }
    for (double x : row.scores) {
      out += ',';
      if (!std::isfinite(x)) continue;
      auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), x);
      (void)ec;
      out.append(buf.data(), end);
    }
    out += "\r\n";
  }
}

}  // namespace tesmera::large
