#pragma once
// The one order and sign of eigenpairs, for tables of every size.
//
// Order: descending by eigenvalue; equal eigenvalues keep the solver's order.
//
// Sign: an eigenvector is defined only up to its sign, so each one is given the sign that makes
// its component of largest magnitude positive. Components within a relative 1e-8 of the largest
// magnitude count as a tie, and the first of them (in variable order) is made positive: rounding
// then cannot decide the sign (a 2 x 2 correlation matrix has (1, -1) / sqrt 2 exactly, which
// the solver returns with its two magnitudes an ulp or so apart). A vector of zeros keeps its
// sign.

#include <cstddef>
#include <span>
#include <vector>

#include "core/analysis_state.h"

namespace tesmera {

/// The relative tie of the sign rule.
inline constexpr double kSignRuleTie = 1e-8;

/// True when the sign rule makes `vector` (one eigenvector, its components in variable order)
/// change its sign.
bool sign_rule_flips(std::span<const double> vector);

/// Ranks the eigenpairs and applies the sign rule. `values` has n entries, `vectors` is n x n
/// row-major with column k the vector of values[k]; both come back ranked.
void rank_and_sign(std::size_t n, std::vector<double>& values, std::vector<double>& vectors);

/// The sign rule on the results of a completed run_analysis (data_state 2, eigenpairs already
/// ranked): each column k of eig_vec whose sign the rule flips is negated, and with it column
/// k of pc_score over the samples. A score is a sum of products with the vector's components,
/// so it negates exactly; a score of zero stays +0, as the sum with the negated vector gives.
/// Nothing else changes, and a state without results is left as it is.
void apply_sign_rule(AnalysisState& state);

}  // namespace tesmera
