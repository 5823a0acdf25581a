#pragma once
// Whether a table is fit for a component analysis at all: the Kaiser–Meyer–Olkin measure of
// sampling adequacy, overall and for each variable, and Bartlett's test of sphericity. Both are
// read from the correlation matrix R whatever kind was analysed (they do not depend on the
// units, nor on the divisor of the co-moments).
//
// KMO compares the correlations with the partial (anti-image) correlations, each pair of
// variables with all the others held fixed: q(i, j) = -S(i, j) / sqrt(S(i, i) S(j, j)) for
// S = R⁻¹. With r² and q² summed over the pairs i ≠ j,
//   KMO = Σ r² / (Σ r² + Σ q²),   KMO_j = Σ_i r(i, j)² / (Σ_i r(i, j)² + Σ_i q(i, j)²).
// Bartlett's test of the hypothesis R = I, for m samples of n variables:
//   χ² = -(m - 1 - (2n + 5) / 6) ln|R|,   df = n (n - 1) / 2,
// and the p-value from the upper tail of the χ² law (the regularised upper incomplete gamma
// function Q(df / 2, χ² / 2) of Boost.Math).
//
// None of it exists for a singular R (no inverse, ln|R| = -∞), for a single variable (no pairs)
// or for a variable without spread (no correlations): the result then says why instead.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/texts.h"

namespace tesmera {

enum class AdequacyStatus {
  computed,
  one_variable,       ///< no pair of variables to correlate
  constant_variable,  ///< a variable without spread has no correlations
  singular,           ///< R has no inverse (its reciprocal condition at rounding level)
  too_few_samples,    ///< m - 1 - (2n + 5) / 6 is not positive: the test has no χ² law
};

struct BartlettTest {
  double chisq = 0.0;
  double df = 0.0;
  double p = 0.0;
};

struct SamplingAdequacy {
  AdequacyStatus status = AdequacyStatus::one_variable;
  double kmo = 0.0;
  std::vector<double> kmo_each;  ///< n, 0-based
  BartlettTest bartlett;

  bool computed() const { return status == AdequacyStatus::computed; }
};

/// The adequacy of the n x n row-major symmetric dispersion matrix `dispersion` (covariances
/// in any units, or correlations) of `samples` rows.
SamplingAdequacy sampling_adequacy(std::size_t n, const std::vector<double>& dispersion,
                                   std::uint64_t samples);

/// P(X > chisq) for X of the χ² law with df degrees of freedom (df > 0); 1 for chisq <= 0.
double chi_square_upper_tail(double chisq, double df);

/// Why the adequacy was not computed; empty when it was.
Message adequacy_refusal(const SamplingAdequacy& adequacy);

/// The reason as a word for programs: "one_variable", "constant_variable",
/// "singular_correlation_matrix", "too_few_samples"; "" when computed.
const char* adequacy_note(const SamplingAdequacy& adequacy);

/// Kaiser's reading of a KMO value: "すばらしい" (marvelous, ≥ .9), "価値がある" (meritorious,
/// ≥ .8), "中程度" (middling, ≥ .7), "平凡" (mediocre, ≥ .6), "みじめ" (miserable, ≥ .5),
/// "受け入れられない" (unacceptable, below).
Message kmo_reading(double kmo);

}  // namespace tesmera
