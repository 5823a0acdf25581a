/*
 * Builds the listing as one string, section by section. interpretation_listing fixes the order:
 * loadings, for the covariance kind the correlations, the retention counts, the number of
 * components used, the communalities and, when there is one, the rotation. Each section's function
 * returns text that already ends in a newline, so the caller adds a single "\n" where it wants an
 * empty line. Variables and components are counted from 1 throughout, and variable names pass
 * through table_field before they enter a tab-separated row.
 */
#include "files/interpretation_listing.h"

#include <algorithm>

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "core/table_index.h"

namespace tesmera {

namespace {

std::string heading(int k, const Texts& texts) {
  return texts.rendered(component_heading(k));
}

std::string rotated(int k, const Texts& texts) { return texts.rendered(rotated_heading(k)); }

// A header row (変数, 主成分1, ...) and one row per variable of `table`.
std::string loading_rows(const ComponentMatrix& table, int var_count, int component_count,
                         const DataNames& names, const Texts& texts) {
  std::string text = texts.translated(TESMERA_TR_NOOP("tesmera", "変数"));
  for (int k = 1; k <= component_count; ++k) {
    text += '\t';
    text += heading(k, texts);
  }
  text += '\n';
  for (int v = 1; v <= var_count; ++v) {
    // The name opens the row and a tab goes before each value, so no row ends in a stray tab and
    // the values line up with the header.
    text += table_field(variable_name(names, v));
    for (int k = 1; k <= component_count; ++k) {
      text += '\t';
      text += real_to_text(table[ix(v)][ix(k)]);
    }
    text += '\n';
  }
  return text;
}

std::string line_of(const Message& message, const Texts& texts) {
  std::string text = texts.rendered(message);
  text += '\n';
  return text;
}

std::string communalities_listing(const Loadings& loadings, int components,
                                  const DataNames& names, const Texts& texts) {
  // Limits the sum to components that exist: asked for 5 with 3 held, count is 3. The title below
  // uses the same count, so it tells what was really summed.
  const int count = std::clamp(components, 0, loadings.component_count);
  const ComponentVector h2 = communalities(loadings, count);
  // One component has a title of its own, because a range from 1 to 1 would read oddly.
  std::string text =
      line_of(count == 1 ? message(TESMERA_TR_NOOP("tesmera", "共通性 (主成分1 の負荷量の二乗和)"))
                         : message(TESMERA_TR_NOOP("tesmera", "共通性 (主成分1〜%1 の負荷量の二乗和)"),
                                   {integer_to_text(count)}),
              texts);
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "変数\t共通性"));
  text += '\n';
  for (int v = 1; v <= loadings.var_count; ++v) {
    text += table_field(variable_name(names, v));
    text += '\t';
    text += real_to_text(h2[ix(v)]);
    text += '\n';
  }
  return text;
}

}  // namespace

std::string loadings_listing(int matrix_kind, const Loadings& loadings, const DataNames& names,
                             const Texts& texts) {
  // Any kind other than kCorrelation gets the covariance title.
  std::string text = texts.translated(
      matrix_kind == kCorrelation
          ? TESMERA_TR_NOOP("tesmera", "負荷量 (相関行列、固有ベクトル × √固有値)")
          : TESMERA_TR_NOOP("tesmera", "負荷量 (分散共分散行列、固有ベクトル × √固有値)"));
  text += '\n';
  text += loading_rows(loadings.value, loadings.var_count, loadings.component_count, names, texts);
  // The notes follow the whole table because a zeroed component is a column of it, not a row, and
  // a remark between the rows would break the table.
  for (int k = 1; k <= loadings.component_count; ++k) {
    if (loadings.zeroed[ix(k)]) {
      text += line_of(message(TESMERA_TR_NOOP("tesmera",
                                              "主成分%1 の固有値は負 (丸めの誤差) なので、負荷量を 0 としました。"),
                              {integer_to_text(k)}),
                      texts);
    }
  }
  return text;
}

std::string retention_listing(const EigenSummary& summary, const ParallelAnalysisResult* line,
                              const Texts& texts) {
  std::string text = texts.translated(TESMERA_TR_NOOP("tesmera", "残す主成分の数"));
  text += '\n';
  text += texts.rendered(kaiser_caption(summary));
  text += ": ";
  text += integer_to_text(kaiser_count(summary));
  text += '\n';
  // A null line means the parallel analysis was not run; a result without a count means that its
  // line could not be drawn. The optional is tested for presence, not for its value, so a count of
  // 0 is still printed as a number.
  if (!line) {
    text += line_of(message(TESMERA_TR_NOOP("tesmera", "平行分析: なし (大きな表では計算しません)")), texts);
  } else if (const std::optional<int> count = parallel_count(summary, *line)) {
    text += texts.rendered(parallel_caption(*line));
    text += ": ";
    text += integer_to_text(*count);
    text += '\n';
  } else {
    text += line_of(message(TESMERA_TR_NOOP("tesmera", "平行分析: 線を描けませんでした。")), texts);
  }
  text += line_of(message(TESMERA_TR_NOOP("tesmera", "累積寄与率 80% 以上: %1"),
                          {integer_to_text(cumulative_count(summary))}),
                  texts);
  return text;
}

std::string varimax_listing(const VarimaxResult& rotation, const DataNames& names,
                            const Texts& texts) {
  // With nothing rotated there are no tables to print, so this one sentence stands for the whole
  // section.
  if (rotation.status == VarimaxStatus::no_data) {
    return line_of(message(TESMERA_TR_NOOP(
                       "tesmera", "バリマックス回転: 回転する主成分がありません (2 個以上が必要です)。")),
                   texts);
  }
  const int k = rotation.component_count;
  std::string text = line_of(
      message(TESMERA_TR_NOOP("tesmera", "バリマックス回転 (カイザーの正規化、主成分1〜%1)"),
              {integer_to_text(k)}),
      texts);
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "変数"));
  for (int j = 1; j <= k; ++j) text += '\t' + rotated(j, texts);
  text += '\n';
  for (int v = 1; v <= rotation.var_count; ++v) {
    text += table_field(variable_name(names, v));
    for (int j = 1; j <= k; ++j) text += '\t' + real_to_text(rotation.rotated.at(v, j));
    text += '\n';
  }
  // The sums of squares and shares belong to the rotated components, so they are two more rows
  // under the same header, in the same columns as the loadings.
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "二乗和"));
  for (int j = 1; j <= k; ++j) text += '\t' + real_to_text(rotation.sums_of_squares[ix(j)]);
  text += '\n';
  text += texts.translated(TESMERA_TR_NOOP("tesmera", "寄与率"));
  for (int j = 1; j <= k; ++j) text += '\t' + real_to_text(rotation.shares[ix(j)]);
  text += "\n\n";
  text += line_of(message(TESMERA_TR_NOOP("tesmera", "回転行列 (行: 主成分、列: 回転後の主成分)")), texts);
  // The line starts with a tab, leaving the first field empty, because each row below begins with
  // the name of an unrotated component.
  for (int j = 1; j <= k; ++j) text += '\t' + rotated(j, texts);
  text += '\n';
  for (int r = 1; r <= k; ++r) {
    text += heading(r, texts);
    for (int j = 1; j <= k; ++j) text += '\t' + real_to_text(rotation.rotation[ix(r)][ix(j)]);
    text += '\n';
  }
  // The no_data status has returned above, so any status here other than converged is reported as
  // the limit reached, with iterations as that limit.
  text += line_of(rotation.status == VarimaxStatus::converged
                      ? counted(TESMERA_TR_N_NOOP("tesmera", "反復: %n 回で収束しました。"),
                                rotation.iterations)
                      : counted(TESMERA_TR_N_NOOP("tesmera", "反復: 上限の %n 回に達しました。収束していません。"),
                                rotation.iterations),
                  texts);
  // Two components take the closed form, one start; more climb from several.
  if (rotation.starts > 1) {
    text += line_of(message(TESMERA_TR_NOOP("tesmera", "開始点: %1 個 (回転前と乱数の回転) のうち %2 個が最大の基準値に達しました。"),
                            {integer_to_text(rotation.starts), integer_to_text(rotation.starts_at_best)}),
                    texts);
  }
  return text;
}

std::string interpretation_listing(const EigenSummary& summary, const ParallelAnalysisResult* line,
                                   const Interpretation& interpretation, const DataNames& names,
                                   const Texts& texts) {
  // Appended piece by piece: GCC 12 takes "\n" + a returned string for an overlapping copy.
  std::string text = loadings_listing(summary.matrix_kind, interpretation.loadings, names, texts);
  // In the correlation matrix each variable has standard deviation 1, so dividing by it would only
  // print the loadings a second time.
  if (summary.matrix_kind != kCorrelation) {
    text += '\n';
    text += texts.translated(TESMERA_TR_NOOP("tesmera", "変数と主成分の相関 (負荷量 ÷ 標準偏差)"));
    text += '\n';
    text += loading_rows(interpretation.loadings.correlation, interpretation.loadings.var_count,
                         interpretation.loadings.component_count, names, texts);
  }
  text += '\n';
  text += retention_listing(summary, line, texts);
  // The number is shown the same way in both cases; components_given only decides whether it is
  // marked as specified (指定) or as the default (既定).
  text += line_of(interpretation.components_given
                      ? message(TESMERA_TR_NOOP("tesmera", "使う主成分の数: %1 (指定)"),
                                {integer_to_text(interpretation.components)})
                      : message(TESMERA_TR_NOOP("tesmera", "使う主成分の数: %1 (既定)"),
                                {integer_to_text(interpretation.components)}),
                  texts);
  text += '\n';
  text += communalities_listing(interpretation.loadings, interpretation.components, names, texts);
  // A rotation that is present but has no_data still gets its section, which is then the one
  // sentence saying why; an absent one leaves no trace.
  if (interpretation.rotation) {
    text += '\n';
    text += varimax_listing(*interpretation.rotation, names, texts);
  }
  return text;
}

}  // namespace tesmera
