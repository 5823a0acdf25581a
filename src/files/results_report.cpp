/*
 * Composes the results as a text report, with Japanese headings followed by rows of
 * comma-separated numbers, in a fixed sequence of sections parted by blank lines. The whole text
 * is built in UTF-8 and converted once at the end if CP932 is wanted. The number rows come from
 * one helper that counts from 1, like the tables it reads.
 */
#include "files/results_report.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/table_index.h"
#include "files/cp932.h"

namespace tesmera {

namespace {

constexpr const char* kCrLf = "\r\n";

// One number row: the values separated by commas, no spaces.
template <typename Value>
void append_row(std::string& text, std::size_t count, Value value) {
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) text += ',';
    text += real_to_text(value(i));
  }
  text += kCrLf;
}

}  // namespace

std::optional<std::string> results_report_text(const AnalysisState& state,
                                               TextEncoding encoding) {
  const std::size_t m = ix(std::clamp<int>(state.sample_count, 0, kMaxSamples));
  const std::size_t n = ix(std::clamp<int>(state.var_count, 0, kMaxVars));
  const char* kind = state.matrix_kind == kCorrelation ? "相関行列" : "分散共分散行列";

  // Built in UTF-8; the number rows are ASCII, so converting the whole text converts exactly
  // the text lines.
  std::string text;
  // An estimate that saves reallocation, not a limit: m + 3n rows of n values at 24 bytes each.
  // For n = 3 and m = 10 it reserves 256 + 19 * 3 * 24 = 1624 bytes.
  text.reserve(256 + (m + 3 * n) * n * 24);
  text += "行列種別：";
  text += kind;
  text += kCrLf;
  text += kCrLf;
  text += "説明変量：";
  text += integer_to_text(state.var_count);
  text += kCrLf;
  text += "サンプル：";
  text += integer_to_text(state.sample_count);
  text += kCrLf;
  text += kCrLf;
  text += kind;
  text += kCrLf;
  for (std::size_t i = 1; i <= n; ++i)
    append_row(text, n, [&](std::size_t j) { return state.s_mat[i][j]; });
  text += kCrLf;
  text += "固有値・寄与率・累積寄与率";
  text += kCrLf;
  for (std::size_t k = 1; k <= n; ++k) {
    const double row[] = {state.eig_val[k], state.contrib[k], state.cum_contrib[k]};
    // append_row counts from 1 but this local array starts at 0, hence i - 1.
    append_row(text, 3, [&](std::size_t i) { return row[i - 1]; });
  }
  text += kCrLf;
  text += "固有ベクトル(主成分負荷量)";
  text += kCrLf;
  // One line per variable, so an eigenvector reads down a column here.
  for (std::size_t v = 1; v <= n; ++v)
    append_row(text, n, [&](std::size_t k) { return state.eig_vec[v][k]; });
  text += kCrLf;
  text += "主成分得点";
  text += kCrLf;
  for (std::size_t s = 1; s <= m; ++s)
    append_row(text, n, [&](std::size_t k) { return state.pc_score[s][k]; });

  if (encoding == TextEncoding::utf8) return text;
  return utf8_to_cp932(text);
}

}  // namespace tesmera
