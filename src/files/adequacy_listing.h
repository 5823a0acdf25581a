#pragma once
// The sampling adequacy of a results record as text (the head of tesmera-cli --loadings): KMO
// overall with Kaiser's reading of it, each variable's KMO, and Bartlett's test of sphericity;
// or, where the correlation matrix gives none, why. Every line ends in "\n".

#include <string>

#include "analysis/sampling_adequacy.h"
#include "core/data_names.h"
#include "core/texts.h"

namespace tesmera {

std::string adequacy_listing(const SamplingAdequacy& adequacy, const DataNames& names,
                             const Texts& texts);

}  // namespace tesmera
