#pragma once
// The listing of a table's results for people, when the table is beyond the exact analysis's
// limits (those within them keep its listings): the counts, what the scores held are, the
// eigenvalues with their ratios and the loadings. Two forms of the same lines: tab-separated
// tables for tesmera-cli, one value a line for the main window's narrow text area.

#include <string>

#include "core/texts.h"
#include "results/results.h"

namespace tesmera {

/// tesmera-cli's form: the counts, then "主成分\t固有値\t寄与率\t累積寄与率" and the loadings
/// as tab-separated tables.
std::string results_summary_text(const Results& results, const Texts& texts = Texts());

/// The main window's form, as its listings are laid out: "固有値=1 ... [11.59...]", then the
/// loadings "負荷量(1) 身長 ... [0.93...]", one value a line.
std::string results_listing_text(const Results& results, const Texts& texts = Texts());

/// What the held scores are when they are a sample: "全 N 行のうち、固定の種 S で選んだ n 行の
/// 得点です。"; empty when every row is held.
std::string sample_note(const Results& results, const Texts& texts = Texts());

/// The rows left out, for a message: "欠損値のため除いた行: 2, 3, 5" when few, else their
/// count and the first of them; empty when none was. `first_rows` holds the first of the
/// `count` rows (all of them when few).
template <typename Row>
Message excluded_rows_message(std::uint64_t count, const std::vector<Row>& first_rows);
Message excluded_rows_message(const Results& results);

}  // namespace tesmera
