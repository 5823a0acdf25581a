#pragma once
// The scores file (tesmera-cli --scores FILE): a UTF-8 byte order mark, the header サンプル,
// グループ (with groups), 第1主成分.., then one CSV line per kept row, written block by block as
// the score pass gives them. CR LF line ends, fields quoted as the exports quote them, numbers
// in the shortest form that reads back to the same double (blank when not finite).

#include <span>
#include <string>
#include <string_view>

#include "results/results.h"

namespace tesmera {

/// The byte order mark and the header line.
std::string scores_csv_header(const Results& results, const Texts& texts = Texts());

/// Appends one row's line: its label, its group (with groups) and its scores.
void append_scores_csv_row(std::string& out, const Results& results, std::string_view label,
                           std::string_view group, std::span<const double> scores);

}  // namespace tesmera
