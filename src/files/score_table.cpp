/*
 * Lays out the held scores as tab-separated text, one line per held row, and adds a closing note
 * when the rows are a sample.
 */
#include "files/score_table.h"

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "files/results_listing.h"
#include "matrix/jacobi_diagnostics.h"
#include "results/results_from_state.h"

namespace tesmera {

std::string score_table_text(const Results& r, const Texts& texts) {
  const std::size_t n = r.n;
  std::string text = texts.translated(TESMERA_TR_NOOP("tesmera", "サンプル"));
  // Counts from 1 because component_heading takes the rank, while r.score below takes the index
  // from 0.
  for (std::size_t k = 1; k <= n; ++k) {
    text += '\t';
    text += texts.rendered(component_heading(static_cast<int>(k)));
  }
  text += '\n';
  for (std::size_t s = 0; s < r.scores.size(); ++s) {
    text += table_field(r.scores.labels[s]);
    for (std::size_t k = 0; k < n; ++k) {
      text += '\t';
      text += real_to_text(r.score(s, k));
    }
    text += '\n';
  }
  if (!r.scores.complete) {
    text += texts.translated(TESMERA_TR_NOOP("tesmera", "注"));
    text += '\t';
    text += sample_note(r, texts);
    text += '\n';
  }
  return text;
}

// Converts the state to Results first; the diagnostics can stay empty, since the table never reads
// them.
std::string score_table_text(const AnalysisState& state, const DataNames& names,
                             const Texts& texts) {
  return score_table_text(results_from_state(state, JacobiDiagnostics{}, names), texts);
}

}  // namespace tesmera
