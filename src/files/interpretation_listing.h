#pragma once
// The interpretation of a results record as text, in the language of the given Texts (what
// tesmera-cli --loadings prints): tab-separated tables of the loadings (and for the covariance
// kind the correlations of variables and components), the three retention counts, the K used,
// the communalities and the varimax solution. Every line ends in "\n".

#include <string>

#include "analysis/interpretation.h"
#include "results/results.h"
#include "core/data_names.h"
#include "core/texts.h"

namespace tesmera {

std::string interpretation_listing(const EigenSummary& summary, const ParallelAnalysisResult* line,
                                   const Interpretation& interpretation, const DataNames& names,
                                   const Texts& texts);

/// The parts. The loadings: a title naming the kind, a header row (変数, 主成分1, ...), a row
/// per variable, then a note for each component whose eigenvalue was negative.
std::string loadings_listing(int matrix_kind, const Loadings& loadings, const DataNames& names,
                             const Texts& texts);
/// The counts, one "rule: count" line each; the parallel-analysis line says why there is no
/// count when none was drawn.
std::string retention_listing(const EigenSummary& summary, const ParallelAnalysisResult* line,
                              const Texts& texts);
/// The rotated loadings, their sums of squares and shares, the rotation matrix and the
/// iterations; a cap reached is said in so many words.
std::string varimax_listing(const VarimaxResult& rotation, const DataNames& names,
                            const Texts& texts);

}  // namespace tesmera
