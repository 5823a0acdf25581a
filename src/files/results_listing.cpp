/*
 * Builds the text forms of the results and the short messages on sampled scores and left-out rows.
 * Both layouts begin with head_lines, then read eigenvalues, ratios and loadings from Results by
 * zero-based index and show ranks counted from 1. The listings are filled and translated here
 * through the Texts passed in. The excluded-row messages are returned as Message instead, so the
 * caller picks the language when it renders them.
 */
#include "files/results_listing.h"

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "core/texts.h"

namespace tesmera {

namespace {

// One line of a template filled with numbers and names, in the language of `texts`.
std::string line(const Texts& texts, std::string_view id,
                 std::initializer_list<std::string_view> args = {}) {
  // `id` is the Japanese source text with its %1, %2 places; `args` fill them in order, so the
  // order in each call must match the numbering in its template.
  return texts.rendered(message(id, args));
}

std::string kind_name(const Results& r, const Texts& texts) {
  return texts.translated(r.correlation ? TESMERA_TR_NOOP("tesmera", "相関行列") : TESMERA_TR_NOOP("tesmera", "分散共分散行列"));
}

std::string heading(std::size_t k, const Texts& texts) {
  // Component index 0 is headed 主成分1.
  return line(texts, TESMERA_TR_NOOP("tesmera", "主成分%1"), {std::to_string(k + 1)});
}

std::string count(std::uint64_t n) { return std::to_string(n); }

// The lines both forms start with: what was analysed, and which rows' scores are held.
std::string head_lines(const Results& r, const Texts& texts) {
  const std::string kind = kind_name(r, texts);
  std::string text = line(texts, r.engine == ResultsEngine::large ? TESMERA_TR_NOOP("tesmera", "大きな表の主成分分析 (%1)")
                                                                  : TESMERA_TR_NOOP("tesmera", "表の主成分分析 (%1)"),
                          {kind});
  text += '\n';
  text += line(texts, TESMERA_TR_NOOP("tesmera", "サンプル: %1"), {count(r.sample_count)}) + "\n";
  text += line(texts, TESMERA_TR_NOOP("tesmera", "分散の除数: %1"), {divisor_name(r.divisor_kind)}) + "\n";
  text += line(texts, TESMERA_TR_NOOP("tesmera", "変量: %1"), {count(r.n)}) + "\n";
  text += line(texts, TESMERA_TR_NOOP("tesmera", "欠損値のため除いた行: %1"), {count(r.excluded_count)}) + "\n";
  // Three cases: every row held, a sample held, or nothing held, which prints no line at all.
  if (r.scores.complete) {
    text += line(texts, TESMERA_TR_NOOP("tesmera", "得点: 全 %1 行"), {count(r.scores.size())}) + "\n";
  } else if (r.scores.size() > 0) {  // none held where no output asked for scores
    text += line(texts, TESMERA_TR_NOOP("tesmera", "得点 (標本): %1"), {sample_note(r, texts)}) + "\n";
  }
  // Tested apart from the rows held, since a run that keeps a sample, or no scores, can still have
  // written them to a file.
  if (!r.scores.streamed_to.empty()) {
    text += line(texts, TESMERA_TR_NOOP("tesmera", "全行の得点のファイル: %1"), {r.scores.streamed_to}) + "\n";
  }
  text += "\n";
  return text;
}

}  // namespace

std::string results_summary_text(const Results& r, const Texts& texts) {
  const std::size_t n = r.n;
  std::string text = head_lines(r, texts);
  // The tabs are part of the translated text: a translation must keep all three, or the heading no
  // longer lines up with the four fields of each row below.
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "主成分\t固有値\t寄与率\t累積寄与率"));
  text += '\n';
  for (std::size_t k = 0; k < n; ++k) {
    text += heading(k, texts) + "\t" + real_to_text(r.eigenvalues[k]) + "\t" +
            real_to_text(r.contributions[k]) + "\t" + real_to_text(r.cumulative[k]) + "\n";
  }
  text += '\n';
  text += line(texts, TESMERA_TR_NOOP("tesmera", "負荷量 (%1、固有ベクトル × √固有値)"), {kind_name(r, texts)});
  text += '\n';
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "変数"));
  for (std::size_t k = 0; k < n; ++k) {
    text += '\t';
    text += heading(k, texts);
  }
  text += "\n";
  for (std::size_t v = 0; v < n; ++v) {
    // Names come from the user's table, so they pass through table_field before they stand in a
    // tab-separated row.
    text += table_field(r.variable_names[v]);
    for (std::size_t k = 0; k < n; ++k) {
      text += '\t';
      // The variable is the first index and the component the second: a row is a variable, a
      // column a component.
      text += real_to_text(r.loading(v, k));
    }
    text += "\n";
  }
  return text;
}

std::string results_listing_text(const Results& r, const Texts& texts) {
  const std::size_t n = r.n;
  std::string text = head_lines(r, texts);
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "固有値・寄与率・累積寄与率"));
  text += '\n';
  for (std::size_t k = 0; k < n; ++k) {
    const std::string rank = std::to_string(k + 1);
    text += line(texts, TESMERA_TR_NOOP("tesmera", "固有値=%1 ... [%2]"), {rank, real_to_text(r.eigenvalues[k])}) + "\n";
    text += line(texts, TESMERA_TR_NOOP("tesmera", "寄与率=%1 ... [%2]"), {rank, real_to_text(r.contributions[k])}) + "\n";
    text += line(texts, TESMERA_TR_NOOP("tesmera", "累積寄与率=%1 ... [%2]"), {rank, real_to_text(r.cumulative[k])}) + "\n";
  }
  text += '\n';
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "負荷量 (固有ベクトル × √固有値)"));
  text += '\n';
  // Components run outside and variables inside, the reverse of the summary's table: with
  // variables A and B the order is (1) A, (1) B, (2) A, (2) B.
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t v = 0; v < n; ++v) {
      text += line(texts, TESMERA_TR_NOOP("tesmera", "負荷量(%1) %2 ... [%3]"),
                   {std::to_string(k + 1), r.variable_names[v], real_to_text(r.loading(v, k))}) +
              "\n";
    }
  }
  return text;
}

std::string sample_note(const Results& r, const Texts& texts) {
  if (r.scores.complete) return {};
  return line(texts, TESMERA_TR_NOOP("tesmera", "全 %1 行のうち、固定の種 %2 で選んだ %3 行の得点です。"),
              {count(r.sample_count), count(r.scores.seed), count(r.scores.size())});
}

template <typename Row>
Message excluded_rows_message(std::uint64_t count, const std::vector<Row>& first_rows) {
  // An empty Message stands for "nothing left out", so callers can test for it instead of printing
  // a zero.
  if (count == 0) return {};
  constexpr std::size_t kShown = 20;
  std::string rows;
  for (std::size_t i = 0; i < first_rows.size() && i < kShown; ++i) {
    if (i > 0) rows += ", ";
    rows += std::to_string(first_rows[i]);
  }
  // Up to 20 rows are listed in full, as "2, 3, 5"; with a count of 25 the other wording gives 25,
  // 20 and the first 20 numbers. The choice rests on `count`, because `first_rows` may hold fewer
  // rows than were left out.
  if (count <= kShown) return message(TESMERA_TR_NOOP("tesmera", "欠損値のため除いた行: %1"), {rows});
  return message(TESMERA_TR_NOOP("tesmera", "欠損値のため除いた行: %1 行 (最初の %2 行: %3)"),
                 {std::to_string(count), std::to_string(kShown), rows});
}

// The header only declares the template, so these two instantiations are what other files link
// against; a further row type needs its own line here.
template Message excluded_rows_message(std::uint64_t, const std::vector<int>&);
template Message excluded_rows_message(std::uint64_t, const std::vector<std::uint64_t>&);

Message excluded_rows_message(const Results& r) {
  return excluded_rows_message(r.excluded_count, r.excluded_rows);
}


}  // namespace tesmera
