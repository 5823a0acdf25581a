/*
 * Formats the header and the single rows of the scores file into strings, leaving the writing to
 * the caller.
 */
#include "files/scores_csv.h"

#include "analysis/component_text.h"
#include "core/number_text.h"
#include "files/results_export.h"

namespace tesmera {

std::string scores_csv_header(const Results& r, const Texts& texts) {
  std::string out = "\xEF\xBB\xBF";
  append_csv_field(out, texts.translated(TESMERA_TR_NOOP("tesmera", "サンプル")));
  if (r.has_groups) {
    out += ',';
    append_csv_field(out, texts.translated(TESMERA_TR_NOOP("tesmera", "グループ")));
  }
  for (std::size_t k = 1; k <= r.n; ++k) {
    out += ',';
    append_csv_field(out, texts.rendered(component_ordinal(k)));
  }
  out += "\r\n";
  return out;
}

// Appends to `out`, so many rows can share one buffer. `scores` should hold r.n values in
// component order to match the header; the group column follows r.has_groups in both.
void append_scores_csv_row(std::string& out, const Results& r, std::string_view label,
                           std::string_view group, std::span<const double> scores) {
  append_csv_field(out, label);
  if (r.has_groups) {
    out += ',';
    append_csv_field(out, group);
  }
  for (double x : scores) {
    out += ',';
    append_csv_number(out, x);
  }
  out += "\r\n";
}

}  // namespace tesmera
