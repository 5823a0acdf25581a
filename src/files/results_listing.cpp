#include "files/results_listing.h"

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "core/texts.h"

namespace tesmera {

namespace {

std::string kind_name(const Results& r) { return r.correlation ? "相関行列" : "分散共分散行列"; }

std::string heading(std::size_t k) {
  return prefixed_number("主成分", static_cast<long long>(k + 1));
}

// The lines both forms start with: what was analysed, and which rows' scores are held.
std::string head_lines(const Results& r) {
  std::string text = r.engine == ResultsEngine::large ? "大きな表の主成分分析 (" : "表の主成分分析 (";
  text += kind_name(r);
  text += ")\n";
  text += "サンプル: " + std::to_string(r.sample_count) + "\n";
  text += "変量: " + std::to_string(r.n) + "\n";
  text += "欠損値のため除いた行: " + std::to_string(r.excluded_count) + "\n";
  if (r.scores.complete) {
    text += "得点: 全 " + std::to_string(r.scores.size()) + " 行\n";
  } else if (r.scores.size() > 0) {  // none held where no output asked for scores
    text += "得点 (標本): " + sample_note(r) + "\n";
  }
  if (!r.scores.streamed_to.empty()) text += "全行の得点のファイル: " + r.scores.streamed_to + "\n";
  text += "\n";
  return text;
}

}  // namespace

std::string results_summary_text(const Results& r) {
  const std::size_t n = r.n;
  std::string text = head_lines(r);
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

std::string results_listing_text(const Results& r) {
  const std::size_t n = r.n;
  std::string text = head_lines(r);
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

std::string sample_note(const Results& r) {
  if (r.scores.complete) return {};
  return "全 " + std::to_string(r.sample_count) + " 行のうち、固定の種 " + std::to_string(r.scores.seed) +
         " で選んだ " + std::to_string(r.scores.size()) + " 行の得点です。";
}

std::string excluded_rows_message(const Results& r) {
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

}  // namespace tesmera
