#pragma once
// The results of an analysis as one JSON object, for programs that read them: the names of the
// variables and samples with the numbers, each number in the shortest form that reads back to
// the same double. One writer for every size: the keys are the same whichever analysis filled
// the results.

#include <string>

#include "analysis/interpretation.h"
#include "results/results.h"

namespace tesmera {

/// The JSON text (UTF-8, ended by a line end) of `results`: "program", "engine" ("exact" or
/// "large"), "matrix_kind", "sample_count", "variable_count", "variable_names",
/// "sample_labels", "groups" (null without groups), "excluded_rows" (data row numbers, the
/// first ones the results keep), "excluded_row_count", "dispersion_matrix", "determinant",
/// "adequacy" ({"kmo", "kmo_each" (one per variable), "bartlett": {"chisq", "df", "p"}}, each
/// null with "note" naming why where the correlation matrix gives none), "eigenvalues", "contributions", "cumulative_contributions", "eigenvectors" (one array per
/// component), "solver" ({"method": "jacobi" with "rotations", "rotation_cap", or
/// "cholesky_one_sided_jacobi" with "rotations", "sweeps"; then "max_relative_off_diagonal",
/// "threshold", for the latter the largest cosine between two columns of the factor}), "scores" (one array per held row) and "scores_rows", which says what the
/// per-row arrays (sample_labels, groups, scores, rotated_scores) hold: {"complete": true} or
/// {"complete": false, "sampled": rows held, "of": sample_count, "seed": the sample's seed,
/// "rows": each held row's index among the kept rows, 0-based}, then "scores_file": the file
/// every row's scores went to, or null. A number that is not finite is written as null; a
/// name that is not UTF-8 has its bad bytes replaced by U+FFFD.
///
/// With an interpretation of these results, the object also holds "loadings" and
/// "loading_correlations" (one array per component, n components of n variables),
/// "zeroed_components" (the components whose negative eigenvalue gave them loadings 0),
/// "components" (K), "communalities" (of the first K, one per variable), "retention"
/// ({"kaiser", "parallel" (null without a line), "cumulative80"}), "parallel_line" ({"method",
/// "draws", "percent", "seed", "threshold": one per component}, or null without a line) and,
/// when rotated, "rotation": {"method": "varimax", "components": K, "rotated_loadings" (one
/// array per rotated component), "rotation_matrix" (K rows of K: rotated = loadings of the
/// first K times it), "sums_of_squares", "shares", "iterations", "converged", "starts" (the
/// rotations tried), "starts_at_best" (how many reached the best criterion), "rotated_scores"
/// (one array per held row)}.
std::string results_json(const Results& results, const Interpretation* interpretation = nullptr);

}  // namespace tesmera
