/*
 * Builds the whole table in one string, reading the 1-based scores row by row from sample 1 and
 * component 1.
 */
#include "analysis/score_table.h"

#include <algorithm>

#include "analysis/component_text.h"
#include "core/number_text.h"

namespace tesmera {

std::string score_table_text(const AnalysisState& results, const DataNames& names) {
  // Clamped counts keep the indices within kMaxVars and kMaxSamples; with no samples only the
  // header line comes out.
  const int n = std::clamp<int>(results.var_count, 0, kMaxVars);
  const int m = std::clamp<int>(results.sample_count, 0, kMaxSamples);
  std::string text = "サンプル";
  for (int k = 1; k <= n; ++k) {
    text += '\t';
    text += component_heading(k);
  }
  text += '\n';
  for (int s = 1; s <= m; ++s) {
    text += table_field(sample_label(names, s));
    for (int k = 1; k <= n; ++k) {
      text += '\t';
      text += real_to_text(results.pc_score[static_cast<size_t>(s)][static_cast<size_t>(k)]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace tesmera
